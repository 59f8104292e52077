#include "ui/app/drafts.hpp"

#include <algorithm>

#include "calendar/digits.hpp"
#include "calendar/text_scan.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/quick_capture.hpp"

namespace velto::ui {

namespace {

using Kept = Drafts::Kept;

constexpr TypedForm kLineForms[] = {TypedForm::QuickCapture, TypedForm::Goal,        TypedForm::GoalStep,
                                    TypedForm::Board,        TypedForm::BoardColumn, TypedForm::BoardCard,
                                    TypedForm::DailyBlock};

bool is_line_form(TypedForm form) { return form != TypedForm::TaskEditor && form != TypedForm::WrapUp; }

bool among(const std::vector<EntityId>& ids, EntityId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool erase_one(std::vector<EntityId>& ids, EntityId id) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return false;
  ids.erase(found);
  return true;
}

Drafts& drafts_of(VeltoApp& app) {
  if (!app.drafts) app.drafts = std::make_shared<Drafts>();
  return *app.drafts;
}

bool of_plan(const VeltoApp& app, const Kept& kept) { return kept.draft.plan == app.plan; }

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

// Empties a field as the program does: not the person's edit.
void empty_field(Drafts& drafts, const Entity<TextInput>& field) {
  drafts.clears_to_come.push_back(field.id());
  clear_input(field);
  erase_one(drafts.touched, field.id());
}

bool fields_untouched(const Drafts& drafts, const std::vector<Entity<TextInput>>& fields) {
  return std::none_of(fields.begin(), fields.end(),
                      [&](const auto& f) { return among(drafts.touched, f.id()); });
}

bool fields_empty(const std::vector<Entity<TextInput>>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const auto& f) { return input_text(f).empty(); });
}

// Puts `kept` into the list in the order the changes were made.
void keep_in_order(Drafts& drafts, Kept kept) {
  const auto later = std::find_if(drafts.list.begin(), drafts.list.end(),
                                  [&](const Kept& k) { return k.change > kept.change; });
  drafts.list.insert(later, std::move(kept));
}

// The draft of `form` its form shows now, if any.
std::vector<Kept>::iterator in_form(Drafts& drafts, TypedForm form) {
  return std::find_if(drafts.list.begin(), drafts.list.end(),
                      [&](const Kept& k) { return k.draft.form == form && k.place == DraftPlace::InForm; });
}

// Fills a line form's fields (and onboarding's block kind) from `draft`.
void fill_line_form(VeltoApp& app, Drafts& drafts, const Draft& draft) {
  for (const auto& [field, text] : draft.texts) {
    set_input(field, text);
    erase_one(drafts.touched, field.id());
  }
  if (draft.form == TypedForm::DailyBlock) app.new_block_kind = draft.block_kind;
}

// A draft that came back into `form` and still stands there as it came, untouched, waits again
// (its fields emptied) unless the form is shown for its record `keep_for`.
void take_back_returned(VeltoApp& app, TypedForm form, const std::optional<std::string>& keep_for) {
  Drafts& drafts = *app.drafts;
  const auto found = in_form(drafts, form);
  if (found == drafts.list.end() || (keep_for && found->draft.record == *keep_for)) return;
  const auto fields = form_fields(app, form);
  const bool as_it_came = fields_untouched(drafts, fields) &&
                          std::all_of(found->draft.texts.begin(), found->draft.texts.end(),
                                      [](const auto& t) { return input_text(t.first) == t.second; });
  if (!as_it_came) return;
  found->place = DraftPlace::Waiting;
  for (const auto& field : fields) empty_field(drafts, field);
}

// The drafts typed under the records one draft's change made belong to those its new change
// makes.
void move_to_made(Drafts& drafts, const std::vector<std::string>& before,
                  const std::vector<std::string>& now) {
  const std::size_t n = std::min(before.size(), now.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (auto& kept : drafts.list) {
      if (kept.draft.record == before[i]) kept.draft.record = now[i];
    }
  }
}

template <class T>
const T* find_listed(const std::vector<T>& list, const std::string& id) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == id; });
  return found == list.end() ? nullptr : &*found;
}

bool record_kept(const VeltoApp& app, const Draft& draft) {
  if (draft.record.empty()) return true;
  const auto made_by = [&](const Kept& other) {
    const auto& made = other.draft.made;
    return std::find(made.begin(), made.end(), draft.record) != made.end();
  };
  if (std::any_of(app.drafts->list.begin(), app.drafts->list.end(), made_by)) return true;
  switch (draft.form) {
    case TypedForm::GoalStep:
      return find_listed(app.goals, draft.record) != nullptr;
    case TypedForm::BoardColumn:
      return find_listed(app.boards, draft.record) != nullptr;
    case TypedForm::BoardCard:
      return find_listed(app.board_columns, draft.record) != nullptr;
    case TypedForm::TaskEditor:
      return draft.editor->is_new || find_listed(app.items, draft.record) != nullptr;
    case TypedForm::QuickCapture:
    case TypedForm::Goal:
    case TypedForm::Board:
    case TypedForm::DailyBlock:
    case TypedForm::WrapUp:
      break;
  }
  return true;
}

// ---- The record saved since the draft was typed ----

std::optional<std::string> note_of(const std::string& typed) {
  std::string text(trim_white_space(typed));
  if (text.empty()) return std::nullopt;
  return text;
}

const WrapUp* week_review(const VeltoApp& app, const std::string& week_start) {
  const auto found = std::find_if(app.wrap_ups.begin(), app.wrap_ups.end(), [&](const WrapUp& w) {
    return w.period_type == WrapUpPeriod::Week && w.period_start_date == week_start;
  });
  return found == app.wrap_ups.end() ? nullptr : &*found;
}

// Whether storing the editor's draft would store what the item and its steps already hold.
bool editor_matches(const VeltoApp& app, const ItemEditor& editor, const PlannerItem& item) {
  const EditorTexts& typed = editor.typed;
  if (!trim_white_space(typed.pending_step).empty()) return false;
  const std::string date(trim_white_space(digits_to_ascii(typed.date)));
  const bool same_start = editor.has_start_time
                              ? item.start_minute == parse_hhmm(typed.time, kEditorDefaultStartMinute)
                              : !item.start_minute.has_value();
  if (item.title != trim_white_space(typed.title) || item.notes != note_of(typed.notes) ||
      (!date.empty() && item.scheduled_date != date) || !same_start || item.kind != editor.item.kind ||
      item.duration_minutes != editor.item.duration_minutes || item.is_pinned != editor.item.is_pinned)
    return false;
  std::vector<const ItemSubtask*> steps;
  for (const ItemSubtask& step : app.subtasks) {
    if (step.item_id == item.id) steps.push_back(&step);
  }
  if (steps.size() != editor.subtasks.size()) return false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i]->id != editor.subtasks[i].id || steps[i]->title != editor.subtasks[i].title ||
        steps[i]->is_done != editor.subtasks[i].is_done)
      return false;
  }
  return true;
}

bool wrapup_matches(const WrapUpDraft& draft, const WrapUp& review) {
  return review.wins_note == note_of(draft.wins) && review.blockers_note == note_of(draft.blockers) &&
         review.next_focus_note == note_of(draft.next_focus) && review.mood_score == draft.mood;
}

enum class SinceTyped : uint8_t { Unchanged, SavedSince, AlreadyStored };

// Whether `draft`'s record was saved since it was typed, and if so whether the draft says what
// is stored now.
SinceTyped since_typed(const VeltoApp& app, const Draft& draft) {
  if (draft.form == TypedForm::TaskEditor) {
    const PlannerItem* now = find_listed(app.items, draft.record);
    if (!now || (draft.editor->opened_from && *now == *draft.editor->opened_from))
      return SinceTyped::Unchanged;
    return editor_matches(app, *draft.editor, *now) ? SinceTyped::AlreadyStored : SinceTyped::SavedSince;
  }
  if (draft.form == TypedForm::WrapUp) {
    const WrapUp* now = week_review(app, draft.record);
    const std::optional<WrapUp>& then = draft.wrapup->loaded_from;
    if ((!now && !then) || (now && then && *now == *then)) return SinceTyped::Unchanged;
    if (!now) return SinceTyped::SavedSince;
    return wrapup_matches(*draft.wrapup, *now) ? SinceTyped::AlreadyStored : SinceTyped::SavedSince;
  }
  return SinceTyped::Unchanged;
}

// Looks again at a draft about to come back: false when it says what is stored now (it is
// dropped); otherwise notes whether its record was saved since.
bool still_to_offer(const VeltoApp& app, Kept& kept) {
  switch (since_typed(app, kept.draft)) {
    case SinceTyped::AlreadyStored:
      return false;
    case SinceTyped::SavedSince:
      kept.saved_since = true;
      return true;
    case SinceTyped::Unchanged:
      break;
  }
  return true;
}

// ---- The editor and the wrap-up ----

std::string editor_message(const VeltoApp& app, const Kept& kept) {
  const TextPair& text = kept.saved_since ? kEditorSavedSinceMessage : kCouldNotSaveNotice;
  return std::string(text.pick(is_persian(app)));
}

// Opens the editor on `kept`'s draft, which now stands in it.
void open_editor_on(VeltoApp& app, AppContext& cx, Kept& kept) {
  ItemEditor editor = *kept.draft.editor;
  editor.message = editor_message(app, kept);
  kept.place = DraftPlace::InForm;
  kept.set_aside = false;
  app.item_editor = std::move(editor);
  show_editor_texts(app);
  cx.notify();
}

void take_wrapup_from_form(const VeltoApp& app, WrapUpDraft& draft) {
  draft.wins = input_text(app.wins_input);
  draft.blockers = input_text(app.blockers_input);
  draft.next_focus = input_text(app.next_focus_input);
  draft.mood = app.wrapup_mood;
}

// `kept`'s draft as the form that shows it holds it now (what was typed over it since); none for
// a line whose fields the person emptied (it is theirs to drop). A waiting draft as it is.
std::optional<Draft> as_the_form_holds(const VeltoApp& app, const Kept& kept) {
  Draft draft = kept.draft;
  if (kept.place != DraftPlace::InForm) return draft;
  if (is_line_form(draft.form)) {
    if (fields_empty(form_fields(app, draft.form))) return std::nullopt;
    Draft now = read_form(app, draft.form, draft.record);
    draft.texts = std::move(now.texts);
    draft.block_kind = now.block_kind;
  } else if (draft.form == TypedForm::TaskEditor && app.item_editor) {
    draft.editor = *app.item_editor;
    draft.editor->typed = editor_inputs(app);
    draft.editor->message.reset();
  } else if (draft.form == TypedForm::WrapUp) {
    take_wrapup_from_form(app, *draft.wrapup);
  }
  return draft;
}

// Stores `draft` as its form's submit would.
void submit_draft(VeltoApp& app, AppContext& cx, Draft draft) {
  switch (draft.form) {
    case TypedForm::QuickCapture:
      quick_capture_line(app, cx, std::move(draft), false);
      return;
    case TypedForm::Goal:
      add_goal_line(app, cx, std::move(draft), false);
      return;
    case TypedForm::GoalStep:
      add_goal_step_line(app, cx, std::move(draft), false);
      return;
    case TypedForm::Board:
      add_board_line(app, cx, std::move(draft), false);
      return;
    case TypedForm::BoardColumn:
      add_board_column_line(app, cx, std::move(draft), false);
      return;
    case TypedForm::BoardCard:
      add_board_card_line(app, cx, std::move(draft), false);
      return;
    case TypedForm::DailyBlock:
      add_daily_block_line(app, cx, std::move(draft), false);
      return;
    case TypedForm::TaskEditor:
      store_editor_draft(app, cx, std::move(*draft.editor));
      return;
    case TypedForm::WrapUp:
      store_wrapup_draft(app, cx, std::move(*draft.wrapup));
      return;
  }
}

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
  }
  return "";
}

// The names a backup gives the fields of a line form, in form_fields' order and then the rest
// of what its draft holds.
std::vector<std::string> line_field_names(TypedForm form) {
  switch (form) {
    case TypedForm::Goal:
      return {"title", "description"};
    case TypedForm::DailyBlock:
      return {"title", "start", "end"};
    default:
      return {"title"};
  }
}

bool line_kept(const Kept& kept) { return is_line_form(kept.draft.form); }

// Shows `notice` with the typed text of `drafts` quoted, each text in quotes, so the person can
// copy what cannot come back into a form.
void quote_in_notice(VeltoApp& app, const std::vector<Kept>& drafts, const TextPair& notice) {
  const bool persian = is_persian(app);
  std::string quoted;
  const auto quote = [&](const std::string& text) {
    if (text.empty()) return;
    if (!quoted.empty()) quoted += kQuotedLinesSeparator.pick(persian);
    quoted += kQuoteOpen.pick(persian);
    quoted += text;
    quoted += kQuoteClose.pick(persian);
  };
  for (const Kept& kept : drafts) {
    if (kept.draft.editor) {
      quote(kept.draft.editor->typed.title);
      quote(kept.draft.editor->typed.notes);
      quote(kept.draft.editor->typed.pending_step);
    }
    if (kept.draft.wrapup) {
      quote(kept.draft.wrapup->wins);
      quote(kept.draft.wrapup->blockers);
      quote(kept.draft.wrapup->next_focus);
    }
    // A line's own text (onboarding's block: its title; its times say nothing alone).
    const std::size_t own = kept.draft.form == TypedForm::DailyBlock ? 1 : kept.draft.texts.size();
    for (std::size_t i = 0; i < kept.draft.texts.size() && i < own; ++i) quote(kept.draft.texts[i].second);
  }
  if (quoted.empty()) return;
  show_notice(app, fill_text(notice.pick(persian), quoted), NoticeKind::Failure);
}

}  // namespace

std::vector<Entity<TextInput>> form_fields(const VeltoApp& app, TypedForm form) {
  switch (form) {
    case TypedForm::QuickCapture:
      return {app.quick_capture_input};
    case TypedForm::Goal:
      return {app.goal_title_input, app.goal_description_input};
    case TypedForm::GoalStep:
      return {app.goal_step_input};
    case TypedForm::Board:
      return {app.board_name_input};
    case TypedForm::BoardColumn:
      return {app.column_name_input};
    case TypedForm::BoardCard:
      return {app.card_title_input};
    case TypedForm::DailyBlock:
      return {app.block_title_input};
    case TypedForm::TaskEditor:
    case TypedForm::WrapUp:
      break;
  }
  return {};
}

std::optional<std::string> form_shown_for(const VeltoApp& app, TypedForm form) {
  switch (form) {
    case TypedForm::GoalStep:
      return app.goal_step_form;
    case TypedForm::BoardColumn:
      return app.selected_board;
    case TypedForm::BoardCard:
      return app.card_form_column;
    case TypedForm::QuickCapture:
    case TypedForm::Goal:
    case TypedForm::Board:
    case TypedForm::DailyBlock:
    case TypedForm::TaskEditor:
    case TypedForm::WrapUp:
      break;
  }
  return std::string();
}

Draft read_form(const VeltoApp& app, TypedForm form, std::string record) {
  Draft draft{.form = form, .record = std::move(record), .plan = app.plan};
  for (const auto& field : form_fields(app, form)) draft.texts.emplace_back(field, input_text(field));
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
  if (draft.form == TypedForm::TaskEditor || draft.form == TypedForm::WrapUp) {
    // The save takes what its form showed; for the wrap-up, also what waited for its week.
    std::erase_if(drafts.list, [&](const Kept& k) {
      return k.draft.form == draft.form && k.draft.record == draft.record &&
             (k.place == DraftPlace::InForm || draft.form == TypedForm::WrapUp);
    });
    refresh_drafts_notice(app);
    return;
  }
  const auto fields = form_fields(app, draft.form);
  watch_fields(app, cx, fields);
  // What stood in the form is this submit's now, a draft that came back too (perhaps edited).
  const auto came_back = in_form(drafts, draft.form);
  if (came_back != drafts.list.end()) {
    move_to_made(drafts, came_back->draft.made, draft.made);
    drafts.list.erase(came_back);
  }
  for (const auto& field : fields) empty_field(drafts, field);
  offer_lines(app, cx, draft.form);
}

bool draft_refused(VeltoApp& app, AppContext& cx, uint64_t change, Draft draft) {
  Drafts& drafts = drafts_of(app);
  if (is_line_form(draft.form)) {
    const bool typed =
        std::any_of(draft.texts.begin(), draft.texts.end(), [](const auto& t) { return !t.second.empty(); });
    if (!typed) return false;
  }
  Kept kept{.change = change, .draft = std::move(draft)};
  if (!of_plan(app, kept)) {
    // Made in a plan a sign-in replaced after its backup was written: it is never shown in,
    // offered to or stored into this one; the notice quotes it so that it can be copied.
    quote_in_notice(app, {kept}, kDraftOfReplacedPlanNotice);
    return true;
  }
  if (!still_to_offer(app, kept)) return false;
  const TypedForm form = kept.draft.form;
  const std::string record = kept.draft.record;
  keep_in_order(drafts, std::move(kept));
  auto mine =
      std::find_if(drafts.list.begin(), drafts.list.end(), [&](const Kept& k) { return k.change == change; });
  if (form == TypedForm::TaskEditor) {
    // Back in its own item's editor at once; another editor open, it waits for that one.
    if (!app.item_editor && record_kept(app, mine->draft)) {
      open_editor_on(app, cx, *mine);
    } else {
      show_drafts_notice(app, NoticeKind::Drafts);
    }
  } else if (form == TypedForm::WrapUp) {
    // The form still holding its week holds the draft, or what was typed over it since.
    if (app.wrapup_form_week == record && in_form(drafts, TypedForm::WrapUp) == drafts.list.end()) {
      mine->place = DraftPlace::InForm;
    }
  }
  cx.notify();
  return false;
}

void offer_lines_after_refusal(VeltoApp& app, AppContext& cx) {
  if (!app.drafts) return;
  // Back at once only into a form nobody typed in since its submit emptied it (or since a draft
  // came back into it); the refusal may also have set a form back to the record it showed.
  for (const TypedForm form : kLineForms) {
    if (fields_untouched(*app.drafts, form_fields(app, form))) offer_lines(app, cx, form);
  }
}

void offer_lines(VeltoApp& app, AppContext& cx, TypedForm form) {
  if (!app.drafts) return;
  Drafts& drafts = *app.drafts;
  const std::optional<std::string> shown = form_shown_for(app, form);
  // A draft that came back for another record does not stay to be taken for this one.
  take_back_returned(app, form, shown);
  if (!shown) return;
  const auto fields = form_fields(app, form);
  if (!fields_empty(fields)) return;
  // One that came back before and was emptied by hand is the person's to drop.
  std::erase_if(drafts.list,
                [&](const Kept& k) { return k.draft.form == form && k.place == DraftPlace::InForm; });
  const auto next = std::find_if(drafts.list.begin(), drafts.list.end(), [&](const Kept& k) {
    return of_plan(app, k) && k.draft.form == form && k.draft.record == *shown;
  });
  if (next != drafts.list.end()) {
    fill_line_form(app, drafts, next->draft);
    next->place = DraftPlace::InForm;
    cx.notify();
  }
  refresh_drafts_notice(app);
}

std::optional<ItemEditor> editor_draft_for(VeltoApp& app, std::string_view item_id) {
  if (!app.drafts) return std::nullopt;
  Drafts& drafts = *app.drafts;
  for (auto kept = drafts.list.begin(); kept != drafts.list.end(); ++kept) {
    if (!of_plan(app, *kept) || kept->draft.form != TypedForm::TaskEditor || kept->draft.record != item_id ||
        kept->place != DraftPlace::Waiting)
      continue;
    if (!still_to_offer(app, *kept)) {
      drafts.list.erase(kept);
      refresh_drafts_notice(app);
      return std::nullopt;
    }
    kept->place = DraftPlace::InForm;
    kept->set_aside = false;
    ItemEditor editor = *kept->draft.editor;
    editor.message = editor_message(app, *kept);
    refresh_drafts_notice(app);
    return editor;
  }
  return std::nullopt;
}

void editor_cancelled(VeltoApp& app, const ItemEditor& editor) {
  if (!app.drafts) return;
  const auto shown = in_form(*app.drafts, TypedForm::TaskEditor);
  if (shown == app.drafts->list.end()) return;
  // What the person left in the editor is the draft now; it waits for the item's editor.
  shown->draft.editor = editor;
  shown->draft.editor->message.reset();
  shown->place = DraftPlace::Waiting;
  shown->set_aside = true;
  show_drafts_notice(app, NoticeKind::Drafts);
}

void editor_deleted(VeltoApp& app, const ItemEditor& editor) {
  if (!app.drafts) return;
  std::erase_if(app.drafts->list, [&](const Kept& k) {
    return k.draft.form == TypedForm::TaskEditor && k.draft.record == editor.item.id;
  });
  refresh_drafts_notice(app);
}

void editor_closed(VeltoApp& app, AppContext& cx) {
  if (app.item_editor || !app.drafts) return;
  Drafts& drafts = *app.drafts;
  for (auto kept = drafts.list.begin(); kept != drafts.list.end();) {
    if (!of_plan(app, *kept) || kept->draft.form != TypedForm::TaskEditor ||
        kept->place != DraftPlace::Waiting || kept->set_aside) {
      ++kept;
      continue;
    }
    if (!still_to_offer(app, *kept)) {
      kept = drafts.list.erase(kept);
      continue;
    }
    // One whose item is gone is quoted in the notice instead (see quote_lines_of_gone_records).
    if (!record_kept(app, kept->draft)) {
      ++kept;
      continue;
    }
    open_editor_on(app, cx, *kept);
    break;
  }
  refresh_drafts_notice(app);
}

bool wrapup_form_shows(VeltoApp& app, const std::string& week_start) {
  Drafts& drafts = drafts_of(app);
  const auto shown = in_form(drafts, TypedForm::WrapUp);
  if (shown != drafts.list.end()) {
    if (shown->draft.record == week_start) return true;
    // Another week's form sets it aside, with what the form holds, until its week shows again.
    take_wrapup_from_form(app, *shown->draft.wrapup);
    shown->place = DraftPlace::Waiting;
  }
  for (auto kept = drafts.list.begin(); kept != drafts.list.end(); ++kept) {
    if (!of_plan(app, *kept) || kept->draft.form != TypedForm::WrapUp || kept->draft.record != week_start)
      continue;
    if (!still_to_offer(app, *kept)) {
      drafts.list.erase(kept);
      break;
    }
    show_wrapup_form(app, *kept->draft.wrapup);
    kept->place = DraftPlace::InForm;
    if (kept->saved_since) {
      show_drafts_notice(app, NoticeKind::Drafts);
    } else {
      refresh_drafts_notice(app);
    }
    return true;
  }
  refresh_drafts_notice(app);
  return false;
}

void quote_lines_of_gone_records(VeltoApp& app) {
  if (!app.drafts) return;
  Drafts& drafts = *app.drafts;
  std::vector<Kept> gone;
  for (auto kept = drafts.list.begin(); kept != drafts.list.end();) {
    // The open editor shows its own draft; a line back in the form of a gone record leaves it.
    const bool shown_in_editor = kept->place == DraftPlace::InForm && !line_kept(*kept);
    if (shown_in_editor || !of_plan(app, *kept) || record_kept(app, kept->draft)) {
      ++kept;
      continue;
    }
    if (kept->place == DraftPlace::InForm) {
      for (const auto& field : form_fields(app, kept->draft.form)) empty_field(drafts, field);
    }
    gone.push_back(std::move(*kept));
    kept = drafts.list.erase(kept);
  }
  if (gone.empty()) {
    refresh_drafts_notice(app);
    return;
  }
  quote_in_notice(app, gone, kLinesRecordGoneNotice);
}

std::vector<Draft> drafts_of_plan(const VeltoApp& app) {
  std::vector<Draft> out;
  if (!app.drafts) return out;
  for (const Kept& kept : app.drafts->list) {
    if (!of_plan(app, kept)) continue;
    if (std::optional<Draft> draft = as_the_form_holds(app, kept)) out.push_back(std::move(*draft));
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

void plan_replaced(VeltoApp& app, AppContext& cx) {
  if (!app.drafts) return;
  Drafts& drafts = *app.drafts;
  bool wrapup_shown = false;
  for (const Kept& kept : drafts.list) {
    if (of_plan(app, kept) || kept.place != DraftPlace::InForm) continue;
    if (is_line_form(kept.draft.form)) {
      for (const auto& field : form_fields(app, kept.draft.form)) empty_field(drafts, field);
    } else if (kept.draft.form == TypedForm::WrapUp) {
      wrapup_shown = true;
    }
  }
  // The old plan's drafts went into the sign-in's backup with the rest of that plan.
  std::erase_if(drafts.list, [&](const Kept& k) { return !of_plan(app, k); });
  if (app.item_editor && app.item_editor->plan != app.plan) app.item_editor.reset();
  if (wrapup_shown) {
    // The wrap-up's form shows the new plan's review of its week.
    app.wrapup_form_week.clear();
    load_wrapup_draft(app, cx);
  }
  refresh_drafts_notice(app);
  cx.notify();
}

bool submit_drafts_for_close(VeltoApp& app, AppContext& cx, std::size_t* queued) {
  if (queued) *queued = 0;
  if (!app.drafts) return true;
  Drafts& drafts = *app.drafts;
  const std::size_t before = drafts.list.size();
  quote_lines_of_gone_records(app);
  const bool all = drafts.list.size() == before;
  // A close never stores a draft over a save its record had since it was typed: a waiting one
  // that says what is stored goes; any other stays where it is, and the window with it (the
  // person sees it where it comes back and chooses: Save replaces, or close without it).
  std::vector<uint64_t> held;
  for (auto kept = drafts.list.begin(); kept != drafts.list.end();) {
    const SinceTyped since = of_plan(app, *kept) ? since_typed(app, kept->draft) : SinceTyped::Unchanged;
    if (since == SinceTyped::AlreadyStored && kept->place == DraftPlace::Waiting) {
      kept = drafts.list.erase(kept);
      continue;
    }
    if (since != SinceTyped::Unchanged) {
      kept->saved_since = true;
      held.push_back(kept->change);
    }
    ++kept;
  }
  const auto to_store = [&](const Kept& k) {
    return of_plan(app, k) && std::find(held.begin(), held.end(), k.change) == held.end();
  };
  // Those back in their form are stored from what the form holds; a line form emptied by hand
  // held nothing more to store.
  for (auto kept = drafts.list.begin(); kept != drafts.list.end();) {
    if (!to_store(*kept) || kept->place != DraftPlace::InForm) {
      ++kept;
      continue;
    }
    std::optional<Draft> held_now = as_the_form_holds(app, *kept);
    if (!held_now) {
      kept = drafts.list.erase(kept);
      continue;
    }
    // The form gives it up to the close.
    if (is_line_form(kept->draft.form)) {
      for (const auto& field : form_fields(app, kept->draft.form)) empty_field(drafts, field);
    } else if (kept->draft.form == TypedForm::TaskEditor) {
      app.item_editor.reset();
    }
    kept->draft = std::move(*held_now);
    kept->place = DraftPlace::Waiting;
    ++kept;
  }
  // One at a time, in the order made: a draft stored again moves the drafts typed under what
  // it made to what it makes now, before their turn.
  const uint64_t saves_before = app.last_change_id;
  for (;;) {
    const auto next = std::find_if(drafts.list.begin(), drafts.list.end(), to_store);
    if (next == drafts.list.end()) break;
    Draft draft = std::move(next->draft);
    drafts.list.erase(next);
    drafts.resubmitting = draft.made;
    submit_draft(app, cx, std::move(draft));
    drafts.resubmitting.clear();
  }
  if (queued) *queued = static_cast<std::size_t>(app.last_change_id - saves_before);
  refresh_drafts_notice(app);
  // The notice counts those that stay (a quote of lines whose record is gone is left to show).
  if (!held.empty() && all) show_drafts_notice(app, NoticeKind::DraftsAtClose);
  cx.notify();
  return all && held.empty();
}

void drop_drafts(VeltoApp& app) {
  if (!app.drafts) return;
  std::erase_if(app.drafts->list, [&](const Kept& k) { return of_plan(app, k); });
  refresh_drafts_notice(app);
}

std::size_t drafts_kept(const VeltoApp& app) {
  if (!app.drafts) return 0;
  return static_cast<std::size_t>(std::count_if(app.drafts->list.begin(), app.drafts->list.end(),
                                                [&](const Kept& k) { return of_plan(app, k); }));
}

bool lines_waiting(const VeltoApp& app) {
  if (!app.drafts) return false;
  return std::any_of(app.drafts->list.begin(), app.drafts->list.end(), [&](const Kept& k) {
    return of_plan(app, k) && line_kept(k) && k.place == DraftPlace::Waiting;
  });
}

namespace {

// The drafts' notice of `kind` as the list now stands; none once nothing is left to tell.
std::optional<std::string> drafts_notice_text(const VeltoApp& app, NoticeKind kind) {
  const bool persian = is_persian(app);
  const std::size_t kept = drafts_kept(app);
  if (kept == 0 || !app.drafts) return std::nullopt;
  if (kind == NoticeKind::DraftsAtClose) {
    const bool latin = app.prefs.numeral_system == NumeralSystem::Latin;
    // Drafts held back because their record was saved since are not stored by closing again.
    const bool held = std::any_of(app.drafts->list.begin(), app.drafts->list.end(),
                                  [&](const Kept& k) { return of_plan(app, k) && k.saved_since; });
    const TextPair& text = held ? kDraftsSavedSinceAtCloseNotice : kDraftsKeptAtCloseNotice;
    return fill_text(text.pick(persian), localized_number(static_cast<long long>(kept), !persian, latin));
  }
  const auto& list = app.drafts->list;
  const auto any = [&](auto&& pred) {
    return std::any_of(list.begin(), list.end(), [&](const Kept& k) { return of_plan(app, k) && pred(k); });
  };
  if (any([](const Kept& k) {
        return k.draft.form == TypedForm::WrapUp && k.place == DraftPlace::InForm && k.saved_since;
      }))
    return std::string(kWrapUpSavedSinceNotice.pick(persian));
  const std::string lines_wait(kCouldNotSaveLinesWaitNotice.pick(persian));
  if (lines_waiting(app)) return lines_wait;
  if (any([](const Kept& k) {
        return k.draft.form == TypedForm::TaskEditor && k.place == DraftPlace::Waiting && !k.set_aside;
      }))
    return std::string(kEditorDraftWaitsNotice.pick(persian));
  if (any([](const Kept& k) {
        return k.draft.form == TypedForm::TaskEditor && k.place == DraftPlace::Waiting;
      }))
    return std::string(kEditorDraftSetAsideNotice.pick(persian));
  // Lines that came back one by one: the notice that they wait holds until they are stored.
  if (app.notice == lines_wait && app.notice_kind == NoticeKind::Drafts && any(line_kept)) return lines_wait;
  // The rest stand in their forms, which tell of them.
  return std::nullopt;
}

}  // namespace

void show_drafts_notice(VeltoApp& app, NoticeKind kind) {
  // After a close that stayed for them, the notice keeps offering to close without them.
  if (app.notice && app.notice_kind == NoticeKind::DraftsAtClose) kind = NoticeKind::DraftsAtClose;
  const auto text = drafts_notice_text(app, kind);
  if (!text) {
    show_notice(app, std::string(kCouldNotSaveNotice.pick(is_persian(app))), NoticeKind::Failure);
    return;
  }
  show_notice(app, *text, kind);
}

void refresh_drafts_notice(VeltoApp& app) {
  if (!app.notice || (app.notice_kind != NoticeKind::Drafts && app.notice_kind != NoticeKind::DraftsAtClose))
    return;
  auto text = drafts_notice_text(app, app.notice_kind);
  if (!text) {
    app.notice.reset();
    return;
  }
  app.notice = std::move(*text);
}

std::vector<UnsavedDraft> drafts_for_backup(const std::vector<Draft>& drafts) {
  std::vector<UnsavedDraft> out;
  for (const Draft& draft : drafts) {
    UnsavedDraft kept{.form = std::string(form_name(draft.form)), .record = draft.record, .fields = {}};
    if (draft.editor) {
      const EditorTexts& typed = draft.editor->typed;
      kept.fields = {{"title", typed.title},
                     {"notes", typed.notes},
                     {"date", typed.date},
                     {"time", typed.time},
                     {"pendingStep", typed.pending_step}};
    } else if (draft.wrapup) {
      kept.fields = {{"wins", draft.wrapup->wins},
                     {"blockers", draft.wrapup->blockers},
                     {"nextFocus", draft.wrapup->next_focus},
                     {"mood", std::to_string(draft.wrapup->mood)}};
    } else {
      const std::vector<std::string> names = line_field_names(draft.form);
      for (std::size_t i = 0; i < draft.texts.size(); ++i) {
        kept.fields.emplace_back(i < names.size() ? names[i] : "field" + std::to_string(i),
                                 draft.texts[i].second);
      }
      if (draft.form == TypedForm::DailyBlock)
        kept.fields.emplace_back("kind", std::string(variant_name(draft.block_kind)));
    }
    out.push_back(std::move(kept));
  }
  return out;
}

}  // namespace velto::ui
