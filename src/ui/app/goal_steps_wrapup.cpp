/*
 * Turns goal-step and weekly wrap-up actions into plan changes for save_plan_change. Each change
 * bundles a write run against the store, a show that puts the new records into the window's lists
 * at once, and a take_back that restores the copies taken before. The week functions get their
 * dates from build_week_days with the preferences. The wrap-up form is filled from a waiting
 * draft, a stored week review or defaults, and its base always comes from review_base.
 * follow_today runs before each stored change so that app.today is current when dates are compared
 * or stamped.
 */
#include "ui/app/goal_steps_wrapup.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/week_strip.hpp"
#include "core/uuid.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/draft_forms.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

namespace {

// The mood the form shows for a week with no stored review, or whose review has no mood score.
constexpr int32_t kMoodWithoutReview = 4;

// Only the first "{}" is replaced, so "{} moved" with 3 gives "3 moved"; a pattern without "{}"
// comes back unchanged.
std::string with_count(std::string_view pattern, int64_t count) {
  std::string out(pattern);
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, std::to_string(count));
  return out;
}

// Puts each of `records` in place of the shown item with its id, in one pass over the list.
// Their display keys are those of the items they replace, so the order stays.
void restate_items(std::vector<PlannerItem>& items, const std::vector<PlannerItem>& records) {
  // The keys view the ids stored inside `records`, so the map holds only while `records` is
  // untouched; with duplicate ids, emplace keeps the first record.
  std::unordered_map<std::string_view, const PlannerItem*> by_id;
  by_id.reserve(records.size());
  for (const PlannerItem& record : records) {
    by_id.emplace(record.id, &record);
    note_shown(items, record.id);
  }
  // Items whose id is not among the records stay as they are, and records with no matching item
  // add nothing to the list.
  for (PlannerItem& item : items) {
    if (const auto found = by_id.find(item.id); found != by_id.end()) item = *found->second;
  }
}

}  // namespace

// The flipped copy is written with version 1, and the stored change starts a sync only when
// plan_owner gives an owner.
void toggle_goal_step_done(VeltoApp& app, AppContext& cx, std::string_view step_id) {
  const auto found = std::find_if(app.goal_steps.begin(), app.goal_steps.end(),
                                  [&](const GoalStep& s) { return s.id == step_id; });
  if (found == app.goal_steps.end()) return;
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  // `before` is what take_back puts back if the store refuses; `step` is the flipped copy that
  // both write and show capture by value.
  const GoalStep before = *found;
  GoalStep step = before;
  step.is_done = !step.is_done;
  save_plan_change(
      app, cx,
      {.write = [step,
                 queued](const LocalStore& store) { return save_goal_step(store, step.id, step, 1, queued); },
       .show = [step](VeltoApp& a) { put_shown(a.goal_steps, step); },
       .take_back = [before](VeltoApp& a) { put_shown(a.goal_steps, before); },
       .queued = queued});
}

void schedule_goal_step_today(VeltoApp& app, AppContext& cx, std::string_view goal_id,
                              std::string_view step_id) {
  const auto goal =
      std::find_if(app.goals.begin(), app.goals.end(), [&](const Goal& g) { return g.id == goal_id; });
  const auto found = std::find_if(app.goal_steps.begin(), app.goal_steps.end(),
                                  [&](const GoalStep& s) { return s.id == step_id; });
  // Both the goal and the step must be loaded; if either id is unknown, nothing is made or linked.
  if (goal == app.goals.end() || found == app.goal_steps.end()) return;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const std::optional<std::string> owner = plan_owner(app);
  const bool queued = owner.has_value();
  const bool persian = is_persian(app);

  PlannerItem item;
  // One millisecond stamp gives the id, the sort order and the created and updated times, so they
  // all agree.
  item.id = new_uuid_v7_at(now);
  item.owner_id = owner;
  item.title = found->title;
  // The notes read as the localized prefix, a colon and a space, then the goal's title.
  item.notes = std::string(kGoalNotePrefix.pick(persian)) + ": " + goal->title;
  item.kind = ItemKind::Task;
  item.status = ItemStatus::Todo;
  item.scheduled_date = app.today;
  item.duration_minutes = app.prefs.default_task_duration_minutes;
  item.priority = 1;
  item.is_pinned = false;
  item.goal_id = goal->id;
  item.sort_order = now;
  item.created_at = now;
  item.updated_at = now;
  item.version = 1;

  const GoalStep before = *found;
  GoalStep step = before;
  step.linked_item_id = item.id;

  // The item and the step's link to it are one change; the message waits for the store.
  auto write = [item, step, queued](const LocalStore& store) -> Status {
    // A failed item save returns before the step is written, so the transaction that
    // save_plan_change wraps around the write stores neither.
    if (auto saved = save_planner_item(store, item.id, item, 1, queued); !saved) return saved;
    return save_goal_step(store, step.id, step, 1, queued);
  };
  auto show = [item, step](VeltoApp& a) {
    put_shown(a.items, item);
    put_shown(a.goal_steps, step);
  };
  // Only the new item's id is needed to erase it again, and the step goes back to its state before
  // the link.
  auto take_back = [id = item.id, before](VeltoApp& a) {
    erase_shown(a.items, id);
    put_shown(a.goal_steps, before);
  };
  // Only a stored change raises the scheduled notice; a refusal adds nothing here.
  auto answered = [](VeltoApp& a, AppContext&, bool stored) {
    if (stored) show_notice(a, std::string(kGoalStepScheduledNotice.pick(is_persian(a))), NoticeKind::Done);
  };
  save_plan_change(
      app, cx,
      {.write = write, .show = show, .take_back = take_back, .queued = queued, .answered = answered});
}

std::pair<std::string, std::string> wrapup_week_range(const VeltoApp& app) {
  // The week is the one containing wrapup_anchor, and its first and last entries give the range.
  const auto days = build_week_days(app.wrapup_anchor, app.prefs.week_start_day, app.prefs.calendar_system,
                                    app.prefs.locale, app.prefs.numeral_system, app.today);
  if (days.empty()) return {app.today, app.today};
  return {days.front().date, days.back().date};
}

std::string wrapup_week_end(const VeltoApp& app, const std::string& week_start) {
  // The same construction as wrapup_week_range, but anchored on `week_start`; if no days come
  // back, `week_start` itself serves as the end.
  const auto days = build_week_days(week_start, app.prefs.week_start_day, app.prefs.calendar_system,
                                    app.prefs.locale, app.prefs.numeral_system, app.today);
  return days.empty() ? week_start : days.back().date;
}

void show_wrapup_form(VeltoApp& app, const WrapUpDraft& draft) {
  // The three notes, the mood and the base are all overwritten, but the draft's week_start is not
  // copied: callers set wrapup_form_week themselves.
  set_input(app.wins_input, draft.wins);
  set_input(app.blockers_input, draft.blockers);
  set_input(app.next_focus_input, draft.next_focus);
  app.wrapup_mood = draft.mood;
  app.wrapup_form_base = draft.base;
}

void show_stored_wrapup(VeltoApp& app, const std::string& week_start) {
  // The week is set first, so the form stands for `week_start` in both the draft branch and the
  // review branch.
  app.wrapup_form_week = week_start;
  if (std::optional<Draft> waiting = waiting_draft_of(app, TypedForm::WrapUp, week_start)) {
    // The newest notes the person left for the week, which the lists do not show.
    WrapUpDraft draft = std::move(*waiting->wrapup);
    // The waiting draft's own base is dropped for the store's current review base.
    draft.base = review_base(app, week_start);
    show_wrapup_form(app, draft);
    return;
  }
  // Only a weekly review starting exactly on `week_start` counts, and the first match in the list
  // is used.
  const auto review = std::find_if(app.wrap_ups.begin(), app.wrap_ups.end(), [&](const WrapUp& w) {
    return w.period_type == WrapUpPeriod::Week && w.period_start_date == week_start;
  });
  WrapUpDraft draft;
  draft.week_start = week_start;
  draft.mood = kMoodWithoutReview;
  if (review != app.wrap_ups.end()) {
    // Absent notes become empty strings, and an absent mood falls back to kMoodWithoutReview.
    draft.wins = review->wins_note.value_or("");
    draft.blockers = review->blockers_note.value_or("");
    draft.next_focus = review->next_focus_note.value_or("");
    draft.mood = review->mood_score.value_or(kMoodWithoutReview);
  }
  // What the form is typed over is what the store holds, not a save of it still pending.
  draft.base = review_base(app, week_start);
  show_wrapup_form(app, draft);
}

void load_wrapup_draft(VeltoApp& app, AppContext& cx) {
  // Today is refreshed first because build_week_days receives app.today when the range is
  // computed.
  follow_today(app, cx.app().clock());
  const std::string first = wrapup_week_range(app).first;
  // A refused save of this week (kept, or still in the form) comes back before what the store
  // holds; the draft the form held for another week is kept for that week.
  if (wrapup_form_shows(app, cx, first)) {
    // The form keeps the text it holds; only its week is set.
    app.wrapup_form_week = first;
    cx.notify();
    return;
  }
  show_stored_wrapup(app, first);
  cx.notify();
}

void carry_over_unfinished_items(VeltoApp& app, AppContext& cx) {
  follow_today(app, cx.app().clock());
  const auto [first, last] = wrapup_week_range(app);
  // The target is the first date plus seven days, which is the next week's first day for a
  // seven-day week.
  const std::string target = add_days(first, 7);
  std::vector<PlannerItem> moving;
  for (const PlannerItem& item : app.items) {
    if (item.status != ItemStatus::Todo && item.status != ItemStatus::InProgress) continue;
    // Dates are compared as strings against the inclusive bounds; an undated item is skipped.
    if (!item.scheduled_date || *item.scheduled_date < first || *item.scheduled_date > last) continue;
    moving.push_back(item);
  }
  if (moving.empty()) return;

  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = plan_owner(app).has_value();
  // The moved copies are shared by write and show, and the originals by take_back, so the lambdas
  // copy only pointers.
  auto moved = std::make_shared<std::vector<PlannerItem>>(moving);
  for (PlannerItem& item : *moved) {
    item.scheduled_date = target;
    item.updated_at = now;
  }
  auto before = std::make_shared<const std::vector<PlannerItem>>(std::move(moving));
  const int64_t count = static_cast<int64_t>(before->size());
  // All of the week's items move, or none does.
  auto write = [moved, queued](const LocalStore& store) -> Status {
    for (const PlannerItem& item : *moved) {
      // Each item keeps its own current version, and the first failure stops the loop and is
      // returned to the enclosing transaction.
      if (auto saved = save_planner_item(store, item.id, item, item.version, queued); !saved) return saved;
    }
    return {};
  };
  // `count` is the number of items moved, and it fills the notice's "{}".
  auto answered = [count](VeltoApp& a, AppContext&, bool stored) {
    if (stored) show_notice(a, with_count(kCarriedOverNotice.pick(is_persian(a)), count), NoticeKind::Done);
  };
  save_plan_change(app, cx,
                   {.write = write,
                    .show = [moved](VeltoApp& a) { restate_items(a.items, *moved); },
                    .take_back = [before](VeltoApp& a) { restate_items(a.items, *before); },
                    .queued = queued,
                    .answered = answered});
}

}  // namespace velto::ui
