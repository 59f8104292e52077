// Goals, boards and the weekly wrap-up as a person uses them: a goal with a step taken into
// today's plan and pinned to the week, a board whose new card moves to the next column, and a
// wrap-up saved with its mood and focus. What the program kept is read from its store after
// it closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/scenario_kit.hpp"

namespace velto::test::e2e {
namespace {

struct PlanWords {
  std::string goal_title, step_title, step_scheduled, goal_note;
  std::string board_name, card_title;
  std::vector<std::string> columns;
  std::string focus, wrapup_saved;
};

PlanWords plan_words(const Language& lang) {
  if (lang.persian()) {
    return {"دویدن ۱۰ کیلومتر",
            "خرید کفش دو",
            "گام هدف به برنامه امروز اضافه شد ✓",
            "هدف: دویدن ۱۰ کیلومتر",
            "کارهای خانه",
            "تعمیر شیر آب",
            {"برای انجام", "در حال انجام", "انجام\u200cشده"},
            "تمرین منظم",
            "جمع‌بندی هفته ذخیره شد ✓"};
  }
  return {"Run a 10k race",
          "Buy running shoes",
          "Goal step scheduled to Today ✓",
          "Goal: Run a 10k race",
          "Home chores",
          "Fix the kitchen tap",
          {"To Do", "In Progress", "Done"},
          "Train three times",
          "Weekly wrap-up saved ✓"};
}

class PlanningViews : public InEachLanguage {};

TEST_P(PlanningViews, GoalWithAStepTakenIntoTodayAndPinnedToTheWeek) {
  const Language lang = GetParam();
  const PlanWords w = plan_words(lang);
  const std::string today = today_text();
  std::string goal, step;
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    p.click("nav-Goals");
    ASSERT_TRUE(p.wait_for("goal-create"));
    const auto goals_before = record_ids(p, "goal-");
    p.click("gp-Quarter");

    // The title field is the first of the two above the period chips: on the reading side.
    const auto card = p.bounds("goal-create");
    const auto chip = p.bounds("gp-Quarter");
    const auto button = p.bounds("create-goal-btn");
    ASSERT_TRUE(card && chip && button);
    const float row_top = std::min(chip->y, button->y);
    const float x = card->x + card->width * (lang.persian() ? 0.75f : 0.25f);
    type_at(p, {x, row_top - 12 - kFieldHeight / 2}, w.goal_title);
    p.click("create-goal-btn");
    goal = wait_new_record(p, "goal-", goals_before);
    ASSERT_FALSE(goal.empty());
    EXPECT_TRUE(p.wait_text("goal-" + goal, w.goal_title));

    // The new goal's step form is open; Enter in its field adds the step.
    ASSERT_TRUE(p.wait_for("add-gstep-" + goal));
    const auto steps_before = record_ids(p, "gstep-row-");
    const auto add_step = p.bounds("add-gstep-" + goal);
    ASSERT_TRUE(add_step);
    type_at(p, {add_step->x - 40, add_step->center().y}, w.step_title);
    p.key("Return");
    step = wait_new_record(p, "gstep-row-", steps_before);
    ASSERT_FALSE(step.empty());
    EXPECT_TRUE(p.wait_text("gstep-title-" + step, w.step_title));

    p.click("sched-step-" + step);
    EXPECT_TRUE(wait_notice(p, w.step_scheduled)) << notice_text(p);
    p.screenshot(std::string("goals-") + lang.name);

    // The week shows the pinned goal (further down the page) and the step as one of today's items.
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("week-view"));
    EXPECT_TRUE(p.wait_text("wk-goal-" + goal, w.goal_title));
    EXPECT_TRUE(p.wait_text("day-" + today, w.step_title));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }

  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  const auto g =
      std::find_if(kept->goals.begin(), kept->goals.end(), [&](const Goal& x) { return x.id == goal; });
  ASSERT_NE(g, kept->goals.end());
  EXPECT_EQ(g->title, w.goal_title);
  EXPECT_EQ(g->period_type, GoalPeriod::Quarter);
  EXPECT_TRUE(g->is_pinned_to_week);
  const auto s = std::find_if(kept->goal_steps.begin(), kept->goal_steps.end(),
                              [&](const GoalStep& x) { return x.id == step; });
  ASSERT_NE(s, kept->goal_steps.end());
  EXPECT_EQ(s->goal_id, goal);
  EXPECT_EQ(s->title, w.step_title);
  ASSERT_TRUE(s->linked_item_id);
  const auto item = std::find_if(kept->items.begin(), kept->items.end(),
                                 [&](const PlannerItem& x) { return x.id == *s->linked_item_id; });
  ASSERT_NE(item, kept->items.end());
  EXPECT_EQ(item->title, w.step_title);
  EXPECT_EQ(item->scheduled_date, today);
  EXPECT_EQ(item->goal_id, goal);
  EXPECT_EQ(item->notes, w.goal_note);
}

TEST_P(PlanningViews, BoardCardMovesToTheNextColumn) {
  const Language lang = GetParam();
  const PlanWords w = plan_words(lang);
  std::string board, card;
  std::vector<std::string> columns;
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    p.click("nav-Boards");
    ASSERT_TRUE(p.wait_for("create-board-btn"));
    const auto boards_before = record_ids(p, "brd-");
    const auto create = p.bounds("create-board-btn");
    ASSERT_TRUE(create);
    type_at(p, {create->x - 8 - 105, create->center().y}, w.board_name);
    p.click("create-board-btn");
    board = wait_new_record(p, "brd-", boards_before);
    ASSERT_FALSE(board.empty());
    EXPECT_TRUE(p.wait_text("brd-" + board, w.board_name));

    // The new board is the one shown, with its three columns in the language of the moment.
    ASSERT_TRUE(eventually([&] { return record_ids(p, "bcol-").size() == 3; }));
    columns = record_ids(p, "bcol-");
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(p.wait_text("bcol-" + columns[i], w.columns[i])) << i;

    p.click("open-crd-" + columns[0]);
    ASSERT_TRUE(p.wait_for("add-crd-" + columns[0]));
    const auto add = p.bounds("add-crd-" + columns[0]);
    ASSERT_TRUE(add);
    type_at(p, {add->center().x, add->y - 6 - kFieldHeight / 2}, w.card_title);
    p.click("add-crd-" + columns[0]);
    card = wait_new_record(p, "bcard-", {});
    ASSERT_FALSE(card.empty());
    EXPECT_TRUE(p.wait_text("bcol-" + columns[0], w.card_title));

    p.click("mv-r-" + card);
    ASSERT_TRUE(p.wait_text("bcol-" + columns[1], w.card_title));
    EXPECT_EQ(p.text("bcol-" + columns[0]).value_or("").find(w.card_title), std::string::npos);
    // Moved on from the first column, the card can go back and on again.
    EXPECT_TRUE(p.exists("mv-l-" + card));
    EXPECT_TRUE(p.exists("mv-r-" + card));
    p.screenshot(std::string("boards-") + lang.name);
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }

  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  const auto b =
      std::find_if(kept->boards.begin(), kept->boards.end(), [&](const Board& x) { return x.id == board; });
  ASSERT_NE(b, kept->boards.end());
  EXPECT_EQ(b->title, w.board_name);
  std::vector<std::string> titles;
  for (const auto& id : columns) {
    const auto c = std::find_if(kept->board_columns.begin(), kept->board_columns.end(),
                                [&](const BoardColumn& x) { return x.id == id; });
    ASSERT_NE(c, kept->board_columns.end());
    EXPECT_EQ(c->board_id, board);
    titles.push_back(c->title);
  }
  EXPECT_EQ(titles, w.columns);
  const auto item = std::find_if(kept->items.begin(), kept->items.end(),
                                 [&](const PlannerItem& x) { return x.id == card; });
  ASSERT_NE(item, kept->items.end());
  EXPECT_EQ(item->title, w.card_title);
  EXPECT_EQ(item->board_id, board);
  EXPECT_EQ(item->board_column_id, columns[1]);
}

TEST_P(PlanningViews, WeeklyWrapUpIsSavedWithItsMoodAndFocus) {
  const Language lang = GetParam();
  const PlanWords w = plan_words(lang);
  const std::string today = today_text();
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    p.click("nav-WrapUp");
    ASSERT_TRUE(p.wait_for("wu-save-btn"));
    p.click("mood-4");
    // The focus field is the last one, just above the save button.
    const auto reflection = p.bounds("wu-reflection");
    const auto save = p.bounds("wu-save-btn");
    ASSERT_TRUE(reflection && save);
    type_at(p, {reflection->center().x, save->y - 12 - kFieldHeight / 2}, w.focus);
    p.click("wu-save-btn");
    EXPECT_TRUE(wait_notice(p, w.wrapup_saved)) << notice_text(p);
    p.screenshot(std::string("wrapup-") + lang.name);
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }

  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->wrap_ups.size(), 1u);
  const WrapUp& wrap = kept->wrap_ups.front();
  EXPECT_EQ(wrap.id, "wrapup-week-" + wrap.period_start_date);
  EXPECT_EQ(wrap.period_type, WrapUpPeriod::Week);
  EXPECT_LE(wrap.period_start_date, today);
  EXPECT_GE(wrap.period_end_date, today);
  EXPECT_EQ(wrap.mood_score, 4);
  EXPECT_EQ(wrap.next_focus_note, w.focus);
  EXPECT_FALSE(wrap.wins_note);
  // The figures count the week's items as stored.
  int32_t total = 0;
  for (const auto& item : kept->items) {
    if (item.scheduled_date && *item.scheduled_date >= wrap.period_start_date &&
        *item.scheduled_date <= wrap.period_end_date && item.status != ItemStatus::Cancelled)
      ++total;
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(wrap.tasks_total, total);
}

// The wrap-up saved while another program holds the database, and the person off to the week
// before the store gives up: back on Wrap-Up the form holds the typed focus and mood again, and
// Save, once the file is free, stores them.
TEST_P(PlanningViews, ARefusedWrapUpKeepsItsNotesWhileTheViewIsLeft) {
  const Language lang = GetParam();
  const PlanWords w = plan_words(lang);
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    p.click("nav-WrapUp");
    ASSERT_TRUE(p.wait_for("wu-save-btn"));
    p.click("mood-2");
    const auto reflection = p.bounds("wu-reflection");
    const auto save = p.bounds("wu-save-btn");
    ASSERT_TRUE(reflection && save);
    type_at(p, {reflection->center().x, save->y - 12 - kFieldHeight / 2}, w.focus);
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    p.click("wu-save-btn");
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("week-view"));
    // The refusal says so in the banner while the week shows.
    ASSERT_TRUE(eventually([&] { return !notice_text(p).empty(); }, 30s)) << "no refusal came";
    EXPECT_NE(notice_text(p), w.wrapup_saved);
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    p.click("nav-WrapUp");
    ASSERT_TRUE(p.wait_for("wu-save-btn"));
    p.click("wu-save-btn");
    EXPECT_TRUE(wait_notice(p, w.wrapup_saved)) << notice_text(p);
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->wrap_ups.size(), 1u);
  EXPECT_EQ(kept->wrap_ups.front().mood_score, 2);
  EXPECT_EQ(kept->wrap_ups.front().next_focus_note, w.focus);
}

INSTANTIATE_TEST_SUITE_P(Languages, PlanningViews, ::testing::Values(kEnglish, kPersian), language_name);

}  // namespace
}  // namespace velto::test::e2e
