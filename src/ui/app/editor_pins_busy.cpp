/*
 * Saves a task editor's changes, an item's pin, a day's busy state and a week's wrap-up, each as
 * one plan change given to save_plan_change. Each change has a write for the local store, a show
 * that updates the app's lists at once, and a take_back that restores them. The editor and wrap-up
 * saves also pass their typed draft, so a refused change keeps what was typed for its form. The
 * form entry points read the fields and call store_editor_draft or store_wrapup_draft, which a
 * kept draft can also reach without its form.
 */
#include "ui/app/editor_pins_busy.hpp"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/text_scan.hpp"
#include "calendar/time_blocks.hpp"
#include "core/uuid.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/draft_forms.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

namespace {

// Keeps a 64-bit total inside the record's int32 range: a sum of 3,000,000,000 is stored as
// 2,147,483,647 rather than wrapping.
int32_t clamp_to_i32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void save_item_editor(VeltoApp& app, AppContext& cx) {
  if (!app.item_editor) return;
  // The editor's typed texts are taken before the checks below, which read them.
  take_editor_texts(app);
  // A blank title does nothing here; otherwise the check a close makes of a kept draft too.
  if (trim_white_space(app.item_editor->typed.title).empty()) return;
  if (const std::optional<TextPair> why = editor_check(app.item_editor->typed)) {
    app.item_editor->message = std::string(why->pick(is_persian(app)));
    cx.notify();
    return;
  }
  // The editor is moved out and reset before storing, so editor_closed finds no editor open and
  // may open the oldest refused editor draft waiting.
  ItemEditor editor = std::move(*app.item_editor);
  app.item_editor.reset();
  store_editor_draft(app, cx, std::move(editor), true);
  editor_closed(app, cx);
}

void store_editor_draft(VeltoApp& app, AppContext& cx, ItemEditor editor, bool from_editor) {
  follow_today(app, cx.app().clock());
  const EditorTexts& typed = editor.typed;
  const std::string title(trim_white_space(typed.title));
  const std::string notes(trim_white_space(typed.notes));
  const std::string pending_step(trim_white_space(typed.pending_step));
  // Digits are turned to ASCII before trimming, so a date typed in another numeral system is
  // stored in ASCII digits.
  const std::string date = std::string(trim_white_space(digits_to_ascii(typed.date)));
  const std::string time = typed.time;
  const int64_t now = cx.app().clock().now_unix_ms();
  // A plan with an owner has its writes queued; the same flag goes to every saver below and to
  // save_plan_change.
  const bool queued = plan_owner(app).has_value();
  editor.message.reset();

  // The draft is kept until everything is stored, so a refused save loses nothing.
  PlannerItem item = editor.item;
  item.title = title;
  item.notes = notes.empty() ? std::nullopt : std::optional<std::string>(notes);
  // An empty date leaves the item's stored scheduled date as it was.
  if (!date.empty()) item.scheduled_date = date;
  item.start_minute = editor.has_start_time
                          ? std::optional<int32_t>(parse_hhmm(time, kEditorDefaultStartMinute))
                          : std::nullopt;
  item.updated_at = now;

  std::vector<ItemSubtask> steps = editor.subtasks;
  // A step still typed in the step field becomes a new last step, with a fresh id made at this
  // time and version 1.
  if (!pending_step.empty()) {
    ItemSubtask step;
    step.id = new_uuid_v7_at(now);
    step.item_id = item.id;
    step.title = pending_step;
    step.sort_order = static_cast<int64_t>(steps.size());
    step.updated_at = now;
    step.version = 1;
    steps.push_back(std::move(step));
  }
  // Steps stored for this item that the editor no longer lists are deleted in the same change.
  std::vector<std::string> removed;
  for (const ItemSubtask& stored : app.subtasks) {
    if (stored.item_id != item.id) continue;
    const bool kept =
        std::any_of(steps.begin(), steps.end(), [&](const ItemSubtask& s) { return s.id == stored.id; });
    if (!kept) removed.push_back(stored.id);
  }

  // Sort orders are renumbered from 0 in list order, so gaps close: steps ordered 0, 2, 5 become
  // 0, 1, 2.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].sort_order = static_cast<int64_t>(i);
    steps[i].updated_at = now;
  }
  // The item as shown now; none for a new item, in which case take_back erases it instead of
  // restoring it.
  const std::optional<PlannerItem> before = [&]() -> std::optional<PlannerItem> {
    const auto found = std::find_if(app.items.begin(), app.items.end(),
                                    [&](const PlannerItem& i) { return i.id == item.id; });
    if (found == app.items.end()) return std::nullopt;
    return *found;
  }();
  std::vector<ItemSubtask> steps_before;
  for (const ItemSubtask& stored : app.subtasks) {
    if (stored.item_id == item.id) steps_before.push_back(stored);
  }

  // The item, its removed steps and its kept steps are one change. The item shows at once; a
  // refused save keeps the draft for this item's editor (see drafts.hpp).
  auto write = [item, removed, steps, queued](const LocalStore& store) -> Status {
    // The first failing write ends the change with its status: the item first, then each removed
    // step's deletion marker carrying its itemId, then every kept step.
    if (auto saved = save_planner_item(store, item.id, item, item.version, queued); !saved) return saved;
    for (const std::string& step_id : removed) {
      JsonValue marker = deletion_marker(step_id);
      marker["itemId"] = item.id;
      if (auto deleted = delete_entity(store, kItemSubtasksEntity, step_id, marker, queued, std::nullopt);
          !deleted)
        return deleted;
    }
    for (const ItemSubtask& step : steps) {
      if (auto saved = save_item_subtask(store, step.id, step, step.version, queued); !saved) return saved;
    }
    return {};
  };
  auto show = [item, removed, steps](VeltoApp& a) {
    put_shown(a.items, item);
    for (const std::string& id : removed) erase_shown(a.subtasks, id);
    for (const ItemSubtask& step : steps) put_shown(a.subtasks, step);
  };
  auto take_back = [id = item.id, before, steps, steps_before](VeltoApp& a) {
    // Every step the change showed is erased, then the steps shown before are put back, so removed
    // steps return and added ones go.
    for (const ItemSubtask& step : steps) erase_shown(a.subtasks, step.id);
    for (const ItemSubtask& step : steps_before) put_shown(a.subtasks, step);
    if (before) {
      put_shown(a.items, *before);
    } else {
      erase_shown(a.items, id);
    }
  };
  // The draft is keyed by the item's id and the plan the editor was opened in.
  Draft typed_draft{.form = TypedForm::TaskEditor, .record = item.id, .plan = editor.plan};
  typed_draft.editor = std::move(editor);
  // The editor's own message tells of a refusal; a draft that has to wait says so in the notice.
  save_plan_change(app, cx,
                   {.write = write,
                    .show = show,
                    .take_back = take_back,
                    .typed = std::move(typed_draft),
                    .from_fields = from_editor,
                    .queued = queued,
                    .notice_on_refusal = false});
}

void toggle_item_pinned(VeltoApp& app, AppContext& cx, std::string_view item_id) {
  const auto found =
      std::find_if(app.items.begin(), app.items.end(), [&](const PlannerItem& i) { return i.id == item_id; });
  // An item no longer listed is ignored.
  if (found == app.items.end()) return;
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  const PlannerItem before = *found;
  PlannerItem item = before;
  item.is_pinned = !item.is_pinned;
  item.updated_at = cx.app().clock().now_unix_ms();
  save_plan_change(app, cx,
                   {.write =
                        [item, queued](const LocalStore& store) {
                          return save_planner_item(store, item.id, item, item.version, queued);
                        },
                    .show = [item](VeltoApp& a) { put_shown(a.items, item); },
                    .take_back = [before](VeltoApp& a) { put_shown(a.items, before); },
                    .queued = queued});
}

void cycle_busy_day(VeltoApp& app, AppContext& cx, std::string_view date) {
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  // Where several records share the date, the later one is the one every view shows.
  std::optional<BusyDay> current;
  for (const BusyDay& day : app.busy_days) {
    if (day.date == date) current = day;
  }
  // With no record for the date, current is empty and the next state is worked out from none.
  const BusyDay next = velto::cycle_busy_day(current, date, app.prefs);
  // Busy days are shown in the order they were saved: the saved one goes last.
  const std::vector<BusyDay> days_before = app.busy_days;
  save_plan_change(
      app, cx,
      {.write = [next,
                 queued](const LocalStore& store) { return save_busy_day(store, next.id, next, 1, queued); },
       .show =
           [next](VeltoApp& a) {
             // Erasing the id first leaves one entry for it, placed last as the saved order needs.
             erase_shown(a.busy_days, next.id);
             a.busy_days.push_back(next);
           },
       .take_back = [days_before](VeltoApp& a) { a.busy_days = days_before; },
       .queued = queued});
}

void save_weekly_wrapup(VeltoApp& app, AppContext& cx) {
  follow_today(app, cx.app().clock());
  WrapUpDraft draft;
  draft.week_start = wrapup_week_range(app).first;
  draft.wins = input_text(app.wins_input);
  draft.blockers = input_text(app.blockers_input);
  draft.next_focus = input_text(app.next_focus_input);
  draft.mood = app.wrapup_mood;
  draft.plan = app.plan;
  // The form's own base is used only while the form shows this week; any other week's base comes
  // from review_base.
  draft.base =
      draft.week_start == app.wrapup_form_week ? app.wrapup_form_base : review_base(app, draft.week_start);
  store_wrapup_draft(app, cx, std::move(draft), true);
}

void store_wrapup_draft(VeltoApp& app, AppContext& cx, WrapUpDraft draft, bool from_form) {
  follow_today(app, cx.app().clock());
  const std::string first = draft.week_start;
  const std::string last = wrapup_week_end(app, first);
  int64_t planned = 0;
  int64_t completed = 0;
  int64_t total = 0;
  int64_t done = 0;
  // Counts the week's items from first to last day inclusive, dates compared as strings, skipping
  // cancelled and undated ones: items of 30, 45 and 60 minutes with the 45 done give planned 135,
  // completed 45, total 3, done 1.
  for (const PlannerItem& item : app.items) {
    if (item.status == ItemStatus::Cancelled || !item.scheduled_date) continue;
    if (*item.scheduled_date < first || *item.scheduled_date > last) continue;
    planned += item.duration_minutes;
    ++total;
    if (item.status == ItemStatus::Done) {
      completed += item.duration_minutes;
      ++done;
    }
  }
  // Each note is trimmed; one left empty is stored as none.
  const auto note = [](const std::string& typed) -> std::optional<std::string> {
    std::string text(trim_white_space(typed));
    if (text.empty()) return std::nullopt;
    return text;
  };

  WrapUp review;
  // The id comes from the week's first day, so saving the same week again writes the same record.
  review.id = weekly_wrap_up_id(first);
  review.period_type = WrapUpPeriod::Week;
  review.period_start_date = first;
  review.period_end_date = last;
  review.planned_minutes = clamp_to_i32(planned);
  review.completed_minutes = clamp_to_i32(completed);
  review.tasks_total = clamp_to_i32(total);
  review.tasks_done = clamp_to_i32(done);
  review.wins_note = note(draft.wins);
  review.blockers_note = note(draft.blockers);
  review.next_focus_note = note(draft.next_focus);
  review.mood_score = draft.mood;
  review.reviewed_at = cx.app().clock().now_unix_ms();

  const bool queued = plan_owner(app).has_value();
  std::optional<WrapUp> before;
  // The last wrap-up with this id is the one take_back restores; none means take_back erases the
  // shown one.
  for (const WrapUp& w : app.wrap_ups) {
    if (w.id == review.id) before = w;
  }
  Draft typed{.form = TypedForm::WrapUp, .record = first, .plan = draft.plan};
  typed.wrapup = std::move(draft);
  // The saved message waits for the store's answer; a refusal keeps the draft for the wrap-up
  // of its week.
  save_plan_change(
      app, cx,
      {.write = [review, queued](
                    const LocalStore& store) { return save_wrap_up(store, review.id, review, 1, queued); },
       .show = [review](VeltoApp& a) { put_shown(a.wrap_ups, review); },
       .take_back =
           [id = review.id, before](VeltoApp& a) {
             if (before) {
               put_shown(a.wrap_ups, *before);
             } else {
               erase_shown(a.wrap_ups, id);
             }
           },
       .typed = std::move(typed),
       .from_fields = from_form,
       .queued = queued,
       .answered =
           [](VeltoApp& a, AppContext&, bool stored) {
             // The saved notice shows only once the store took the change; a refusal is told
             // through the draft.
             if (stored)
               show_notice(a, std::string(kWrapUpSavedNotice.pick(is_persian(a))), NoticeKind::Done);
           }});
  // The form holds its week typed over this save now: once stored, what it stored is its base.
  if (from_form && app.wrapup_form_week == first) app.wrapup_form_base.pending.push_back(app.last_change_id);
}

}  // namespace velto::ui
