// Goal steps and the weekly wrap-up: done marks, scheduling a step into today, the wrap-up
// form and carrying unfinished items over.

#include "ui/app/goal_steps_wrapup.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/plan_ops_fixture.hpp"

namespace velto::test {
namespace {

// Each helper runs its ui call through with_app and then calls settle(), so a test reads app()
// only after that call's follow-up work has run.
class GoalSteps : public PlanOpsFixture {
 protected:
  // A goal with two steps, stored before the window is built.
  void store_goal() {
    // The goal is saved straight to the store, so it has to be called before build_guest or
    // build_signed_in for the window to load it.
    Goal goal;
    goal.id = "goal-1";
    goal.title = "Learn Spanish";
    ASSERT_TRUE(save_goal(*store_, goal.id, goal, 1, false).has_value());
    // Each step is titled "Lesson " plus its id, so "step-1" becomes "Lesson step-1", which the
    // scheduling test expects as the new item's title.
    for (const char* id : {"step-1", "step-2"}) {
      GoalStep step;
      step.id = id;
      step.goal_id = goal.id;
      step.title = std::string("Lesson ") + id;
      ASSERT_TRUE(save_goal_step(*store_, step.id, step, 1, false).has_value());
    }
  }
  // The find_if result is dereferenced without an end check, so callers must pass an id that is in
  // app().goal_steps, which here means "step-1" or "step-2".
  const GoalStep& step(const std::string& id) const {
    const auto& steps = app().goal_steps;
    return *std::find_if(steps.begin(), steps.end(), [&](const GoalStep& s) { return s.id == id; });
  }
  // Returns copies, so a vector taken before a later schedule keeps its old contents; every item
  // created by schedule carries goal_id "goal-1".
  std::vector<PlannerItem> items_of_goal() const {
    std::vector<PlannerItem> out;
    for (const auto& i : app().items) {
      if (i.goal_id == "goal-1") out.push_back(i);
    }
    return out;
  }
  // The goal id is always "goal-1"; only the step varies.
  void schedule(const std::string& step_id) {
    with_app(
        [&](ui::VeltoApp& a, ui::AppContext& cx) { ui::schedule_goal_step_today(a, cx, "goal-1", step_id); });
    settle();
  }
  void toggle(const std::string& step_id) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_goal_step_done(a, cx, step_id); });
    settle();
  }
};

// The unknown id is tried first and compared against the whole step list, so any change to any
// step would fail the check; toggling "step-1" twice must restore it without touching "step-2",
// and a guest queues nothing.
TEST_F(GoalSteps, ToggleFlipsOnlyAKnownStep) {
  store_goal();
  build_guest();
  const auto before = app().goal_steps;
  toggle("no-such-step");
  EXPECT_EQ(app().goal_steps, before);
  toggle("step-1");
  EXPECT_TRUE(step("step-1").is_done);
  EXPECT_FALSE(step("step-2").is_done);
  toggle("step-1");
  EXPECT_FALSE(step("step-1").is_done);
  EXPECT_TRUE(outbox().empty());
}

// English locale makes the notice English, and the duration preference of 50 becomes the new
// item's duration_minutes.
TEST_F(GoalSteps, SchedulingTwiceMakesTwoItemsAndMovesTheLink) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::En;
    p.default_task_duration_minutes = 50;
  });
  store_goal();
  build_guest();
  schedule("step-1");
  EXPECT_EQ(app().notice, "Goal step scheduled to Today ✓");
  auto items = items_of_goal();
  ASSERT_EQ(items.size(), 1u);
  const PlannerItem& item = items.front();
  EXPECT_EQ(item.title, "Lesson step-1");
  EXPECT_EQ(item.notes, "Goal: Learn Spanish");
  // 2025-12-06 is today by the fixture's clock, so the step is scheduled onto today.
  EXPECT_EQ(item.scheduled_date, "2025-12-06");
  EXPECT_EQ(item.duration_minutes, 50);
  EXPECT_EQ(item.priority, 1);
  EXPECT_EQ(item.kind, ItemKind::Task);
  // A guest build leaves the item without an owner; the signed-in test below expects the account
  // id instead.
  EXPECT_EQ(item.owner_id, std::nullopt);
  EXPECT_EQ(step("step-1").linked_item_id, item.id);
  // The first id is kept so the second item can be told apart from it.
  const std::string first_id = item.id;

  // Scheduling the same step again creates a second item rather than reusing the link, and the
  // step's linked_item_id moves to the newer item.
  schedule("step-1");
  items = items_of_goal();
  ASSERT_EQ(items.size(), 2u);
  const auto second =
      std::find_if(items.begin(), items.end(), [&](const PlannerItem& i) { return i.id != first_id; });
  EXPECT_EQ(step("step-1").linked_item_id, second->id);

  // An unknown goal or step does nothing.
  with_app(
      [](ui::VeltoApp& a, ui::AppContext& cx) { ui::schedule_goal_step_today(a, cx, "goal-x", "step-1"); });
  // Neither call is followed by settle(); the item count is unchanged either way.
  with_app(
      [](ui::VeltoApp& a, ui::AppContext& cx) { ui::schedule_goal_step_today(a, cx, "goal-1", "step-x"); });
  EXPECT_EQ(items_of_goal().size(), 2u);
  EXPECT_TRUE(outbox().empty());
}

// No locale is set here, and the expected notice is the Persian text of kCouldNotSaveNotice.
TEST_F(GoalSteps, AFailedScheduleStoresNeitherAndSaysSo) {
  store_goal();
  build_guest();
  fail_record_writes();
  schedule("step-2");
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.fa));
  // When the write fails, neither the new item nor the step's link is kept.
  EXPECT_TRUE(items_of_goal().empty());
  EXPECT_EQ(step("step-2").linked_item_id, std::nullopt);
}

// Signed in, the item takes the account's user id as owner, and the notes prefix is the Persian
// word for goal.
TEST_F(GoalSteps, ASignedInScheduleQueuesItemThenStepAndSyncsOnce) {
  store_goal();
  build_signed_in();
  settle_start();
  schedule("step-2");
  EXPECT_EQ(app().notice, "گام هدف به برنامه امروز اضافه شد ✓");
  EXPECT_EQ(items_of_goal().front().owner_id, account_.user_id);
  EXPECT_EQ(items_of_goal().front().notes, "هدف: Learn Spanish");
  // The harness is run until it parks before the pushed operations are read, so the sync has
  // finished by then.
  ASSERT_TRUE(harness_.run_until_parked());
  // The item's upsert is pushed before the step's, and both go out in a single sync run.
  EXPECT_EQ(pushed(), (std::vector<Op>{{"planner_items", "UPSERT"}, {"goal_steps", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 1u);
}

class WrapUpWeek : public PlanOpsFixture {
 protected:
  void store_item(const std::string& id, ItemStatus status, std::optional<std::string> date) {
    PlannerItem item;
    item.id = id;
    item.title = id;
    item.status = status;
    item.scheduled_date = std::move(date);
    // Version 3 is set on the item and also passed to the saver; the carry-over test checks that
    // it is still 3 afterwards.
    item.version = 3;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 3, false).has_value());
  }
  // Open items of the Persian week 2026-12-19 (Saturday) .. 2026-12-25, and others.
  void store_week() {
    store_item("todo-first-day", ItemStatus::Todo, "2026-12-19");
    store_item("doing-last-day", ItemStatus::InProgress, "2026-12-25");
    store_item("done", ItemStatus::Done, "2026-12-20");
    store_item("cancelled", ItemStatus::Cancelled, "2026-12-21");
    store_item("undated", ItemStatus::Todo, std::nullopt);
    // The next two items fall one day after and one day before the week, so they check its edges.
    store_item("next-week", ItemStatus::Todo, "2026-12-27");
    store_item("week-before", ItemStatus::Todo, "2026-12-18");
  }
  void show_week_of(const std::string& date) {
    // Sets the anchor field directly, without settle(), since only the following call reads it.
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_anchor = date; });
  }
  // Returns "missing" for an absent id, which keeps an item that is gone apart from an undated one
  // (nullopt).
  std::optional<std::string> date_of(const std::string& id) const {
    for (const auto& i : app().items) {
      if (i.id == id) return i.scheduled_date;
    }
    return "missing";
  }
};

// The anchor 2026-12-22 lies in the week from Saturday 2026-12-19 to Friday 2026-12-25; with
// week_start_day set to 1, the same anchor gives Monday 2026-12-21 to Sunday 2026-12-27.
TEST_F(WrapUpWeek, RangeFollowsTheWeekStart) {
  build_guest();
  show_week_of("2026-12-22");
  EXPECT_EQ(ui::wrapup_week_range(app()),
            std::make_pair(std::string("2026-12-19"), std::string("2026-12-25")));
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.week_start_day = 1; });
  EXPECT_EQ(ui::wrapup_week_range(app()),
            std::make_pair(std::string("2026-12-21"), std::string("2026-12-27")));
}

TEST_F(WrapUpWeek, CarryOverMovesTheOpenItemsOfTheWeekInPersian) {
  store_week();
  build_guest();
  show_week_of("2026-12-22");
  run(&ui::carry_over_unfinished_items);
  settle();
  EXPECT_EQ(app().notice, "2 کار ناتمام به هفته بعد منتقل شد ✓");
  EXPECT_EQ(date_of("todo-first-day"), "2026-12-26");
  EXPECT_EQ(date_of("doing-last-day"), "2026-12-26");
  EXPECT_EQ(date_of("done"), "2026-12-20");
  EXPECT_EQ(date_of("cancelled"), "2026-12-21");
  EXPECT_EQ(date_of("undated"), std::nullopt);
  EXPECT_EQ(date_of("next-week"), "2026-12-27");
  EXPECT_EQ(date_of("week-before"), "2026-12-18");
  // In guest mode the moved item's updated_at is set to the fixture's clock, but its version stays
  // 3.
  for (const auto& i : app().items) {
    if (i.id == "todo-first-day") {
      EXPECT_EQ(i.updated_at, kMorningMs);
      EXPECT_EQ(i.version, 3);
    }
  }
  EXPECT_TRUE(outbox().empty());

  // Nothing left to move: no notice.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.notice.reset(); });
  run(&ui::carry_over_unfinished_items);
  settle();
  EXPECT_EQ(app().notice, std::nullopt);
}

TEST_F(WrapUpWeek, AFailedCarryOverMovesNothing) {
  store_week();
  build_guest();
  // An anchor on the week's first day still selects the same week.
  show_week_of("2026-12-19");
  fail_record_writes();
  run(&ui::carry_over_unfinished_items);
  settle();
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.fa));
  EXPECT_EQ(date_of("todo-first-day"), "2026-12-19");
  EXPECT_EQ(date_of("doing-last-day"), "2026-12-25");
}

TEST_F(WrapUpWeek, ASignedInCarryOverQueuesEachItemAndSyncsOnce) {
  store_week();
  build_signed_in();
  settle_start();
  // An anchor on the last day, 2026-12-25, still selects the week; each of the two moved items is
  // pushed as its own upsert, all in one sync run.
  show_week_of("2026-12-25");
  run(&ui::carry_over_unfinished_items);
  settle();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"planner_items", "UPSERT"}, {"planner_items", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 1u);
}

TEST_F(WrapUpWeek, TheFormLoadsTheSavedReviewOfTheWeek) {
  WrapUp review;
  review.id = "review-1";
  review.period_start_date = "2026-12-19";
  review.period_end_date = "2026-12-25";
  review.wins_note = "Finished the draft";
  review.next_focus_note = "Edit chapter two";
  ASSERT_TRUE(save_wrap_up(*store_, review.id, review, 1, false).has_value());
  build_guest();
  show_week_of("2026-12-21");
  // The mood is preset to 1, so reading 4 afterwards shows that loading the review overwrote it.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 1; });
  run(&ui::load_wrapup_draft);
  // The review for 19..25 is found from an anchor of 2026-12-21 inside that week; blockers were
  // never saved, so that field loads empty.
  EXPECT_EQ(text_of(app().wins_input), "Finished the draft");
  EXPECT_EQ(text_of(app().blockers_input), "");
  EXPECT_EQ(text_of(app().next_focus_input), "Edit chapter two");
  EXPECT_EQ(app().wrapup_mood, 4);

  // A week without a review empties the form.
  type_into(app().blockers_input, "typed but not saved");
  show_week_of("2026-12-28");
  run(&ui::load_wrapup_draft);
  EXPECT_EQ(text_of(app().wins_input), "");
  EXPECT_EQ(text_of(app().blockers_input), "");
  EXPECT_EQ(text_of(app().next_focus_input), "");
}

}  // namespace
}  // namespace velto::test
