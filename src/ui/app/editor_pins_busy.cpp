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
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::ui {

namespace {

std::string trimmed_text_of(const Entity<TextInput>& input) {
  return std::string(trim_white_space(text_input_text(input.read())));
}

int32_t clamp_to_i32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void save_item_editor(VeltoApp& app, AppContext& cx) {
  const std::string title = trimmed_text_of(app.item_title_input);
  if (title.empty() || !app.item_editor) return;
  follow_today(app, cx.app().clock());
  const std::string notes = trimmed_text_of(app.item_notes_input);
  const std::string pending_step = trimmed_text_of(app.subtask_input);
  // Typed digits may be Persian; the date must name a real day (empty keeps the item's).
  const std::string date =
      std::string(trim_white_space(digits_to_ascii(text_input_text(app.item_date_input.read()))));
  const std::string time = text_input_text(app.item_time_input.read());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool signed_in = is_signed_in(app);
  ItemEditor& editor = *app.item_editor;

  if (!date.empty() && !is_valid_ymd(date)) {
    editor.message = std::string(kEditorDateInvalid.pick(is_persian(app)));
    cx.notify();
    return;
  }

  // The editor stays as it is until everything is stored, so a refused save loses nothing.
  PlannerItem item = editor.item;
  item.title = title;
  item.notes = notes.empty() ? std::nullopt : std::optional<std::string>(notes);
  if (!date.empty()) item.scheduled_date = date;
  item.start_minute = editor.has_start_time
                          ? std::optional<int32_t>(parse_hhmm(time, kEditorDefaultStartMinute))
                          : std::nullopt;
  item.updated_at = now;

  std::vector<ItemSubtask> steps = editor.subtasks;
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
  std::vector<std::string> removed;
  for (const ItemSubtask& stored : app.subtasks) {
    if (stored.item_id != item.id) continue;
    const bool kept =
        std::any_of(steps.begin(), steps.end(), [&](const ItemSubtask& s) { return s.id == stored.id; });
    if (!kept) removed.push_back(stored.id);
  }

  // The item, its removed steps and its kept steps are one change.
  const Status stored = app.store.transaction([&]() -> Status {
    if (auto saved = save_planner_item(app.store, item.id, item, item.version, signed_in); !saved)
      return saved;
    for (const std::string& step_id : removed) {
      JsonValue marker = deletion_marker(step_id);
      marker["itemId"] = item.id;
      if (auto deleted =
              delete_entity(app.store, kItemSubtasksEntity, step_id, marker, signed_in, std::nullopt);
          !deleted)
        return deleted;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
      ItemSubtask& step = steps[i];
      step.sort_order = static_cast<int64_t>(i);
      step.updated_at = now;
      if (auto saved = save_item_subtask(app.store, step.id, step, step.version, signed_in); !saved)
        return saved;
    }
    return {};
  });
  if (!stored) {
    editor.message = std::string(kCouldNotSaveNotice.pick(is_persian(app)));
    reload_snapshot(app, cx);
    cx.notify();
    return;
  }
  app.item_editor.reset();
  reload_snapshot(app, cx);
  if (signed_in) start_sync(app, cx, false);
  cx.notify();
}

void toggle_item_pinned(VeltoApp& app, AppContext& cx, std::string_view item_id) {
  const auto found =
      std::find_if(app.items.begin(), app.items.end(), [&](const PlannerItem& i) { return i.id == item_id; });
  if (found == app.items.end()) return;
  follow_today(app, cx.app().clock());
  const bool signed_in = is_signed_in(app);
  PlannerItem item = *found;
  item.is_pinned = !item.is_pinned;
  item.updated_at = cx.app().clock().now_unix_ms();
  const Status stored = save_planner_item(app.store, item.id, item, item.version, signed_in);
  reload_snapshot(app, cx);
  if (stored && signed_in) start_sync(app, cx, false);
  cx.notify();
}

void cycle_busy_day(VeltoApp& app, AppContext& cx, std::string_view date) {
  follow_today(app, cx.app().clock());
  const bool signed_in = is_signed_in(app);
  // Where several records share the date, the later one is the one every view shows.
  std::optional<BusyDay> current;
  for (const BusyDay& day : app.busy_days) {
    if (day.date == date) current = day;
  }
  const BusyDay next = velto::cycle_busy_day(current, date, app.prefs);
  const Status stored = save_busy_day(app.store, next.id, next, 1, signed_in);
  reload_snapshot(app, cx);
  if (stored && signed_in) start_sync(app, cx, false);
  cx.notify();
}

void save_weekly_wrapup(VeltoApp& app, AppContext& cx) {
  follow_today(app, cx.app().clock());
  const auto [first, last] = wrapup_week_range(app);
  int64_t planned = 0;
  int64_t completed = 0;
  int64_t total = 0;
  int64_t done = 0;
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
  const auto note = [](const Entity<TextInput>& input) -> std::optional<std::string> {
    std::string text = trimmed_text_of(input);
    if (text.empty()) return std::nullopt;
    return text;
  };

  WrapUp review;
  review.id = weekly_wrap_up_id(first);
  review.period_type = WrapUpPeriod::Week;
  review.period_start_date = first;
  review.period_end_date = last;
  review.planned_minutes = clamp_to_i32(planned);
  review.completed_minutes = clamp_to_i32(completed);
  review.tasks_total = clamp_to_i32(total);
  review.tasks_done = clamp_to_i32(done);
  review.wins_note = note(app.wins_input);
  review.blockers_note = note(app.blockers_input);
  review.next_focus_note = note(app.next_focus_input);
  review.mood_score = app.wrapup_mood;
  review.reviewed_at = cx.app().clock().now_unix_ms();

  const bool signed_in = is_signed_in(app);
  const Status stored = save_wrap_up(app.store, review.id, review, 1, signed_in);
  reload_snapshot(app, cx);
  const bool persian = is_persian(app);
  show_notice(app, std::string(stored ? kWrapUpSavedNotice.pick(persian) : kCouldNotSaveNotice.pick(persian)),
              stored ? NoticeKind::Done : NoticeKind::Failure);
  if (stored && signed_in) start_sync(app, cx, false);
  cx.notify();
}

}  // namespace velto::ui
