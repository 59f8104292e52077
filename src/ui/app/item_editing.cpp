/*
 * Builds and keeps the task editor's working copy in app.item_editor, and turns done marks and
 * deletion into plan changes for save_plan_change. The editor's five text inputs mirror
 * editor.typed: show_editor_texts pushes the draft into them when an editor opens, and
 * take_editor_texts reads them back before it is put away, so typing survives a switch. Every open
 * or close goes through put_editor_away, which hands the draft to form_closed before the editor is
 * reset. Done toggles and deletes each pair a store write with a show applied at once and a
 * take_back used when the store refuses.
 */
#include "ui/app/item_editing.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "calendar/text_scan.hpp"
#include "core/uuid.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/draft_forms.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

namespace {

// Closes the open editor, if any, without a save: a refused draft it showed is set aside, as
// typed.
void put_editor_away(VeltoApp& app, AppContext& cx) {
  if (!app.item_editor) return;
  // The inputs are read into the draft before form_closed sees it, and the editor is reset only
  // after its item id has been used.
  take_editor_texts(app);
  form_closed(app, cx, TypedForm::TaskEditor, app.item_editor->item.id);
  app.item_editor.reset();
}

// Stores a new editor in place of any open one; the five inputs show its draft.
void show_editor(VeltoApp& app, AppContext& cx, ItemEditor editor) {
  // The old editor is put away before the new one is stored, so its text is taken from the inputs
  // before show_editor_texts overwrites them.
  put_editor_away(app, cx);
  app.item_editor = std::move(editor);
  show_editor_texts(app);
  cx.notify();
}

// Runs `change` on the open editor and redraws; nothing happens when none is open.
template <class F>
void change_editor(VeltoApp& app, AppContext& cx, F&& change) {
  if (!app.item_editor) return;
  change(*app.item_editor);
  cx.notify();
}

}  // namespace

std::string clock_time_text(int32_t minute) {
  // The cap is checked before the clamp at zero, so 2000 gives "24:00" and -5 gives "00:00".
  if (minute >= 1440) return "24:00";
  minute = std::max(minute, int32_t{0});
  char text[16];
  // Clamped values lie in 0..1439 and produce five characters, well within the 16-byte buffer.
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minute / 60), static_cast<int>(minute % 60));
  return text;
}

std::string editor_time_text(std::optional<int32_t> start_minute) {
  return clock_time_text(start_minute.value_or(kEditorDefaultStartMinute));
}

void open_new_item_editor(VeltoApp& app, AppContext& cx, std::string_view date,
                          std::optional<int32_t> start_minute, std::optional<int32_t> duration_minutes) {
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();

  ItemEditor editor;
  PlannerItem& item = editor.item;
  item.id = new_uuid_v7_at(now);
  // owner_id is whatever plan_owner gives, so it stays empty when the plan has no owner.
  item.owner_id = plan_owner(app);
  item.kind = ItemKind::Task;
  item.status = ItemStatus::Todo;
  item.scheduled_date = std::string(date);
  item.start_minute = start_minute;
  // A given duration wins over the preference default, including zero.
  item.duration_minutes = duration_minutes.value_or(app.prefs.default_task_duration_minutes);
  item.priority = 0;
  item.is_pinned = false;
  item.sort_order = now;
  item.created_at = now;
  item.updated_at = now;
  item.version = 1;
  // is_new is set to true only here, and open_item_editor sets it to false; editor.plan records
  // the plan shown when the editor opened.
  editor.is_new = true;
  editor.plan = app.plan;
  editor.has_start_time = start_minute.has_value();
  editor.typed.date = std::string(date);
  // The time text falls back to 16:00 even when has_start_time is false, so switching the clock on
  // shows that time.
  editor.typed.time = editor_time_text(start_minute);
  show_editor(app, cx, std::move(editor));
}

void open_item_editor(VeltoApp& app, AppContext& cx, const PlannerItem& item) {
  follow_today(app, cx.app().clock());
  // The editor it replaces gives back the refused draft it showed before this one is looked for.
  put_editor_away(app, cx);
  // A refused draft of this item comes back in its editor, before what the lists hold.
  if (editor_draft_for(app, cx, item.id)) return;
  if (std::optional<Draft> waiting = waiting_draft_of(app, TypedForm::TaskEditor, item.id)) {
    // The newest the person typed for the item, which the lists do not show.
    ItemEditor editor = std::move(*waiting->editor);
    // The waiting draft keeps what was typed, but its base is replaced by the store's current task
    // and its old message is cleared.
    editor.base = task_base(app, item.id);
    editor.message.reset();
    show_editor(app, cx, std::move(editor));
    return;
  }
  ItemEditor editor;
  editor.item = item;
  // Judged against what the store holds of the task, never against a save still pending.
  editor.base = task_base(app, item.id);
  // Only this item's steps are copied, in the order app.subtasks holds them; editor changes touch
  // these copies, not the shown list.
  for (const ItemSubtask& step : app.subtasks) {
    if (step.item_id == item.id) editor.subtasks.push_back(step);
  }
  editor.is_new = false;
  editor.plan = app.plan;
  editor.has_start_time = item.start_minute.has_value();
  // Notes start open only when they hold something besides white space.
  editor.show_notes = item.notes && !trim_white_space(*item.notes).empty();
  editor.typed.title = item.title;
  editor.typed.notes = item.notes.value_or("");
  // An undated item opens with today's date in the date input.
  editor.typed.date = item.scheduled_date.value_or(app.today);
  editor.typed.time = editor_time_text(item.start_minute);
  show_editor(app, cx, std::move(editor));
}

void show_editor_texts(VeltoApp& app) {
  if (!app.item_editor) return;
  const EditorTexts& typed = app.item_editor->typed;
  set_input(app.item_title_input, typed.title);
  set_input(app.item_notes_input, typed.notes);
  set_input(app.subtask_input, typed.pending_step);
  set_input(app.item_date_input, typed.date);
  set_input(app.item_time_input, typed.time);
}

EditorTexts editor_inputs(const VeltoApp& app) {
  EditorTexts typed;
  typed.title = input_text(app.item_title_input);
  typed.notes = input_text(app.item_notes_input);
  typed.pending_step = input_text(app.subtask_input);
  typed.date = input_text(app.item_date_input);
  typed.time = input_text(app.item_time_input);
  return typed;
}

void take_editor_texts(VeltoApp& app) {
  if (app.item_editor) app.item_editor->typed = editor_inputs(app);
}

void close_item_editor(VeltoApp& app, AppContext& cx) {
  // Nothing happens and nothing is redrawn without an editor; otherwise the draft is set aside
  // before editor_closed runs.
  if (!app.item_editor) return;
  put_editor_away(app, cx);
  editor_closed(app, cx);
  cx.notify();
}

void add_editor_subtask(VeltoApp& app, AppContext& cx) {
  // The text comes straight from the input rather than the editor's typed copy, and it is trimmed,
  // so "  buy milk " becomes "buy milk".
  const std::string typed = text_input_text(app.subtask_input.read());
  const std::string_view title = trim_white_space(typed);
  if (title.empty()) return;
  if (app.item_editor) {
    const int64_t now = cx.app().clock().now_unix_ms();
    ItemEditor& editor = *app.item_editor;
    ItemSubtask step;
    step.id = new_uuid_v7_at(now);
    step.item_id = editor.item.id;
    step.title = std::string(title);
    step.is_done = false;
    // The sort order is the step's index when it is added: with three steps already listed, the
    // new one gets 3.
    step.sort_order = static_cast<int64_t>(editor.subtasks.size());
    step.updated_at = now;
    step.version = 1;
    editor.subtasks.push_back(std::move(step));
  }
  // The input is cleared even without an open editor; a blank entry has already returned, leaving
  // the input as typed.
  app.subtask_input.update([](TextInput& t, TextInputContext& icx) { text_input_clear(t, icx); });
  cx.notify();
}

void toggle_editor_date(VeltoApp& app, AppContext& cx) {
  change_editor(app, cx, [](ItemEditor& e) { e.show_date = !e.show_date; });
}
void toggle_editor_clock(VeltoApp& app, AppContext& cx) {
  change_editor(app, cx, [](ItemEditor& e) { e.has_start_time = !e.has_start_time; });
}
void toggle_editor_notes(VeltoApp& app, AppContext& cx) {
  change_editor(app, cx, [](ItemEditor& e) { e.show_notes = !e.show_notes; });
}
void toggle_editor_pin(VeltoApp& app, AppContext& cx) {
  change_editor(app, cx, [](ItemEditor& e) { e.item.is_pinned = !e.item.is_pinned; });
}
void set_editor_duration(VeltoApp& app, AppContext& cx, int32_t minutes) {
  change_editor(app, cx, [minutes](ItemEditor& e) { e.item.duration_minutes = minutes; });
}
void set_editor_kind(VeltoApp& app, AppContext& cx, ItemKind kind) {
  change_editor(app, cx, [kind](ItemEditor& e) { e.item.kind = kind; });
}

void toggle_editor_subtask(VeltoApp& app, AppContext& cx, int32_t index) {
  // Bounds are checked here because the lambda indexes without checking; -1, or an index equal to
  // the size, returns without a redraw.
  if (!app.item_editor || index < 0 || static_cast<std::size_t>(index) >= app.item_editor->subtasks.size())
    return;
  change_editor(app, cx, [index](ItemEditor& e) {
    auto& step = e.subtasks[static_cast<std::size_t>(index)];
    step.is_done = !step.is_done;
  });
}

void remove_editor_subtask(VeltoApp& app, AppContext& cx, int32_t index) {
  if (!app.item_editor || index < 0 || static_cast<std::size_t>(index) >= app.item_editor->subtasks.size())
    return;
  change_editor(app, cx, [index](ItemEditor& e) { e.subtasks.erase(e.subtasks.begin() + index); });
}

void toggle_item_done(VeltoApp& app, AppContext& cx, std::string_view item_id) {
  const auto found =
      std::find_if(app.items.begin(), app.items.end(), [&](const PlannerItem& i) { return i.id == item_id; });
  if (found == app.items.end()) return;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = plan_owner(app).has_value();

  PlannerItem item = *found;
  item.status = item.status == ItemStatus::Done ? ItemStatus::Todo : ItemStatus::Done;
  const bool now_done = item.status == ItemStatus::Done;
  // completed_at holds the toggle time only while the item is done, and it is cleared on the way
  // back.
  item.completed_at = now_done ? std::optional<int64_t>(now) : std::nullopt;
  item.updated_at = now;
  // This is captured before save_plan_change, because the flag may be raised below once
  // save_plan_change returns.
  const bool celebrated_before = app.celebrate_today;
  save_plan_change(
      app, cx,
      {.write =
           [item, queued](const LocalStore& store) {
             // The item is saved with the version it was listed with.
             return save_planner_item(store, item.id, item, item.version, queued);
           },
       .show = [item](VeltoApp& a) { put_shown(a.items, item); },
       .take_back = [before = *found](VeltoApp& a) { put_shown(a.items, before); },
       .queued = queued,
       // A celebration this tick raised goes with it, unless the day is done anyway.
       .answered =
           [celebrated_before](VeltoApp& a, AppContext&, bool stored) {
             if (!stored && !celebrated_before && a.celebrate_today && !todays_items_all_done(a)) {
               a.celebrate_today = false;
             }
           }});

  // save_plan_change has already run show, so app.items holds the done copy and
  // todays_items_all_done counts this item as done.
  if (now_done && item.scheduled_date == app.today && todays_items_all_done(app)) app.celebrate_today = true;
  cx.notify();
}

bool todays_items_all_done(const VeltoApp& app) {
  for (const PlannerItem& item : app.items) {
    // Other days' items and cancelled ones are skipped, so a day with no such items counts as all
    // done.
    if (item.scheduled_date != app.today || item.status == ItemStatus::Cancelled) continue;
    if (item.status != ItemStatus::Done) return false;
  }
  return true;
}

void toggle_subtask_done(VeltoApp& app, AppContext& cx, std::string_view subtask_id) {
  // This works on app.subtasks, the stored steps, not on an open editor's copies; an unknown id
  // returns before follow_today.
  const auto found = std::find_if(app.subtasks.begin(), app.subtasks.end(),
                                  [&](const ItemSubtask& s) { return s.id == subtask_id; });
  if (found == app.subtasks.end()) return;
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  const ItemSubtask before = *found;
  ItemSubtask step = before;
  step.is_done = !step.is_done;
  step.updated_at = cx.app().clock().now_unix_ms();
  save_plan_change(app, cx,
                   {.write =
                        [step, queued](const LocalStore& store) {
                          return save_item_subtask(store, step.id, step, step.version, queued);
                        },
                    .show = [step](VeltoApp& a) { put_shown(a.subtasks, step); },
                    .take_back = [before](VeltoApp& a) { put_shown(a.subtasks, before); },
                    .queued = queued});
}

void delete_item(VeltoApp& app, AppContext& cx) {
  if (!app.item_editor) return;
  // The editor is copied before put_editor_away resets it, because its item id is needed
  // afterwards.
  const ItemEditor editor = *app.item_editor;
  // A refused draft it showed stays set aside until the store took the deletion (then it is
  // quoted) or refused it.
  put_editor_away(app, cx);
  editor_closed(app, cx);
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  const std::string item_id = editor.item.id;

  // This stays empty when the id is not in app.items, and take_back then puts back only the steps.
  const std::optional<PlannerItem> item = [&]() -> std::optional<PlannerItem> {
    const auto found = std::find_if(app.items.begin(), app.items.end(),
                                    [&](const PlannerItem& i) { return i.id == item_id; });
    if (found == app.items.end()) return std::nullopt;
    return *found;
  }();
  // Every listed step of the item is collected once, so write, show and take_back all act on the
  // same set.
  std::vector<ItemSubtask> steps;
  for (const ItemSubtask& step : app.subtasks) {
    if (step.item_id == item_id) steps.push_back(step);
  }
  // The item goes with its steps or not at all; its deletion is queued first.
  auto write = [item_id, steps, queued](const LocalStore& store) -> Status {
    if (auto deleted = delete_entity(store, kPlannerItemsEntity, item_id, deletion_marker(item_id), queued,
                                     std::nullopt);
        !deleted)
      return deleted;
    for (const ItemSubtask& step : steps) {
      JsonValue marker = deletion_marker(step.id);
      // Each step's marker adds the item id under "itemId" to what deletion_marker builds.
      marker["itemId"] = item_id;
      if (auto deleted = delete_entity(store, kItemSubtasksEntity, step.id, marker, queued, std::nullopt);
          !deleted)
        return deleted;
    }
    return {};
  };
  auto show = [item_id, steps](VeltoApp& a) {
    erase_shown(a.items, item_id);
    for (const ItemSubtask& step : steps) erase_shown(a.subtasks, step.id);
  };
  // The item and its steps go back by value as they were listed before the deletion was shown.
  auto take_back = [item, steps](VeltoApp& a) {
    if (item) put_shown(a.items, *item);
    for (const ItemSubtask& step : steps) put_shown(a.subtasks, step);
  };
  save_plan_change(app, cx, {.write = write, .show = show, .take_back = take_back, .queued = queued});
}

}  // namespace velto::ui
