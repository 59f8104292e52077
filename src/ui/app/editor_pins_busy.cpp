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
#include "ui/app/plan_saves.hpp"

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
  const bool queued = plan_owner(app).has_value();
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

  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].sort_order = static_cast<int64_t>(i);
    steps[i].updated_at = now;
  }
  const std::optional<PlannerItem> before = [&]() -> std::optional<PlannerItem> {
    const auto found =
        std::find_if(app.items.begin(), app.items.end(), [&](const PlannerItem& i) { return i.id == item.id; });
    if (found == app.items.end()) return std::nullopt;
    return *found;
  }();
  std::vector<ItemSubtask> steps_before;
  for (const ItemSubtask& stored : app.subtasks) {
    if (stored.item_id == item.id) steps_before.push_back(stored);
  }

  // The item, its removed steps and its kept steps are one change. The editor closes and the
  // item shows at once; a refused save opens the editor again on the same draft, with the
  // reason, unless another one was opened meanwhile.
  auto write = [item, removed, steps, queued](const LocalStore& store) -> Status {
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
    for (const ItemSubtask& step : steps) erase_shown(a.subtasks, step.id);
    for (const ItemSubtask& step : steps_before) put_shown(a.subtasks, step);
    if (before) {
      put_shown(a.items, *before);
    } else {
      erase_shown(a.items, id);
    }
  };
  auto answered = [draft = editor](VeltoApp& a, AppContext&, bool stored) mutable {
    if (stored || a.item_editor) return;
    draft.message = std::string(kCouldNotSaveNotice.pick(is_persian(a)));
    a.item_editor = std::move(draft);
  };
  app.item_editor.reset();
  save_plan_change(app, cx,
                   {.write = write,
                    .show = show,
                    .take_back = take_back,
                    .queued = queued,
                    .notice_on_refusal = false,
                    .answered = answered});
}

void toggle_item_pinned(VeltoApp& app, AppContext& cx, std::string_view item_id) {
  const auto found =
      std::find_if(app.items.begin(), app.items.end(), [&](const PlannerItem& i) { return i.id == item_id; });
  if (found == app.items.end()) return;
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  const PlannerItem before = *found;
  PlannerItem item = before;
  item.is_pinned = !item.is_pinned;
  item.updated_at = cx.app().clock().now_unix_ms();
  save_plan_change(app, cx,
                   {.write = [item, queued](const LocalStore& store) {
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
  const BusyDay next = velto::cycle_busy_day(current, date, app.prefs);
  // Busy days are shown in the order they were saved: the saved one goes last.
  const std::vector<BusyDay> days_before = app.busy_days;
  save_plan_change(app, cx,
                   {.write = [next, queued](const LocalStore& store) {
                      return save_busy_day(store, next.id, next, 1, queued);
                    },
                    .show =
                        [next](VeltoApp& a) {
                          erase_shown(a.busy_days, next.id);
                          a.busy_days.push_back(next);
                        },
                    .take_back = [days_before](VeltoApp& a) { a.busy_days = days_before; },
                    .queued = queued});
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

  const bool queued = plan_owner(app).has_value();
  std::optional<WrapUp> before;
  for (const WrapUp& w : app.wrap_ups) {
    if (w.id == review.id) before = w;
  }
  // The saved message waits for the store's answer.
  save_plan_change(app, cx,
                   {.write = [review, queued](const LocalStore& store) {
                      return save_wrap_up(store, review.id, review, 1, queued);
                    },
                    .show = [review](VeltoApp& a) { put_shown(a.wrap_ups, review); },
                    .take_back =
                        [id = review.id, before](VeltoApp& a) {
                          if (before) {
                            put_shown(a.wrap_ups, *before);
                          } else {
                            erase_shown(a.wrap_ups, id);
                          }
                        },
                    .queued = queued,
                    .answered =
                        [](VeltoApp& a, AppContext&, bool stored) {
                          if (stored) show_notice(a, std::string(kWrapUpSavedNotice.pick(is_persian(a))), NoticeKind::Done);
                        }});
}

}  // namespace velto::ui
