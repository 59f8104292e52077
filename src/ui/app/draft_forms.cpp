#include "ui/app/draft_forms.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/text_scan.hpp"
#include "calendar/time_blocks.hpp"
#include "storage/snapshot.hpp"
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

std::optional<std::string> note_of(const std::string& typed) {
  std::string text(trim_white_space(typed));
  if (text.empty()) return std::nullopt;
  return text;
}

std::string flag(bool on) { return on ? "true" : "false"; }

// Whether a pending save of the plan in force shows record `id` of the list of `T`.
template <class T>
bool pending_shows(const VeltoApp& app, const PendingPlanChange& change, std::string_view id) {
  return change.plan == app.plan &&
         std::any_of(change.keys.begin(), change.keys.end(),
                     [&](const ShownKey& k) { return *k.list == typeid(T) && (k.id.empty() || k.id == id); });
}

// Whether a save of the record is pending (as `now` has it) that was not yet when `typed` was
// typed over it: the store has still to answer for it.
template <class T>
bool pending_since(const DraftBase<T>& now, const DraftBase<T>& typed) {
  return std::any_of(now.pending.begin(), now.pending.end(), [&](uint64_t change) {
    return std::find(typed.pending.begin(), typed.pending.end(), change) == typed.pending.end();
  });
}

// ---- Line forms: fields the person types one line into ----

// A form that edits one record whole (the editor, the wrap-up): a later draft of the record is
// the newer of all of it.
struct WholeRecord {
  static constexpr bool kTakesSeveral = false;
  static bool give_up_to(Draft&, DraftPlace, const std::vector<const Draft*>& later) {
    return !later.empty();
  }
  static bool emptied(const VeltoApp&, const Draft&) { return false; }
};

// What every line form shares; `Form` gives its fields, the record it is shown for, the records
// it is typed under, the names its fields have in a backup and its Save.
template <class Form>
struct LineForm {
  static constexpr bool kSaveLeavesText = false;  // its Save empties it
  static constexpr bool kTakesSeveral = false;
  static bool give_up_to(Draft&, DraftPlace, const std::vector<const Draft*>&) { return false; }
  static bool emptied(const VeltoApp& app, const Draft&) {
    const auto fields = Form::fields(app);
    return std::all_of(fields.begin(), fields.end(), [](const auto& f) { return input_text(f).empty(); });
  }
  static Draft read(const VeltoApp& app, const Draft& shown) {
    Draft now = read_form(app, shown.form, shown.record);
    Draft draft = shown;
    draft.texts = std::move(now.texts);
    draft.block_kind = now.block_kind;
    return draft;
  }
  static void fill(VeltoApp& app, const Draft& draft, bool) {
    for (const auto& [field, text] : draft.texts) set_input(field, text);
    if (draft.form == TypedForm::DailyBlock) app.new_block_kind = draft.block_kind;
  }
  static void empty(VeltoApp& app) {
    for (const auto& field : Form::fields(app)) clear_input(field);
  }
  static FormStands ready_for(const VeltoApp& app, const Draft& draft, FormAsked asked) {
    if (Form::shown_for(app) != draft.record) return FormStands::NotReady;
    if (!emptied(app, draft)) return FormStands::NotReady;
    if (asked == FormAsked::Opened) return FormStands::Ready;
    // Otherwise only as its Save left it: a line typed since is another line, which the draft
    // waits behind, never goes over.
    if (person_typed_in(app, Form::fields(app)) || !Form::kept_as_saved(app, draft))
      return FormStands::NotReady;
    return FormStands::Ready;
  }
  // Whether the fields its submit leaves as they are still hold what `draft` holds.
  static bool kept_as_saved(const VeltoApp&, const Draft&) { return true; }
  static std::optional<TextPair> check(const VeltoApp& app, const Draft& draft) {
    if (draft.texts.empty() || trim_white_space(draft.texts.front().second).empty()) return kDraftNeedsTitle;
    return Form::check_more(app, draft);
  }
  static std::optional<TextPair> check_more(const VeltoApp&, const Draft&) { return std::nullopt; }
  // Its record (the goal, board or column it was typed under) as the store and the window have
  // it: one a refused draft makes, or a pending save shows, is there.
  static StoreAnswer against_store(const VeltoApp& app, const Draft& draft) {
    using Record = typename Form::Under;
    if constexpr (std::is_void_v<Record>) {
      return StoreAnswer::Unchanged;
    } else {
      return typed_under<Record>(app, draft);
    }
  }
  template <class Record>
  static StoreAnswer typed_under(const VeltoApp& app, const Draft& draft) {
    if (listed(list_of<Record>(app), draft.record)) return StoreAnswer::Unchanged;
    if (app.drafts && std::any_of(app.drafts->list.begin(), app.drafts->list.end(), [&](const auto& k) {
          return std::find(k.draft.made.begin(), k.draft.made.end(), draft.record) != k.draft.made.end();
        }))
      return StoreAnswer::Unchanged;
    if (stored_record<Record>(app, app.stored, draft.record)) return StoreAnswer::Pending;
    return StoreAnswer::Gone;
  }
  static void to_backup(const Draft& draft, UnsavedDraft& out) {
    const std::vector<std::string_view> names = Form::backup_names();
    for (std::size_t i = 0; i < draft.texts.size(); ++i) {
      out.fields.emplace_back(i < names.size() ? std::string(names[i]) : "field" + std::to_string(i),
                              draft.texts[i].second);
    }
  }
};

struct QuickCaptureForm : LineForm<QuickCaptureForm> {
  using Under = void;  // of no record
  static std::vector<Entity<TextInput>> fields(const VeltoApp& app) { return {app.quick_capture_input}; }
  static std::optional<std::string> shown_for(const VeltoApp&) { return std::string(); }
  static std::vector<std::string_view> backup_names() { return {"title"}; }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    quick_capture_line(app, cx, std::move(draft), false);
  }
};

struct GoalForm : LineForm<GoalForm> {
  using Under = void;  // of no record
  static std::vector<Entity<TextInput>> fields(const VeltoApp& app) {
    return {app.goal_title_input, app.goal_description_input};
  }
  static std::optional<std::string> shown_for(const VeltoApp&) { return std::string(); }
  static std::vector<std::string_view> backup_names() { return {"title", "description"}; }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    add_goal_line(app, cx, std::move(draft), false);
  }
};

struct GoalStepForm : LineForm<GoalStepForm> {
  using Under = Goal;
  static std::vector<Entity<TextInput>> fields(const VeltoApp& app) { return {app.goal_step_input}; }
  static std::optional<std::string> shown_for(const VeltoApp& app) { return app.goal_step_form; }
  static std::vector<std::string_view> backup_names() { return {"title"}; }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    add_goal_step_line(app, cx, std::move(draft), false);
  }
};

struct BoardForm : LineForm<BoardForm> {
  using Under = void;  // of no record
  static std::vector<Entity<TextInput>> fields(const VeltoApp& app) { return {app.board_name_input}; }
  static std::optional<std::string> shown_for(const VeltoApp&) { return std::string(); }
  static std::vector<std::string_view> backup_names() { return {"title"}; }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    add_board_line(app, cx, std::move(draft), false);
  }
};

struct BoardColumnForm : LineForm<BoardColumnForm> {
  using Under = Board;
  static std::vector<Entity<TextInput>> fields(const VeltoApp& app) { return {app.column_name_input}; }
  static std::optional<std::string> shown_for(const VeltoApp& app) { return app.selected_board; }
  static std::vector<std::string_view> backup_names() { return {"title"}; }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    add_board_column_line(app, cx, std::move(draft), false);
  }
};

struct BoardCardForm : LineForm<BoardCardForm> {
  using Under = BoardColumn;
  static std::vector<Entity<TextInput>> fields(const VeltoApp& app) { return {app.card_title_input}; }
  static std::optional<std::string> shown_for(const VeltoApp& app) { return app.card_form_column; }
  static std::vector<std::string_view> backup_names() { return {"title"}; }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    add_board_card_line(app, cx, std::move(draft), false);
  }
};

struct DailyBlockForm : LineForm<DailyBlockForm> {
  using Under = void;  // of no record
  // Its title; its times stay as they are when the title is emptied.
  static std::vector<Entity<TextInput>> fields(const VeltoApp& app) { return {app.block_title_input}; }
  static std::optional<std::string> shown_for(const VeltoApp&) { return std::string(); }
  static std::vector<std::string_view> backup_names() { return {"title", "start", "end"}; }
  // The block's times and kind stay after its add: changed since, they are the next block's.
  static bool kept_as_saved(const VeltoApp& app, const Draft& draft) {
    const Draft now = read_form(app, TypedForm::DailyBlock, draft.record);
    if (now.block_kind != draft.block_kind || now.texts.size() != draft.texts.size()) return false;
    for (std::size_t i = 1; i < now.texts.size(); ++i) {
      if (now.texts[i].second != draft.texts[i].second) return false;
    }
    return true;
  }
  static std::optional<TextPair> check_more(const VeltoApp& app, const Draft& draft) {
    if (!block_line_times(app, draft)) return kDraftBlockTimesInvalid;
    return std::nullopt;
  }
  static void to_backup(const Draft& draft, UnsavedDraft& out) {
    LineForm::to_backup(draft, out);
    out.fields.emplace_back("kind", std::string(variant_name(draft.block_kind)));
  }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    add_daily_block_line(app, cx, std::move(draft), false);
  }
};

// ---- The task editor ----

// Whether storing the editor's draft would store what the task holds.
bool editor_matches(const ItemEditor& editor, const StoredTask& task) {
  const PlannerItem& item = task.item;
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
  if (task.steps.size() != editor.subtasks.size()) return false;
  for (std::size_t i = 0; i < task.steps.size(); ++i) {
    if (task.steps[i].id != editor.subtasks[i].id || task.steps[i].title != editor.subtasks[i].title ||
        task.steps[i].is_done != editor.subtasks[i].is_done)
      return false;
  }
  return true;
}

// Whether two working copies of the editor hold the same typing (texts, toggles and steps).
bool same_typing(const ItemEditor& a, const ItemEditor& b) {
  if (a.typed != b.typed || a.item.kind != b.item.kind ||
      a.item.duration_minutes != b.item.duration_minutes || a.item.is_pinned != b.item.is_pinned ||
      a.show_date != b.show_date || a.has_start_time != b.has_start_time ||
      a.subtasks.size() != b.subtasks.size())
    return false;
  for (std::size_t i = 0; i < a.subtasks.size(); ++i) {
    if (a.subtasks[i].id != b.subtasks[i].id || a.subtasks[i].title != b.subtasks[i].title ||
        a.subtasks[i].is_done != b.subtasks[i].is_done)
      return false;
  }
  return true;
}

struct TaskEditorForm : WholeRecord {
  static constexpr bool kSaveLeavesText = false;  // its Save closes it
  static std::vector<Entity<TextInput>> fields(const VeltoApp&) { return {}; }
  static std::optional<std::string> shown_for(const VeltoApp& app) {
    if (!app.item_editor) return std::nullopt;
    return app.item_editor->item.id;
  }
  static Draft read(const VeltoApp& app, const Draft& shown) {
    Draft draft = shown;
    if (app.item_editor && app.item_editor->item.id == shown.record) {
      draft.editor = *app.item_editor;
      draft.editor->typed = editor_inputs(app);
      draft.editor->message.reset();
    }
    return draft;
  }
  static void fill(VeltoApp& app, const Draft& draft, bool saved_since) {
    ItemEditor editor = *draft.editor;
    // Its message says what its Save would refuse, if anything; else why it is back.
    const std::optional<TextPair> why = editor_check(editor.typed);
    editor.message = std::string((why           ? *why
                                  : saved_since ? kEditorSavedSinceMessage
                                                : kCouldNotSaveNotice)
                                     .pick(is_persian(app)));
    app.item_editor = std::move(editor);
    show_editor_texts(app);
  }
  static void empty(VeltoApp& app) { app.item_editor.reset(); }
  static FormStands ready_for(const VeltoApp& app, const Draft& draft, FormAsked asked) {
    if (!app.item_editor) {
      // The editor is a dialog over the window, the close's notice (and its offer to close
      // without them) under it: a close opens it only for a new task's draft, which no row opens.
      if (asked == FormAsked::AtClose && listed(app.items, draft.record)) return FormStands::NotReady;
      return FormStands::Ready;
    }
    if (asked == FormAsked::Opened || app.item_editor->item.id != draft.record) return FormStands::NotReady;
    // Its task's editor opened again since its Save: what the person has there is the draft now.
    const Draft now = read(app, draft);
    return same_typing(*now.editor, *draft.editor) ? FormStands::Ready : FormStands::TypedSince;
  }
  static std::optional<TextPair> check(const VeltoApp&, const Draft& draft) {
    return editor_check(draft.editor->typed);
  }
  static StoreAnswer against_store(const VeltoApp& app, const Draft& draft) {
    const ItemEditor& editor = *draft.editor;
    if (pending_since(task_base(app, draft.record), editor.base)) return StoreAnswer::Pending;
    const std::optional<StoredTask> now = stored_task(app, draft.record);
    if (!now) {
      // A new task the store never took is not gone; a task it held is.
      return editor.base.stored ? StoreAnswer::Gone : StoreAnswer::Unchanged;
    }
    if (seen_alike(now, editor.base.stored)) return StoreAnswer::Unchanged;
    return editor_matches(editor, *now) ? StoreAnswer::SameAsStored : StoreAnswer::SavedSince;
  }
  static void to_backup(const Draft& draft, UnsavedDraft& out) {
    const ItemEditor& editor = *draft.editor;
    const EditorTexts& typed = editor.typed;
    out.fields = {{"title", typed.title},
                  {"notes", typed.notes},
                  {"date", typed.date},
                  {"time", typed.time},
                  {"pendingStep", typed.pending_step},
                  {"kind", std::string(variant_name(editor.item.kind))},
                  {"durationMinutes", std::to_string(editor.item.duration_minutes)},
                  {"pinned", flag(editor.item.is_pinned)},
                  {"dateShown", flag(editor.show_date)},
                  {"timeOn", flag(editor.has_start_time)}};
    std::vector<UnsavedStep> steps;
    for (const ItemSubtask& step : editor.subtasks)
      steps.push_back({.title = step.title, .done = step.is_done});
    out.steps = std::move(steps);
  }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    store_editor_draft(app, cx, std::move(*draft.editor));
  }
};

// ---- The weekly wrap-up ----

bool wrapup_matches(const WrapUpDraft& draft, const WrapUp& review) {
  return review.wins_note == note_of(draft.wins) && review.blockers_note == note_of(draft.blockers) &&
         review.next_focus_note == note_of(draft.next_focus) && review.mood_score == draft.mood;
}

struct WrapUpForm : WholeRecord {
  static constexpr bool kSaveLeavesText = true;  // its Save leaves the notes in the form
  static std::vector<Entity<TextInput>> fields(const VeltoApp&) { return {}; }
  static std::optional<std::string> shown_for(const VeltoApp& app) {
    if (app.wrapup_form_week.empty()) return std::nullopt;
    return app.wrapup_form_week;
  }
  static Draft read(const VeltoApp& app, const Draft& shown) {
    Draft draft = shown;
    draft.wrapup->wins = input_text(app.wins_input);
    draft.wrapup->blockers = input_text(app.blockers_input);
    draft.wrapup->next_focus = input_text(app.next_focus_input);
    draft.wrapup->mood = app.wrapup_mood;
    return draft;
  }
  static void fill(VeltoApp& app, const Draft& draft, bool) {
    show_wrapup_form(app, *draft.wrapup);
    app.wrapup_form_week = draft.record;
  }
  static void empty(VeltoApp& app) {
    if (!app.wrapup_form_week.empty()) show_stored_wrapup(app, app.wrapup_form_week);
  }
  static FormStands ready_for(const VeltoApp& app, const Draft& draft, FormAsked asked) {
    if (shown_for(app) != draft.record) return FormStands::NotReady;
    if (asked == FormAsked::Opened) return FormStands::Ready;
    // Its Save leaves the notes in the form: what the person typed on since is the draft now.
    return same_notes(*read(app, draft).wrapup, *draft.wrapup) ? FormStands::Ready : FormStands::TypedSince;
  }
  static std::optional<TextPair> check(const VeltoApp&, const Draft&) { return std::nullopt; }
  static StoreAnswer against_store(const VeltoApp& app, const Draft& draft) {
    if (pending_since(review_base(app, draft.record), draft.wrapup->base)) return StoreAnswer::Pending;
    const std::optional<WrapUp> now = stored_review(app, draft.record);
    if (seen_alike(now, draft.wrapup->base.stored)) return StoreAnswer::Unchanged;
    if (now && wrapup_matches(*draft.wrapup, *now)) return StoreAnswer::SameAsStored;
    return StoreAnswer::SavedSince;
  }
  static void to_backup(const Draft& draft, UnsavedDraft& out) {
    out.fields = {{"wins", draft.wrapup->wins},
                  {"blockers", draft.wrapup->blockers},
                  {"nextFocus", draft.wrapup->next_focus},
                  {"mood", std::to_string(draft.wrapup->mood)}};
  }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) {
    // Standing in the form as it is stored (a close leaves it there, as Save does), it is what
    // the form is typed over once the store took it.
    const bool in_form =
        shown_for(app) == draft.record && same_notes(*read(app, draft).wrapup, *draft.wrapup);
    store_wrapup_draft(app, cx, std::move(*draft.wrapup));
    if (in_form) app.wrapup_form_base.pending.push_back(app.last_change_id);
  }
  static bool same_notes(const WrapUpDraft& a, const WrapUpDraft& b) {
    return a.wins == b.wins && a.blockers == b.blockers && a.next_focus == b.next_focus && a.mood == b.mood;
  }
};

// ---- The Daily Hours dialog ----

// Its draft is a change of the blocks (daily_hours.hpp): the dialog takes each refused change
// beside what the person did there, so it holds several as one; a later change of the person's
// carries the blocks it names.
struct DailyHoursForm {
  static constexpr bool kSaveLeavesText = false;  // its Save closes it
  static constexpr bool kTakesSeveral = true;
  static std::vector<Entity<TextInput>> fields(const VeltoApp&) { return {}; }
  static std::optional<std::string> shown_for(const VeltoApp& app) {
    if (!app.daily_hours) return std::nullopt;
    return std::string();
  }
  static Draft read(const VeltoApp& app, const Draft& shown) {
    if (!app.daily_hours) return shown;
    Draft draft = hours_draft_of(app, *app.daily_hours);
    draft.plan = shown.plan;
    return draft;
  }
  static void fill(VeltoApp& app, const Draft& draft, bool) { show_hours_draft(app, *draft.hours); }
  static void empty(VeltoApp& app) { app.daily_hours.reset(); }
  static bool emptied(const VeltoApp& app, const Draft& shown) {
    return hours_draft_stored(app, *read(app, shown).hours);
  }
  static FormStands ready_for(const VeltoApp& app, const Draft&, FormAsked asked) {
    // The open dialog takes it beside what the person did there, never over it. With none open,
    // a refusal opens it again; a close does not open it over the window and its notice.
    if (app.daily_hours || asked != FormAsked::AtClose) return FormStands::Ready;
    return FormStands::NotReady;
  }
  static std::optional<TextPair> check(const VeltoApp&, const Draft&) { return std::nullopt; }
  static StoreAnswer against_store(const VeltoApp& app, const Draft& draft) {
    return hours_draft_stored(app, *draft.hours) ? StoreAnswer::SameAsStored : StoreAnswer::Unchanged;
  }
  static bool give_up_to(Draft& draft, DraftPlace place, const std::vector<const Draft*>& later) {
    // In the dialog it is what the dialog holds, and the dialog's Save carries it.
    if (place == DraftPlace::InForm) return false;
    for (const Draft* newer : later) give_up_hours_to(*draft.hours, *newer->hours);
    return draft.hours->change.empty() && !draft.hours->use_case;
  }
  static void to_backup(const Draft& draft, UnsavedDraft& out) {
    const HoursDraft& hours = *draft.hours;
    if (hours.use_case) out.fields.emplace_back("useCase", std::string(variant_name(*hours.use_case)));
    out.blocks = hours.change.saved;
    std::vector<std::string> removed;
    for (const std::string& id : hours.change.removed) {
      const auto at = std::find_if(hours.before.begin(), hours.before.end(),
                                   [&](const DailyTimeBlock& b) { return b.id == id; });
      removed.push_back(at == hours.before.end() ? id : at->title);
    }
    out.removed_blocks = std::move(removed);
  }
  static void submit(VeltoApp& app, AppContext& cx, Draft draft) { store_hours_draft(app, cx, *draft.hours); }
};

template <class F>
constexpr FormOps ops_of() {
  return {&F::fields,    &F::shown_for, &F::read,           &F::fill,          &F::empty,
          &F::emptied,   &F::ready_for, &F::check,          &F::against_store, &F::give_up_to,
          &F::to_backup, &F::submit,    F::kSaveLeavesText, F::kTakesSeveral};
}

// In `TypedForm`'s order.
constexpr std::array<FormOps, kTypedFormCount> kFormOps = {
    ops_of<QuickCaptureForm>(), ops_of<GoalForm>(),       ops_of<GoalStepForm>(),   ops_of<BoardForm>(),
    ops_of<BoardColumnForm>(),  ops_of<BoardCardForm>(),  ops_of<DailyBlockForm>(), ops_of<TaskEditorForm>(),
    ops_of<WrapUpForm>(),       ops_of<DailyHoursForm>(),
};
static_assert(static_cast<std::size_t>(TypedForm::DailyHours) + 1 == kTypedFormCount);

}  // namespace

const FormOps& form_ops(TypedForm form) { return kFormOps[static_cast<std::size_t>(form)]; }

bool is_line_form(TypedForm form) {
  return form != TypedForm::TaskEditor && form != TypedForm::WrapUp && form != TypedForm::DailyHours;
}

namespace {

// A task's fields as the person sees them: without its bookkeeping.
PlannerItem as_seen(PlannerItem item) {
  item.owner_id.reset();
  item.created_at = 0;
  item.updated_at = 0;
  item.completed_at.reset();
  item.version = 0;
  return item;
}

}  // namespace

bool seen_alike(const std::optional<StoredTask>& a, const std::optional<StoredTask>& b) {
  if (!a || !b) return !a && !b;
  if (as_seen(a->item) != as_seen(b->item) || a->steps.size() != b->steps.size()) return false;
  for (std::size_t i = 0; i < a->steps.size(); ++i) {
    if (a->steps[i].title != b->steps[i].title || a->steps[i].is_done != b->steps[i].is_done) return false;
  }
  return true;
}

bool seen_alike(const std::optional<WrapUp>& a, const std::optional<WrapUp>& b) {
  if (!a || !b) return !a && !b;
  return a->wins_note == b->wins_note && a->blockers_note == b->blockers_note &&
         a->next_focus_note == b->next_focus_note && a->mood_score == b->mood_score;
}

std::optional<StoredTask> stored_task(const VeltoApp& app, std::string_view item_id) {
  std::optional<PlannerItem> item = stored_record<PlannerItem>(app, app.stored, item_id);
  if (!item) return std::nullopt;
  StoredTask task{.item = std::move(*item), .steps = {}};
  // The listed steps as the store holds them, and those a pending save took out of the lists.
  for (const ItemSubtask& step : app.subtasks) {
    if (step.item_id != item_id) continue;
    if (auto held = stored_record<ItemSubtask>(app, app.stored, step.id); held && held->item_id == item_id)
      task.steps.push_back(std::move(*held));
  }
  for (const auto& [id, held] : app.stored.of<ItemSubtask>()) {
    if (held && held->item_id == item_id && !listed(app.subtasks, id)) task.steps.push_back(*held);
  }
  std::stable_sort(task.steps.begin(), task.steps.end(),
                   [](const ItemSubtask& a, const ItemSubtask& b) { return shown_before(a, b); });
  return task;
}

DraftBase<StoredTask> task_base(const VeltoApp& app, std::string_view item_id) {
  DraftBase<StoredTask> base{.stored = stored_task(app, item_id), .pending = {}};
  for (const auto& change : app.pending_changes) {
    bool shows = pending_shows<PlannerItem>(app, *change, item_id);
    for (const ShownKey& key : change->keys) {
      if (shows || *key.list != typeid(ItemSubtask)) continue;
      const std::optional<ItemSubtask> step = listed(app.subtasks, key.id);
      const std::optional<ItemSubtask> held = stored_record<ItemSubtask>(app, app.stored, key.id);
      shows = (step && step->item_id == item_id) || (held && held->item_id == item_id);
    }
    if (shows) base.pending.push_back(change->id);
  }
  return base;
}

std::optional<WrapUp> stored_review(const VeltoApp& app, const std::string& week_start) {
  return stored_record<WrapUp>(app, app.stored, weekly_wrap_up_id(week_start));
}

DraftBase<WrapUp> review_base(const VeltoApp& app, const std::string& week_start) {
  DraftBase<WrapUp> base{.stored = stored_review(app, week_start), .pending = {}};
  const std::string id = weekly_wrap_up_id(week_start);
  for (const auto& change : app.pending_changes) {
    if (pending_shows<WrapUp>(app, *change, id)) base.pending.push_back(change->id);
  }
  return base;
}

std::optional<TextPair> editor_check(const EditorTexts& typed) {
  if (trim_white_space(typed.title).empty()) return kDraftNeedsTitle;
  // Typed digits may be Persian; the date must name a real day (empty keeps the item's).
  const std::string date(trim_white_space(digits_to_ascii(typed.date)));
  if (!date.empty() && !is_valid_ymd(date)) return kEditorDateInvalid;
  return std::nullopt;
}

}  // namespace velto::ui
