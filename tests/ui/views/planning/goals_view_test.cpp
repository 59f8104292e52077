// The goals screen: creating goals, steps, progress, pins and deletion, pressed by id.

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/app/app_texts.hpp"
#include "ui/views/planning/planning_view_fixture.hpp"

namespace velto::test {
namespace {

class GoalsView : public PlanningViewFixture {
 protected:
  // Saves a goal, then `steps` steps titled "Step 0", "Step 1" and so on, with ids "<id>-s<i>".
  // The first `done` of them are ticked, so store_goal("g", …, 3, 2) gives g-s0 and g-s1 done and
  // g-s2 open. A failed ASSERT here ends only this helper; the calling test goes on with the
  // failure recorded.
  void store_goal(const std::string& id, const std::string& title, int64_t sort_order, int steps, int done,
                  bool pinned = true) {
    Goal goal;
    goal.id = id;
    goal.title = title;
    goal.sort_order = sort_order;
    goal.is_pinned_to_week = pinned;
    ASSERT_TRUE(save_goal(*store_, id, goal, 1, false).has_value());
    for (int i = 0; i < steps; ++i) {
      GoalStep step;
      step.id = id + "-s" + std::to_string(i);
      step.goal_id = id;
      step.title = "Step " + std::to_string(i);
      step.is_done = i < done;
      step.sort_order = i;
      ASSERT_TRUE(save_goal_step(*store_, step.id, step, 1, false).has_value());
    }
  }
  // Counts the planner items whose goal_id is this goal's, that is the items scheduled from its
  // steps. Tests use it to see that scheduling adds items and that deleting the goal leaves them.
  std::size_t items_of(const std::string& goal_id) const {
    return static_cast<std::size_t>(std::count_if(
        app().items.begin(), app().items.end(), [&](const PlannerItem& i) { return i.goal_id == goal_id; }));
  }
};

TEST_F(GoalsView, WithoutGoalsOnlyTheTitleAndTheCreateCardShow) {
  build_plain(Locale::En);
  mount(Screen::Goals);
  EXPECT_EQ(text("goals-title-row"), "◎ Goals & Milestones");
  EXPECT_TRUE(has("goal-create"));
  // With no goals the grid holds no text at all, and the page must not repeat an element id.
  EXPECT_EQ(text("goal-grid"), "");
  EXPECT_TRUE(window().duplicate_ids().empty());
}

// A title of only spaces counts as blank. No goal is made and neither input is cleared, so the
// user's text survives the refused press.
TEST_F(GoalsView, ABlankTitleAddsNothingAndKeepsBothInputs) {
  build_plain(Locale::En);
  mount(Screen::Goals);
  type_into(app().goal_title_input, "   ");
  type_into(app().goal_description_input, "some words");
  press("create-goal-btn");
  EXPECT_TRUE(app().goals.empty());
  EXPECT_EQ(text_of(app().goal_title_input), "   ");
  EXPECT_EQ(text_of(app().goal_description_input), "some words");
}

TEST_F(GoalsView, AYearlyGoalComesFirstWithItsFormOpen) {
  // The stored goal has sort order 5. The new goal is expected at the front of app().goals and to
  // the left of "goal-old" on screen.
  store_goal("old", "Older goal", 5, 0, 0);
  build_plain(Locale::En);
  mount(Screen::Goals);
  EXPECT_TRUE(has("add-gstep-old"));  // the first goal holds the form at start
  press("gp-Year");
  type_into(app().goal_title_input, "Read 20 books");
  press("create-goal-btn");
  ASSERT_EQ(app().goals.size(), 2u);
  const Goal& made = app().goals.front();
  EXPECT_EQ(made.title, "Read 20 books");
  EXPECT_EQ(made.period_type, GoalPeriod::Year);
  const std::string card = "goal-" + made.id;
  EXPECT_LT(bounds(card).x, bounds("goal-old").x);
  // After creation the step form ("add-gstep-") moves to the new card. The old card then shows
  // only its "sel-gstep-" button, so only one card holds the form.
  EXPECT_TRUE(has("add-gstep-" + made.id));
  EXPECT_TRUE(has("sel-gstep-old"));
  EXPECT_FALSE(has("add-gstep-old"));
  EXPECT_NE(text(card).find("Yearly"), std::string::npos);
  EXPECT_NE(text(card).find("0%"), std::string::npos);
  // With no steps the share is zero, so the fill has no width.
  EXPECT_EQ(bounds("gbar-fill-" + made.id).width, 0);
  // The chosen period stays chosen.
  EXPECT_EQ(window().style_of("gp-Year")->background, ui::Background(ui::build_palette(app().prefs).accent));
  // Enter in the step input adds to the open card's goal.
  type_into(app().goal_step_input, "Pick the first book");
  submit(app().goal_step_input);
  EXPECT_NE(text(card).find("Pick the first book"), std::string::npos);
  EXPECT_EQ(text_of(app().goal_step_input), "");
}

TEST_F(GoalsView, ProgressRoundsHalvesUpAndTheBarFollowsTheExactShare) {
  struct Case {
    const char* id;
    int steps;
    int done;
    const char* percent;
    float share;
  };
  // Worked shares: 1 of 3 is 33.3, shown as 33%, and 2 of 3 is 66.7, shown as 67%. 1 of 8 is
  // exactly 12.5, which rounds half up to 13%. A goal with no steps shows 0% with an empty bar.
  // The bar uses the exact fraction, not the rounded percent.
  const Case cases[] = {{"a", 3, 1, "33%", 1.0f / 3},
                        {"b", 3, 2, "67%", 2.0f / 3},
                        {"c", 8, 1, "13%", 0.125f},
                        {"d", 3, 3, "100%", 1.0f},
                        {"e", 0, 0, "0%", 0.0f}};
  for (const Case& c : cases) store_goal(c.id, std::string("Goal ") + c.id, 1, c.steps, c.done);
  build_plain(Locale::En);
  // A larger window than the default 1240×800.
  mount(Screen::Goals, {2400, 1600});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string card_text = text(std::string("goal-") + c.id);
    // The percent is sought between line breaks, so it only matches a whole line of the card's
    // text.
    EXPECT_NE(card_text.find(std::string("\n") + c.percent + "\n"), std::string::npos) << card_text;
    const ui::Bounds track = bounds(std::string("gbar-") + c.id);
    EXPECT_NEAR(bounds(std::string("gbar-fill-") + c.id).width, track.width * c.share, 0.01f);
  }
}

TEST_F(GoalsView, StepsTickScheduleAndTheCardGoes) {
  store_goal("g", "Learn to swim", 1, 2, 0);
  build_plain(Locale::En);
  mount(Screen::Goals);
  // Pressing a step's box ticks it and strikes its title through.
  press("gstep-g-s0");
  EXPECT_TRUE(app().goal_steps.front().is_done);
  EXPECT_TRUE(window().text_style_of("gstep-title-g-s0")->strikethrough);
  // Two presses of "+ Today" make two items: scheduling the same step again adds another item
  // rather than being refused.
  press("sched-step-g-s1");
  press("sched-step-g-s1");
  EXPECT_EQ(items_of("g"), 2u);
  EXPECT_EQ(app().notice, "Goal step scheduled to Today ✓");
  // The pin toggles. Off shows the hollow star and "Pin to Week"; on again shows the filled star.
  press("gpin-g");
  EXPECT_FALSE(app().goals.front().is_pinned_to_week);
  EXPECT_EQ(text("gpin-g"), "☆ Pin to Week");
  press("gpin-g");
  EXPECT_EQ(text("gpin-g"), "★ Pinned to Week");
  // Deleting the goal removes its card and every one of its steps.
  press("gdel-g");
  EXPECT_FALSE(has("goal-g"));
  EXPECT_TRUE(app().goal_steps.empty());
  EXPECT_EQ(items_of("g"), 2u);  // items made from its steps stay
}

TEST_F(GoalsView, PersianDigitsAndMirroredRows) {
  // Two of three steps are done, so the card shows 67% in Persian digits.
  store_goal("g", "یادگیری شنا", 1, 3, 2);
  build_plain(Locale::Fa);
  mount(Screen::Goals);
  EXPECT_EQ(text("goals-title-row"), "◎ اهداف و گام‌های اجرایی");
  EXPECT_NE(text("goal-g").find("\n۶۷%\n"), std::string::npos);
  EXPECT_EQ(text("gpin-g"), "★ پین‌شده در هفته");
  // The step row runs right to left: the box and title stand right of "+ Today", the box
  // right of the title. The footer and the create card's chip row keep their order.
  EXPECT_GT(bounds("gstep-g-s0").x, bounds("sched-step-g-s0").x);
  EXPECT_GT(bounds("gstep-g-s0").right(), bounds("gstep-title-g-s0").right());
  EXPECT_LT(bounds("gpin-g").x, bounds("gdel-g").x);
  EXPECT_LT(bounds("gp-Month").x, bounds("create-goal-btn").x);
  EXPECT_LT(bounds("gp-Month").x, bounds("gp-Year").x);
  EXPECT_TRUE(window().text_style_of("gstep-title-g-s0")->strikethrough);
  EXPECT_FALSE(window().text_style_of("gstep-title-g-s2")->strikethrough);

  // Switching only the numeral system to Latin keeps the Persian text but writes the percent as
  // "67%".
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.numeral_system = NumeralSystem::Latin;
    cx.notify();
  });
  draw();
  EXPECT_NE(text("goal-g").find("\n67%\n"), std::string::npos);
  // In English the step row reads left to right.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.locale = Locale::En;
    cx.notify();
  });
  draw();
  EXPECT_LT(bounds("gstep-g-s0").x, bounds("sched-step-g-s0").x);
}

}  // namespace
}  // namespace velto::test
