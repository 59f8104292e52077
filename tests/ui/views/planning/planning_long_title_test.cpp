// Titles of megabytes cost the goals, boards and wrap-up screens no more to build than short
// ones: each text goes into its box as a buffer shared with the app, never copied whole on a
// build, and still shows whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/views/large_allocations.hpp"
#include "ui/views/planning/planning_view_fixture.hpp"

namespace velto::test {
namespace {

// A box showing one of the stored texts.
struct Shown {
  std::string id;     // the box
  std::string title;  // the text stored
};

class PlanningLongTitle : public PlanningViewFixture {
 protected:
  // Shows `screen` over the records stored, and checks that each text shows whole, that a
  // frame after the first builds the screen without an allocation a whole title would need,
  // and that the texts still show whole after it.
  void check(Screen screen, const std::vector<Shown>& shown) {
    build_plain(Locale::En);
    mount(screen);
    for (const Shown& s : shown) {
      ASSERT_TRUE(has(s.id)) << s.id;
      EXPECT_NE(text(s.id).find(s.title), std::string::npos) << s.id;
    }

    // Every frame builds the screen anew; this one makes no allocation a whole title would need.
    entity_.update([](ui::VeltoApp&, ui::AppContext& cx) { cx.notify(); });
    size_t large = 0;
    {
      const LargeAllocations watch(kLongTitleBytes - 16);
      draw();
      large = watch.count();
    }
    EXPECT_EQ(large, 0u);
    for (const Shown& s : shown) EXPECT_NE(text(s.id).find(s.title), std::string::npos) << s.id;
  }
};

TEST_F(PlanningLongTitle, GoalsTakeTitleDescriptionAndStepUncopied) {
  Goal goal;
  goal.id = "g";
  goal.title = long_title("Goal");
  goal.description = long_title("About");
  ASSERT_TRUE(save_goal(*store_, goal.id, goal, 1, false).has_value());
  GoalStep step;
  step.id = "s";
  step.goal_id = "g";
  step.title = long_title("Step");
  ASSERT_TRUE(save_goal_step(*store_, step.id, step, 1, false).has_value());
  check(Screen::Goals,
        {{"goal-g", goal.title}, {"goal-g", *goal.description}, {"gstep-title-s", step.title}});
}

TEST_F(PlanningLongTitle, BoardsTakeBoardColumnAndCardUncopied) {
  Board board;
  board.id = "b";
  board.title = long_title("Board");
  ASSERT_TRUE(save_board(*store_, board.id, board, 1, false).has_value());
  BoardColumn column;
  column.id = "c";
  column.board_id = "b";
  column.title = long_title("Column");
  ASSERT_TRUE(save_board_column(*store_, column.id, column, 1, false).has_value());
  PlannerItem card;
  card.id = "k";
  card.title = long_title("Card");
  card.board_id = "b";
  card.board_column_id = "c";
  ASSERT_TRUE(save_planner_item(*store_, card.id, card, 1, false).has_value());
  check(Screen::Boards, {{"brd-b", board.title}, {"bcol-c", column.title}, {"bedit-k", card.title}});
}

TEST_F(PlanningLongTitle, WrapUpTakesAnOpenItemUncopied) {
  PlannerItem item;
  item.id = "u";
  item.title = long_title("Open");
  item.scheduled_date = kToday;
  ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
  check(Screen::WrapUp, {{"wu-row-u", item.title}});
}

}  // namespace
}  // namespace velto::test
