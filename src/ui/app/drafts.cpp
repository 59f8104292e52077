#include "ui/app/drafts.hpp"

#include <algorithm>

#include "calendar/digits.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/draft_forms.hpp"
#include "ui/app/drafts_notice.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/window_close.hpp"

namespace velto::ui {

Drafts& drafts_of(VeltoApp& app) {
  if (!app.drafts) app.drafts = std::make_shared<Drafts>();
  return *app.drafts;
}

namespace {

using Kept = Drafts::Kept;

bool among(const std::vector<EntityId>& ids, EntityId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool erase_one(std::vector<EntityId>& ids, EntityId id) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return false;
  ids.erase(found);
  return true;
}

bool of_plan(const VeltoApp& app, const Kept& kept) { return kept.draft.plan == app.plan; }

std::string_view form_name(TypedForm form) {
  switch (form) {
    case TypedForm::QuickCapture:
      return "quickCapture";
    case TypedForm::Goal:
      return "goal";
    case TypedForm::GoalStep:
      return "goalStep";
    case TypedForm::Board:
      return "board";
    case TypedForm::BoardColumn:
      return "boardColumn";
    case TypedForm::BoardCard:
      return "boardCard";
    case TypedForm::DailyBlock:
      return "dailyBlock";
    case TypedForm::TaskEditor:
      return "taskEditor";
    case TypedForm::WrapUp:
      return "wrapUp";
    case TypedForm::DailyHours:
      return "dailyHours";
  }
  return "";
}

// `draft`, of a plan a registration handed over, as a draft of the plan in force: its records
// belong to the new account now (the hand-over gave every stored one that owner, its base too).
void retag(const VeltoApp& app, Draft& draft) {
  draft.plan = app.plan;
  if (draft.wrapup) draft.wrapup->plan = app.plan;
  if (!draft.editor) return;
  const std::optional<std::string> owner = plan_owner(app);
  draft.editor->plan = app.plan;
  draft.editor->item.owner_id = owner;
  if (draft.editor->base.stored) draft.editor->base.stored->item.owner_id = owner;
}

// Follows the hand-overs of `draft`'s plan to the plan that has it now.
void follow_hand_overs(const VeltoApp& app, const Drafts& drafts, Draft& draft) {
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& [from, to] : drafts.handed_over) {
      if (draft.plan != from) continue;
      draft.plan = to;
      moved = true;
    }
  }
  if (draft.plan == app.plan) retag(app, draft);
}

// ---- The line forms' fields: the person's typing told apart from the program's own ----

// A change of a form's field: the person's, unless it tells of the program's own emptying.
void on_field_event(VeltoApp& app, const Entity<TextInput>& input, const TextInputEvent& event, AppContext&) {
  if (event.kind != TextInputEvent::Changed || !app.drafts) return;
  Drafts& drafts = *app.drafts;
  if (event.text.empty() && erase_one(drafts.clears_to_come, input.id())) return;
  if (!among(drafts.touched, input.id())) drafts.touched.push_back(input.id());
}

void watch_fields(VeltoApp& app, AppContext& cx, const std::vector<Entity<TextInput>>& fields) {
  Drafts& drafts = drafts_of(app);
  for (const auto& field : fields) {
    if (among(drafts.watched, field.id())) continue;
    drafts.watched.push_back(field.id());
    drafts.watches.push_back(cx.subscribe<TextInputEvent>(field, on_field_event));
  }
}

bool fields_untouched(const Drafts& drafts, const std::vector<Entity<TextInput>>& fields) {
  return std::none_of(fields.begin(), fields.end(),
                      [&](const auto& f) { return among(drafts.touched, f.id()); });
}

bool fields_empty(const std::vector<Entity<TextInput>>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const auto& f) { return input_text(f).empty(); });
}

// Empties `form` as the program does: not the person's edit.
void program_empties(VeltoApp& app, TypedForm form) {
  Drafts& drafts = drafts_of(app);
  const FormOps& ops = form_ops(form);
  for (const auto& field : ops.fields(app)) {
    if (among(drafts.watched, field.id())) drafts.clears_to_come.push_back(field.id());
    erase_one(drafts.touched, field.id());
  }
  ops.empty(app);
}

// Fills `kept`'s form with it as the program does; it stands there now.
void program_fills(VeltoApp& app, Kept& kept, bool saved_since) {
  Drafts& drafts = drafts_of(app);
  const FormOps& ops = form_ops(kept.draft.form);
  ops.fill(app, kept.draft, saved_since);
  for (const auto& field : ops.fields(app)) erase_one(drafts.touched, field.id());
  kept.place = DraftPlace::InForm;
}

// ---- What the policy is told ----

// Whether `kept` stands in its form and the person emptied it there (every field of a line; a
// Daily Hours dialog undone): theirs to drop.
bool emptied_by_person(const VeltoApp& app, const Kept& kept) {
  return kept.place == DraftPlace::InForm && form_ops(kept.draft.form).emptied(app, kept.draft);
}

// How `kept`'s form stands to take it back now: as the form says, unless another draft stands
// in it (one the person emptied there no longer does) and the form takes only one.
FormStands form_stands(const VeltoApp& app, const Kept& kept, FormAsked asked) {
  const FormOps& ops = form_ops(kept.draft.form);
  const bool occupied = std::any_of(app.drafts->list.begin(), app.drafts->list.end(), [&](const Kept& k) {
    return &k != &kept && k.draft.form == kept.draft.form && k.place == DraftPlace::InForm &&
           !emptied_by_person(app, k);
  });
  if (occupied && !ops.takes_several) return FormStands::NotReady;
  return ops.ready_for(app, kept.draft, asked);
}

CloseWaits close_waits(const VeltoApp& app) {
  switch (app.close) {
    case WindowClose::ForPerson:
      return CloseWaits::ForPerson;
    case WindowClose::ForSystem:
      return CloseWaits::ForSignal;
    case WindowClose::Open:
      break;
  }
  return CloseWaits::No;
}

// `kept` gives up what later Saves of its record by its form, still pending, or later drafts of
// it kept carry: the newer the person left (see FormOps::give_up_to). True when nothing of it is
// left.
bool superseded(const VeltoApp& app, Kept& kept) {
  Draft& draft = kept.draft;
  const auto same_record = [&](const Draft& other) {
    return other.form == draft.form && other.record == draft.record && other.plan == draft.plan;
  };
  std::vector<const Draft*> later;
  for (const auto& change : app.pending_changes) {
    if (change->id > kept.change && change->typed && same_record(*change->typed))
      later.push_back(&*change->typed);
  }
  for (const Kept& k : app.drafts->list) {
    if (k.change > kept.change && same_record(k.draft)) later.push_back(&k.draft);
  }
  return form_ops(draft.form).give_up_to(draft, kept.place, later);
}

DraftCell cell_of(const VeltoApp& app, const Kept& kept, DraftEvent event, FormAsked asked, bool newer) {
  const FormOps& ops = form_ops(kept.draft.form);
  const Draft now = as_form_holds(app, kept);
  DraftCell cell{.event = event, .place = kept.place, .form = form_stands(app, kept, asked)};
  cell.store = of_plan(app, kept) ? ops.against_store(app, now) : StoreAnswer::PlanGone;
  cell.emptied = emptied_by_person(app, kept);
  cell.passes_check = !ops.check(app, now).has_value();
  cell.close = close_waits(app);
  cell.save_leaves_text = ops.save_leaves_text;
  cell.superseded = newer;
  cell.again = event == DraftEvent::Refused && kept.again;
  return cell;
}

// How a form is asked at `event` (see FormAsked).
FormAsked asked_at(DraftEvent event) {
  switch (event) {
    case DraftEvent::Offered:
      return FormAsked::Opened;
    case DraftEvent::Close:
    case DraftEvent::SignalClose:
      return FormAsked::AtClose;
    default:
      break;
  }
  return FormAsked::Now;
}

// ---- Carrying out what the policy decides ----

// What an event left to do once the list is settled.
struct Outcome {
  std::vector<Kept> quoted_gone;  // quoted: their record is gone
  std::vector<Kept> quoted_plan;  // quoted: their plan was replaced
  std::vector<Draft> to_submit;   // in the order typed
  std::vector<DraftDecision> decisions;
  bool saved_since_shown = false;  // a draft standing in its form is now known to be saved since
  bool filled = false;             // a draft came back into its form
};

// Runs `event` over the drafts `concerned` picks, in the order typed (each form saying how it
// stands to take its draft, asked as `asked`), and carries out what the policy decides.
template <class Concerned>
Outcome run_event(VeltoApp& app, DraftEvent event, Concerned&& concerned, FormAsked asked) {
  Outcome out;
  if (!app.drafts) return out;
  Drafts& drafts = *app.drafts;
  std::vector<uint64_t> changes;
  std::vector<DraftFacts> facts;
  for (Kept& kept : drafts.list) {
    if (!concerned(kept)) continue;
    changes.push_back(kept.change);
    const bool newer = superseded(app, kept);
    facts.push_back({.cell = cell_of(app, kept, event, asked, newer),
                     .form = static_cast<uint8_t>(kept.draft.form),
                     .form_takes_several = form_ops(kept.draft.form).takes_several});
  }
  out.decisions = decide_drafts(facts);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const DraftDecision& decision = out.decisions[i];
    const auto at = std::find_if(drafts.list.begin(), drafts.list.end(),
                                 [&](const Kept& k) { return k.change == changes[i]; });
    if (at == drafts.list.end()) continue;
    Kept& kept = *at;
    const bool was_in_form = kept.place == DraftPlace::InForm;
    const bool newly_saved_since = decision.saved_since && !kept.saved_since;
    if (decision.saved_since) kept.saved_since = true;
    if (decision.fate == DraftFate::Keep) {
      if (was_in_form && decision.place != DraftPlace::InForm) {
        // It leaves its form with what the form holds.
        kept.draft = as_form_holds(app, kept);
        if (decision.empty_form) program_empties(app, kept.draft.form);
      }
      kept.place = decision.place;
      if (decision.fill) {
        // A form that holds several as one takes it beside the draft it shows: this one, the
        // newer, stands for what the form holds from now on.
        if (form_ops(kept.draft.form).takes_several) {
          const TypedForm form = kept.draft.form;
          const uint64_t plan = kept.draft.plan;
          const uint64_t mine = kept.change;
          std::erase_if(drafts.list, [&](const Kept& k) {
            return k.change != mine && k.draft.form == form && k.draft.plan == plan &&
                   k.place == DraftPlace::InForm;
          });
        }
        Kept& filled = *std::find_if(drafts.list.begin(), drafts.list.end(),
                                     [&](const Kept& k) { return k.change == changes[i]; });
        program_fills(app, filled, filled.saved_since);
        out.filled = true;
        // Back in its form, it is told there: a refusal told before need not be told again.
        if (event != DraftEvent::Refused) drafts.tell_refusal = false;
      } else if (was_in_form && kept.place == DraftPlace::InForm && newly_saved_since) {
        out.saved_since_shown = true;
        if (kept.draft.form == TypedForm::TaskEditor && app.item_editor)
          app.item_editor->message = std::string(kEditorSavedSinceMessage.pick(is_persian(app)));
      }
      continue;
    }
    Kept gone = std::move(kept);
    if (was_in_form) gone.draft = as_form_holds(app, gone);
    if (decision.empty_form) program_empties(app, gone.draft.form);
    drafts.list.erase(at);
    switch (decision.fate) {
      case DraftFate::QuoteGone:
        out.quoted_gone.push_back(std::move(gone));
        break;
      case DraftFate::QuotePlan:
        out.quoted_plan.push_back(std::move(gone));
        break;
      case DraftFate::Submit:
        out.to_submit.push_back(std::move(gone.draft));
        break;
      case DraftFate::Keep:
      case DraftFate::Drop:
      case DraftFate::Backup:
        break;
    }
  }
  return out;
}

template <class Concerned>
Outcome run_event(VeltoApp& app, DraftEvent event, Concerned&& concerned) {
  return run_event(app, event, std::forward<Concerned>(concerned), asked_at(event));
}

// Tells what an event left to tell: quotes, a draft in its form now saved since.
void tell(VeltoApp& app, const Outcome& out) {
  if (!out.quoted_plan.empty()) quote_in_notice(app, out.quoted_plan, kDraftOfReplacedPlanNotice);
  if (!out.quoted_gone.empty()) {
    quote_in_notice(app, out.quoted_gone, kLinesRecordGoneNotice);
  } else if (out.saved_since_shown && drafts_notice_text(app, NoticeKind::Drafts)) {
    show_drafts_notice(app, NoticeKind::Drafts);
  } else {
    refresh_drafts_notice(app);
  }
}

// The drafts typed under the records one draft's change made (kept, or queued to be stored)
// belong to those its new change makes.
void move_to_made(Drafts& drafts, const std::vector<std::string>& before,
                  const std::vector<std::string>& now) {
  const std::size_t n = std::min(before.size(), now.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (auto& kept : drafts.list) {
      if (kept.draft.record == before[i]) kept.draft.record = now[i];
    }
    for (Draft& queued : drafts.submitting) {
      if (queued.record == before[i]) queued.record = now[i];
    }
  }
}

// Stores `drafts` as their forms' Saves would, one at a time in the order typed: a draft stored
// again moves the drafts typed under what it made to what it makes now, before their turn, and
// a later draft of the same record is typed over it.
void submit_in_order(VeltoApp& app, AppContext& cx, std::vector<Draft> drafts) {
  Drafts& kept = drafts_of(app);
  kept.submitting = std::move(drafts);
  while (!kept.submitting.empty()) {
    Draft draft = std::move(kept.submitting.front());
    kept.submitting.erase(kept.submitting.begin());
    kept.resubmitting = draft.made;
    const TypedForm form = draft.form;
    const std::string record = draft.record;
    form_ops(form).submit(app, cx, std::move(draft));
    kept.resubmitting.clear();
    for (Draft& later : kept.submitting) {
      if (later.form != form || later.record != record) continue;
      if (later.editor) later.editor->base.pending.push_back(app.last_change_id);
      if (later.wrapup) later.wrapup->base.pending.push_back(app.last_change_id);
    }
  }
}

// Moves `base` past answered change `change`.
template <class T, class Stored>
void follow(DraftBase<T>& base, uint64_t change, bool stored, Stored&& stored_now) {
  const auto at = std::find(base.pending.begin(), base.pending.end(), change);
  if (at == base.pending.end()) return;
  base.pending.erase(at);
  if (stored) base.stored = stored_now();
}

// `offer_lines`, its form asked as `asked`.
void offer_lines_asked(VeltoApp& app, AppContext& cx, TypedForm form, FormAsked asked) {
  if (!app.drafts) return;
  const FormOps& ops = form_ops(form);
  const std::optional<std::string> shown = ops.shown_for(app);
  // A draft standing in the form for another record waits again, with what the form holds.
  Outcome moved = run_event(app, DraftEvent::FormMoved, [&](const Kept& k) {
    return k.draft.form == form && k.place == DraftPlace::InForm && !(shown && k.draft.record == *shown);
  });
  Outcome offered;
  if (shown && fields_empty(ops.fields(app))) {
    offered = run_event(
        app, DraftEvent::Offered, [&](const Kept& k) { return of_plan(app, k) && k.draft.form == form; },
        asked);
  }
  if (offered.filled) cx.notify();
  for (Kept& quoted : moved.quoted_gone) offered.quoted_gone.push_back(std::move(quoted));
  tell(app, offered);
}

void follow_draft(const VeltoApp& app, Draft& draft, uint64_t change, bool stored) {
  if (draft.editor)
    follow(draft.editor->base, change, stored, [&] { return stored_task(app, draft.record); });
  if (draft.wrapup)
    follow(draft.wrapup->base, change, stored, [&] { return stored_review(app, draft.record); });
}

}  // namespace

Draft as_form_holds(const VeltoApp& app, const Drafts::Kept& kept) {
  if (kept.place != DraftPlace::InForm) return kept.draft;
  return form_ops(kept.draft.form).read(app, kept.draft);
}

bool person_typed_in(const VeltoApp& app, const std::vector<Entity<TextInput>>& fields) {
  return app.drafts && !fields_untouched(*app.drafts, fields);
}

Draft read_form(const VeltoApp& app, TypedForm form, std::string record) {
  Draft draft{.form = form, .record = std::move(record), .plan = app.plan};
  for (const auto& field : form_ops(form).fields(app)) draft.texts.emplace_back(field, input_text(field));
  if (form == TypedForm::DailyBlock) {
    // The block's times and kind belong to its line: they come back with it.
    draft.texts.emplace_back(app.block_start_input, input_text(app.block_start_input));
    draft.texts.emplace_back(app.block_end_input, input_text(app.block_end_input));
    draft.block_kind = app.new_block_kind;
  }
  return draft;
}

void form_submitted(VeltoApp& app, AppContext& cx, const Draft& draft, bool from_fields) {
  Drafts& drafts = drafts_of(app);
  if (!from_fields) {
    if (!drafts.resubmitting.empty())
      move_to_made(drafts, std::exchange(drafts.resubmitting, {}), draft.made);
    return;
  }
  const bool line = is_line_form(draft.form);
  // What stood in the form is this submit's now (perhaps edited); the change carries it.
  std::vector<std::string> made_before;
  for (const Kept& kept : drafts.list) {
    if (kept.draft.form == draft.form && kept.place == DraftPlace::InForm) made_before = kept.draft.made;
  }
  const Outcome out = run_event(app, DraftEvent::Submitted, [&](const Kept& k) {
    return k.draft.form == draft.form && (line || k.draft.record == draft.record);
  });
  if (!made_before.empty()) move_to_made(drafts, made_before, draft.made);
  if (line) {
    watch_fields(app, cx, form_ops(draft.form).fields(app));
    program_empties(app, draft.form);
    offer_lines(app, cx, draft.form);
    return;
  }
  tell(app, out);
}

bool draft_refused(VeltoApp& app, AppContext& cx, uint64_t change, Draft draft, bool again) {
  Drafts& drafts = drafts_of(app);
  if (is_line_form(draft.form)) {
    const bool typed =
        std::any_of(draft.texts.begin(), draft.texts.end(), [](const auto& t) { return !t.second.empty(); });
    if (!typed) return false;
  }
  if (draft.plan != app.plan) follow_hand_overs(app, drafts, draft);
  const TypedForm form = draft.form;
  // Into the list in the order typed, then judged as every draft is.
  const auto later =
      std::find_if(drafts.list.begin(), drafts.list.end(), [&](const Kept& k) { return k.change > change; });
  drafts.list.insert(later, Kept{.change = change, .draft = std::move(draft), .again = again});
  // Refused again after a close stored it again, its form is asked as a close asks it: the
  // editor's dialog is not opened over the window by itself.
  const Outcome out = run_event(
      app, DraftEvent::Refused, [&](const Kept& k) { return k.change == change; },
      again ? FormAsked::AtClose : FormAsked::Now);
  drafts.tell_refusal = true;
  if (!out.quoted_gone.empty() || !out.quoted_plan.empty()) {
    tell(app, out);
    cx.notify();
    return true;
  }
  // One that waits (or was dropped as equal to what is stored), or stands in its form under what
  // the person typed there since, is told in the notice; one back in its form is told by its
  // form's own message where it has one.
  const auto mine =
      std::find_if(drafts.list.begin(), drafts.list.end(), [&](const Kept& k) { return k.change == change; });
  const bool filled = !out.decisions.empty() && out.decisions.front().fill;
  const bool waits = mine != drafts.list.end() && (mine->place != DraftPlace::InForm || !filled);
  if (waits || (mine != drafts.list.end() && mine->saved_since && form == TypedForm::WrapUp)) {
    show_drafts_notice(app, NoticeKind::Drafts);
  } else {
    refresh_drafts_notice(app);
  }
  cx.notify();
  return waits;
}

void bases_answered(VeltoApp& app, uint64_t change, bool stored) {
  if (app.item_editor) {
    follow(app.item_editor->base, change, stored, [&] { return stored_task(app, app.item_editor->item.id); });
  }
  if (!app.wrapup_form_week.empty())
    follow(app.wrapup_form_base, change, stored, [&] { return stored_review(app, app.wrapup_form_week); });
  for (auto& pending : app.pending_changes) {
    if (pending->typed) follow_draft(app, *pending->typed, change, stored);
  }
  if (!app.drafts) return;
  for (Kept& kept : app.drafts->list) follow_draft(app, kept.draft, change, stored);
}

void drafts_store_answered(VeltoApp& app, AppContext& cx) {
  if (!app.drafts) return;
  const Outcome out =
      run_event(app, DraftEvent::StoreAnswered, [&](const Kept& k) { return of_plan(app, k); });
  tell(app, out);
  // A close that waits stays for a draft whose record went meanwhile: the window shows its quote.
  if (std::any_of(out.decisions.begin(), out.decisions.end(),
                  [](const DraftDecision& d) { return d.hold == CloseHold::Quoted; }))
    keep_window_open(app, cx);
  // An editor draft that waited for its task's pending save comes back now, where no editor is
  // open.
  editor_closed(app, cx);
  cx.notify();
}

void offer_lines_after_refusal(VeltoApp& app, AppContext& cx) {
  if (!app.drafts) return;
  // Back at once only into a form nobody typed in since its submit emptied it (or since a draft
  // came back into it), each form judging what its submit left as it was; the refusal may also
  // have set a form back to the record it showed.
  for (std::size_t i = 0; i < kTypedFormCount; ++i) {
    const auto form = static_cast<TypedForm>(i);
    if (is_line_form(form) && fields_untouched(*app.drafts, form_ops(form).fields(app)))
      offer_lines_asked(app, cx, form, FormAsked::Now);
  }
}

void offer_lines(VeltoApp& app, AppContext& cx, TypedForm form) {
  offer_lines_asked(app, cx, form, FormAsked::Opened);
}

bool form_offered(VeltoApp& app, AppContext& cx, TypedForm form, std::string_view record) {
  if (!app.drafts) return false;
  const Outcome out = run_event(app, DraftEvent::Offered, [&](const Kept& k) {
    return of_plan(app, k) && k.draft.form == form && k.draft.record == record;
  });
  tell(app, out);
  if (!out.filled) return false;
  cx.notify();
  return true;
}

std::optional<ItemEditor> editor_draft_for(VeltoApp& app, AppContext& cx, std::string_view item_id) {
  if (!form_offered(app, cx, TypedForm::TaskEditor, item_id)) return std::nullopt;
  return app.item_editor;
}

void form_closed(VeltoApp& app, AppContext& cx, TypedForm form, std::string_view record) {
  if (!app.drafts) return;
  const Outcome out = run_event(app, DraftEvent::FormClosed, [&](const Kept& k) {
    return k.draft.form == form && k.place == DraftPlace::InForm && k.draft.record == record;
  });
  if (std::any_of(out.decisions.begin(), out.decisions.end(),
                  [](const DraftDecision& d) { return d.place == DraftPlace::SetAside; })) {
    show_drafts_notice(app, NoticeKind::Drafts);
  } else {
    tell(app, out);
  }
  cx.notify();
}

void editor_closed(VeltoApp& app, AppContext& cx) {
  if (app.item_editor || !app.drafts) return;
  // One the person set aside waits for its task to be opened; one whose task is going waits for
  // that to be answered.
  const Outcome out = run_event(app, DraftEvent::Offered, [&](const Kept& k) {
    return of_plan(app, k) && k.draft.form == TypedForm::TaskEditor && k.place == DraftPlace::Waiting;
  });
  tell(app, out);
  if (out.filled) cx.notify();
}

bool wrapup_form_shows(VeltoApp& app, AppContext& cx, const std::string& week_start) {
  Drafts& drafts = drafts_of(app);
  // Another week's draft in the form waits for its week, with what the form holds.
  (void)run_event(app, DraftEvent::FormMoved, [&](const Kept& k) {
    return k.draft.form == TypedForm::WrapUp && k.place == DraftPlace::InForm && k.draft.record != week_start;
  });
  const auto standing = [&] {
    return std::find_if(drafts.list.begin(), drafts.list.end(), [&](const Kept& k) {
      return k.draft.form == TypedForm::WrapUp && k.place == DraftPlace::InForm;
    });
  };
  if (const auto shown = standing(); shown != drafts.list.end()) {
    // Shown again: a draft of a week saved since says so again.
    if (shown->saved_since) show_drafts_notice(app, NoticeKind::Drafts);
    return true;
  }
  // The form is shown for this week now.
  app.wrapup_form_week = week_start;
  const Outcome out = run_event(app, DraftEvent::Offered, [&](const Kept& k) {
    return of_plan(app, k) && k.draft.form == TypedForm::WrapUp && k.draft.record == week_start;
  });
  if (out.filled) {
    if (standing()->saved_since) {
      show_drafts_notice(app, NoticeKind::Drafts);
    } else {
      refresh_drafts_notice(app);
    }
    cx.notify();
    return true;
  }
  tell(app, out);
  return false;
}

std::optional<Draft> waiting_draft_of(const VeltoApp& app, TypedForm form, std::string_view record) {
  for (auto change = app.pending_changes.rbegin(); change != app.pending_changes.rend(); ++change) {
    const std::optional<Draft>& typed = (*change)->typed;
    if (!typed || typed->form != form || typed->record != record || typed->plan != app.plan) continue;
    if (!(*change)->refused_with_earlier) return std::nullopt;
    return typed;
  }
  return std::nullopt;
}

std::vector<Draft> drafts_of_plan(const VeltoApp& app) {
  std::vector<Draft> out;
  if (!app.drafts) return out;
  for (const Kept& kept : app.drafts->list) {
    if (!of_plan(app, kept)) continue;
    if (emptied_by_person(app, kept)) continue;
    out.push_back(as_form_holds(app, kept));
  }
  return out;
}

std::vector<std::pair<uint64_t, Draft>> drafts_of_pending_saves(const VeltoApp& app) {
  std::vector<std::pair<uint64_t, Draft>> out;
  for (const auto& change : app.pending_changes) {
    if (change->typed && change->plan == app.plan) out.emplace_back(change->id, *change->typed);
  }
  return out;
}

void plan_replaced(VeltoApp& app, AppContext& cx, uint64_t old_plan, bool kept) {
  Drafts& drafts = drafts_of(app);
  if (kept) {
    // Handed to the new account with the rest of the plan: its drafts are this plan's now, and
    // so are those of its saves still to be answered.
    drafts.handed_over.emplace_back(old_plan, app.plan);
    (void)run_event(app, DraftEvent::PlanKept, [&](const Kept& k) { return k.draft.plan == old_plan; });
    for (Kept& k : drafts.list) {
      if (k.draft.plan == old_plan) retag(app, k.draft);
    }
    if (app.item_editor && app.item_editor->plan == old_plan) {
      Draft open{.form = TypedForm::TaskEditor, .record = app.item_editor->item.id, .plan = old_plan};
      open.editor = std::move(*app.item_editor);
      retag(app, open);
      app.item_editor = std::move(*open.editor);
    }
    if (app.daily_hours && app.daily_hours->plan == old_plan) app.daily_hours->plan = app.plan;
    refresh_drafts_notice(app);
    cx.notify();
    return;
  }
  // Its drafts went into the sign-in's backup with the rest of the old plan.
  (void)run_event(app, DraftEvent::PlanReplaced, [&](const Kept& k) { return k.draft.plan == old_plan; });
  // A form left open over the old plan would store what it holds into this one.
  if (app.item_editor && app.item_editor->plan != app.plan) app.item_editor.reset();
  if (app.daily_hours && app.daily_hours->plan != app.plan) app.daily_hours.reset();
  refresh_drafts_notice(app);
  cx.notify();
}

CloseStep close_step(VeltoApp& app, AppContext& cx, bool by_signal) {
  CloseStep step;
  if (!app.drafts) return step;
  const DraftEvent event = by_signal ? DraftEvent::SignalClose : DraftEvent::Close;
  const Outcome out = run_event(app, event, [&](const Kept& k) { return of_plan(app, k); });
  for (const DraftDecision& decision : out.decisions) {
    step.holds = step.holds || (decision.hold != CloseHold::None && decision.hold != CloseHold::Pending);
    step.pending = step.pending || decision.hold == CloseHold::Pending;
  }
  const uint64_t saves_before = app.last_change_id;
  submit_in_order(app, cx, out.to_submit);
  step.queued = static_cast<std::size_t>(app.last_change_id - saves_before);
  if (!out.quoted_gone.empty()) {
    quote_in_notice(app, out.quoted_gone, kLinesRecordGoneNotice);
  } else if (step.holds && !by_signal) {
    show_drafts_notice(app, NoticeKind::DraftsAtClose);
  } else {
    refresh_drafts_notice(app);
  }
  cx.notify();
  return step;
}

void drop_drafts(VeltoApp& app, AppContext& cx) {
  (void)run_event(app, DraftEvent::CloseWithoutThem, [&](const Kept& k) { return of_plan(app, k); });
  refresh_drafts_notice(app);
  cx.notify();
}

std::size_t drafts_kept(const VeltoApp& app) {
  if (!app.drafts) return 0;
  return static_cast<std::size_t>(std::count_if(app.drafts->list.begin(), app.drafts->list.end(),
                                                [&](const Kept& k) { return of_plan(app, k); }));
}

bool lines_waiting(const VeltoApp& app) {
  if (!app.drafts) return false;
  return std::any_of(app.drafts->list.begin(), app.drafts->list.end(), [&](const Kept& k) {
    return of_plan(app, k) && is_line_form(k.draft.form) && k.place != DraftPlace::InForm;
  });
}

std::vector<UnsavedDraft> drafts_for_backup(const std::vector<Draft>& drafts) {
  std::vector<UnsavedDraft> out;
  for (const Draft& draft : drafts) {
    UnsavedDraft kept{.form = std::string(form_name(draft.form)), .record = draft.record};
    form_ops(draft.form).to_backup(draft, kept);
    // A draft typed under a record another draft makes names that draft.
    for (std::size_t i = 0; i < drafts.size(); ++i) {
      const auto& made = drafts[i].made;
      if (!draft.record.empty() && std::find(made.begin(), made.end(), draft.record) != made.end())
        kept.under_draft = i;
    }
    out.push_back(std::move(kept));
  }
  return out;
}

}  // namespace velto::ui
