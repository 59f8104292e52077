// Goals, their steps and pins; boards, their columns and cards.

#include "ui/app/goal_board_ops.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "calendar/dates.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/plan_ops_fixture.hpp"

namespace velto::test {
namespace {

// Noon UTC of a date (the fixture's zone is UTC).
int64_t noon_of(int32_t year, int32_t month, int32_t day) {
  // 2,440,588 is the Julian day number of 1970-01-01. Subtracting it gives the number of days
  // since the Unix epoch.
  constexpr int64_t kUnixEpochDay = 2'440'588;
  // The day count times 86,400,000 ms, plus 43,200,000 ms (twelve hours). For example, 1970-01-01
  // gives 43,200,000.
  return (day_number_from_gregorian(year, month, day) - kUnixEpochDay) * 86'400'000 + 43'200'000;
}

// Returns the first element that matches, or nullptr, for any of the window's lists.
template <class T>
const T* find_by(const std::vector<T>& list, const std::function<bool(const T&)>& match) {
  const auto it = std::find_if(list.begin(), list.end(), match);
  return it == list.end() ? nullptr : &*it;
}

// Ids of added records are generated, so these helpers find goals, boards and items by their
// title.
class GoalBoardOps : public PlanOpsFixture {
 protected:
  const Goal* goal_titled(const std::string& title) const {
    return find_by<Goal>(app().goals, [&](const Goal& g) { return g.title == title; });
  }
  const Board* board_titled(const std::string& title) const {
    return find_by<Board>(app().boards, [&](const Board& b) { return b.title == title; });
  }
  const PlannerItem* item_titled(const std::string& title) const {
    return find_by<PlannerItem>(app().items, [&](const PlannerItem& i) { return i.title == title; });
  }
  std::vector<BoardColumn> columns_of(const std::string& board_id) const {
    std::vector<BoardColumn> out;
    for (const auto& c : app().board_columns) {
      if (c.board_id == board_id) out.push_back(c);
    }
    std::sort(out.begin(), out.end(),
              [](const BoardColumn& a, const BoardColumn& b) { return a.sort_order < b.sort_order; });
    return out;
  }
  // Counts the steps of a goal in the window's list, not in the store.
  std::size_t steps_of(const std::string& goal_id) const {
    return static_cast<std::size_t>(std::count_if(app().goal_steps.begin(), app().goal_steps.end(),
                                                  [&](const GoalStep& s) { return s.goal_id == goal_id; }));
  }
  // A goal with three steps and another goal's step, stored before the window is built.
  void store_goal_with_steps() {
    // The goal is stored at version 3, so PinningFlipsAndKeepsTheGoalsVersion can check that a pin
    // keeps it.
    Goal goal;
    goal.id = "goal-1";
    goal.title = "Run a marathon";
    goal.version = 3;
    ASSERT_TRUE(save_goal(*store_, goal.id, goal, 3, false).has_value());
    for (const char* id : {"step-1", "step-2", "step-3", "other-step"}) {
      GoalStep step;
      step.id = id;
      // "other-step" belongs to goal-2, so a delete of goal-1 can be shown to leave another goal's
      // step in place.
      step.goal_id = std::string(id) == "other-step" ? "goal-2" : "goal-1";
      step.title = id;
      ASSERT_TRUE(save_goal_step(*store_, step.id, step, 1, false).has_value());
    }
  }
  // Presses Enter in the input, as the window would.
  void submit(const ui::Entity<ui::TextInput>& input) {
    input.update([](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_submit(t, cx); });
  }
  int64_t now() { return harness_.clock().now_unix_ms(); }
};

// Every case fits a target of today plus a fixed number of days: 30 for Month, 90 for Quarter, 365
// for Year and 45 for Custom. For example, Jan 31 plus 30 days is Mar 2, not a clamped Feb 28. Feb
// 29, 2024 plus 365 days is Feb 28, 2025.
TEST_F(GoalBoardOps, ANewGoalTargetsTodayPlusItsPeriod) {
  struct Case {
    int64_t today_ms;
    GoalPeriod period;
    const char* target;
  };
  const Case cases[] = {
      {noon_of(2025, 1, 31), GoalPeriod::Month, "2025-03-02"},
      {noon_of(2025, 1, 31), GoalPeriod::Quarter, "2025-05-01"},
      {noon_of(2024, 2, 29), GoalPeriod::Year, "2025-02-28"},
      {noon_of(2025, 12, 15), GoalPeriod::Custom, "2026-01-29"},
  };
  build_guest();
  int n = 0;
  for (const Case& c : cases) {
    const std::string title = "Goal " + std::to_string(++n);
    SCOPED_TRACE(title);
    // Each case sets its own today, and the new goal's sort_order equals that time in
    // milliseconds.
    harness_.clock().set(c.today_ms);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.new_goal_period = c.period; });
    type_into(app().goal_title_input, "  " + title + "  ");
    // Only the first case leaves the description blank, which is stored as none. The others are
    // trimmed.
    type_into(app().goal_description_input, n == 1 ? "   " : " Ten km first ");
    run(&ui::add_goal);
    settle();
    const Goal* goal = goal_titled(title);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->target_date, c.target);
    EXPECT_EQ(goal->period_type, c.period);
    EXPECT_EQ(goal->description, n == 1 ? std::nullopt : std::optional<std::string>("Ten km first"));
    EXPECT_EQ(goal->status, GoalStatus::Active);
    EXPECT_TRUE(goal->is_pinned_to_week);
    EXPECT_EQ(goal->color_token, "mint");
    EXPECT_EQ(goal->sort_order, c.today_ms);
    EXPECT_EQ(goal->version, 1);
    EXPECT_EQ(goal->owner_id, std::nullopt);
    // A generated id of 36 characters.
    EXPECT_EQ(goal->id.size(), 36u);
    // Adding a goal opens the step form on it, and both goal inputs are emptied.
    EXPECT_EQ(app().goal_step_form, goal->id);
    EXPECT_EQ(text_of(app().goal_title_input), "");
    EXPECT_EQ(text_of(app().goal_description_input), "");
  }
  // A step goes to the goal given; the form stays on it for the next step.
  const std::string goal_id = goal_titled("Goal 4")->id;
  // The step is given Goal 4's id, the last goal added. The spaces around the title are trimmed.
  type_into(app().goal_step_input, " Buy shoes ");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, goal_id); });
  const GoalStep* step =
      find_by<GoalStep>(app().goal_steps, [](const GoalStep& s) { return s.title == "Buy shoes"; });
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->goal_id, goal_id);
  EXPECT_FALSE(step->is_done);
  EXPECT_EQ(step->linked_item_id, std::nullopt);
  EXPECT_EQ(app().goal_step_form, goal_id);
  EXPECT_EQ(text_of(app().goal_step_input), "");
  EXPECT_TRUE(outbox().empty());
}

// Spaces, a tab and an ideographic space all count as blank. Each add leaves its input as typed
// and changes no list, and none of them redraws.
TEST_F(GoalBoardOps, BlankInputsChangeNothing) {
  build_guest();
  struct Case {
    const char* name;
    ui::Entity<ui::TextInput> ui::VeltoApp::*input;
    std::function<void(ui::VeltoApp&, ui::AppContext&)> op;
  };
  const Case cases[] = {
      {"goal", &ui::VeltoApp::goal_title_input, [](auto& a, auto& cx) { ui::add_goal(a, cx); }},
      {"step", &ui::VeltoApp::goal_step_input, [](auto& a, auto& cx) { ui::add_goal_step(a, cx, "goal-x"); }},
      {"board", &ui::VeltoApp::board_name_input, [](auto& a, auto& cx) { ui::add_board(a, cx); }},
      {"column", &ui::VeltoApp::column_name_input, [](auto& a, auto& cx) { ui::add_board_column(a, cx); }},
      {"card", &ui::VeltoApp::card_title_input,
       [](auto& a, auto& cx) { ui::add_board_card(a, cx, "board-x", "column-x"); }},
  };
  // The guest plan opens with a board selected. Without one, the column case would be covered only
  // by the check below it.
  ASSERT_TRUE(app().selected_board.has_value());
  // This text shows that a refused blank goal title does not clear the description beside it.
  type_into(app().goal_description_input, "kept");
  const auto goals = app().goals;
  const auto steps = app().goal_steps;
  const auto boards = app().boards;
  const auto columns = app().board_columns;
  const auto items = app().items;
  const auto form = app().goal_step_form;
  count_redraws();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // c.input is a member pointer, so the same loop types into whichever input the case names.
    type_into(app().*c.input, " \t\u3000 ");
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { c.op(a, cx); });
    EXPECT_EQ(text_of(app().*c.input), " \t\u3000 ");
  }
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(text_of(app().goal_description_input), "kept");
  EXPECT_EQ(app().goals, goals);
  EXPECT_EQ(app().goal_steps, steps);
  EXPECT_EQ(app().boards, boards);
  EXPECT_EQ(app().board_columns, columns);
  EXPECT_EQ(app().items, items);
  EXPECT_EQ(app().goal_step_form, form);

  // No selected board: a column name is neither read nor cleared.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.selected_board.reset(); });
  // The name is not blank, so only the missing board stops the add.
  type_into(app().column_name_input, "Later");
  run(&ui::add_board_column);
  settle();
  EXPECT_EQ(text_of(app().column_name_input), "Later");
  EXPECT_EQ(app().board_columns, columns);
}

// A new board's three columns are named in the language in use when the board is made.
TEST_F(GoalBoardOps, ANewBoardKeepsTheColumnTitlesOfItsLanguage) {
  struct Case {
    Locale locale;
    std::array<const char*, 3> titles;
  };
  const Case cases[] = {
      {Locale::En, {"To Do", "In Progress", "Done"}},
      // The done column's two words are joined by a zero-width non-joiner.
      {Locale::Fa,
       {"\xd8\xa8\xd8\xb1\xd8\xa7\xdb\x8c \xd8\xa7\xd9\x86\xd8\xac\xd8\xa7\xd9\x85",
        "\xd8\xaf\xd8\xb1 \xd8\xad\xd8\xa7\xd9\x84 \xd8\xa7\xd9\x86\xd8\xac\xd8\xa7\xd9\x85",
        "\xd8\xa7\xd9\x86\xd8\xac\xd8\xa7\xd9\x85\xe2\x80\x8c\xd8\xb4\xd8\xaf\xd9\x87"}},
  };
  build_guest();
  for (const Case& c : cases) {
    // The board name follows the case's language, so each board can be found by its title.
    const std::string name = c.locale == Locale::En ? "Work" : "کار";
    SCOPED_TRACE(name);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = c.locale; });
    type_into(app().board_name_input, name);
    run(&ui::add_board);
    settle();
    const Board* board = board_titled(name);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->owner_id, std::nullopt);
    EXPECT_EQ(board->icon_key, "layers");
    EXPECT_EQ(board->color_token, "violet");
    EXPECT_EQ(board->view_mode, BoardViewMode::Kanban);
    EXPECT_FALSE(board->is_archived);
    EXPECT_EQ(board->description, std::nullopt);
    EXPECT_EQ(app().selected_board, board->id);
    EXPECT_EQ(text_of(app().board_name_input), "");
    const std::string board_id = board->id;

    // A later switch of language renames nothing; an added column sorts after the three.
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      // The language is switched after the board exists, to show that the column names already
      // stored are not renamed.
      a.prefs.locale = c.locale == Locale::En ? Locale::Fa : Locale::En;
    });
    // The clock moves one second, so the added column's sort_order, the current time, is far above
    // 0, 1 and 2.
    harness_.clock().advance_ms(1000);
    type_into(app().column_name_input, " Later ");
    run(&ui::add_board_column);
    settle();
    EXPECT_EQ(text_of(app().column_name_input), "");
    const auto columns = columns_of(board_id);
    ASSERT_EQ(columns.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(columns[i].title, c.titles[i]);
      EXPECT_EQ(columns[i].sort_order, static_cast<int64_t>(i));
      EXPECT_EQ(columns[i].wip_limit, std::nullopt);
    }
    EXPECT_EQ(columns[3].title, "Later");
    EXPECT_EQ(columns[3].sort_order, now());
  }
  EXPECT_TRUE(outbox().empty());
}

// A card is a task for today (2025-12-06) with the preferred default length of 25. Its board and
// column are the ones given, and all three of its time fields are kMorningMs.
TEST_F(GoalBoardOps, CardsAreTodaysTasksAndMoveBetweenColumns) {
  change_prefs([](AppPreferences& p) { p.default_task_duration_minutes = 25; });
  build_guest();
  type_into(app().card_title_input, " Draft the plan ");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_board_card(a, cx, "board-1", "column-a"); });
  const PlannerItem* card = item_titled("Draft the plan");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->scheduled_date, "2025-12-06");
  EXPECT_EQ(card->start_minute, std::nullopt);
  EXPECT_EQ(card->duration_minutes, 25);
  EXPECT_EQ(card->kind, ItemKind::Task);
  EXPECT_EQ(card->status, ItemStatus::Todo);
  EXPECT_EQ(card->board_id, "board-1");
  EXPECT_EQ(card->board_column_id, "column-a");
  EXPECT_EQ(card->priority, 0);
  EXPECT_FALSE(card->is_pinned);
  EXPECT_EQ(card->notes, std::nullopt);
  EXPECT_EQ(card->goal_id, std::nullopt);
  EXPECT_EQ(card->sort_order, kMorningMs);
  EXPECT_EQ(card->created_at, kMorningMs);
  EXPECT_EQ(card->updated_at, kMorningMs);
  EXPECT_EQ(text_of(app().card_title_input), "");
  const std::string id = card->id;

  // Moving, even into the column it is in, saves it anew.
  for (const char* column : {"column-b", "column-b"}) {
    // Five seconds pass before each move, so every move has a distinct updated_at.
    harness_.clock().advance_ms(5000);
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::move_item_to_column(a, cx, id, column); });
    card = item_titled("Draft the plan");
    EXPECT_EQ(card->board_column_id, column);
    EXPECT_EQ(card->board_id, "board-1");
    EXPECT_EQ(card->updated_at, now());
    EXPECT_EQ(card->created_at, kMorningMs);
  }
  const auto items = app().items;
  count_redraws();
  // Moving an unknown item changes no list and does not redraw.
  with_app(
      [](ui::VeltoApp& a, ui::AppContext& cx) { ui::move_item_to_column(a, cx, "no-item", "column-a"); });
  EXPECT_EQ(app().items, items);
  EXPECT_EQ(redraws(), 0);
}

TEST_F(GoalBoardOps, PinningFlipsAndKeepsTheGoalsVersion) {
  store_goal_with_steps();
  build_guest();
  // The stored goal starts pinned, so the first toggle gives false and the second gives true. The
  // version stays 3 both times.
  for (bool pinned : {false, true}) {
    run([](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_goal_pinned(a, cx, "goal-1"); });
    settle();
    const Goal* goal = goal_titled("Run a marathon");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->is_pinned_to_week, pinned);
    EXPECT_EQ(goal->version, 3);
  }
  const auto goals = app().goals;
  // An unknown goal id leaves the goals as they were.
  run([](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_goal_pinned(a, cx, "goal-x"); });
  settle();
  EXPECT_EQ(app().goals, goals);
}

// A guest's delete removes the goal and its three steps but not goal-2's step. The step form is
// left on the deleted goal's id, and nothing is queued or synced.
TEST_F(GoalBoardOps, DeletingAGoalTakesItsStepsAndQueuesNothingForTheGuest) {
  store_goal_with_steps();
  build_guest();
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.goal_step_form = "goal-1"; });
  run([](ui::VeltoApp& a, ui::AppContext& cx) { ui::delete_goal(a, cx, "goal-1"); });
  settle();
  EXPECT_EQ(goal_titled("Run a marathon"), nullptr);
  EXPECT_EQ(steps_of("goal-1"), 0u);
  EXPECT_EQ(steps_of("goal-2"), 1u);
  EXPECT_EQ(app().goal_step_form, "goal-1");
  EXPECT_TRUE(outbox().empty());
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(sync_runs(), 0u);
}

TEST_F(GoalBoardOps, ASignedInGoalDeleteQueuesFourDeletesAndSyncsOnce) {
  store_goal_with_steps();
  build_signed_in();
  settle_start();
  // The start-up sync is parked first, so the counts below measure only the delete.
  ASSERT_TRUE(harness_.run_until_parked());  // the sync of start-up
  const std::size_t runs = sync_runs();
  // Only the operations pushed after this point are compared.
  const auto pushed_before = pushed().size();
  run([](ui::VeltoApp& a, ui::AppContext& cx) { ui::delete_goal(a, cx, "goal-1"); });
  settle();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(sync_runs(), runs + 1);
  EXPECT_TRUE(outbox().empty());
  const auto sent = pushed();
  // The goal is deleted first, then each of its three steps. The other goal's step is not sent.
  EXPECT_EQ(std::vector<Op>(sent.begin() + static_cast<std::ptrdiff_t>(pushed_before), sent.end()),
            (std::vector<Op>{{"goals", "DELETE"},
                             {"goal_steps", "DELETE"},
                             {"goal_steps", "DELETE"},
                             {"goal_steps", "DELETE"}}));
}

// Records made while signed in carry the account's user id as their owner. Adding a board pushes
// the board and its three columns, and adding the card pushes one item. The board and the card
// each lead to one sync run.
TEST_F(GoalBoardOps, SignedInRecordsCarryTheOwnerAndAreSent) {
  build_signed_in();
  settle_start();
  ASSERT_TRUE(harness_.run_until_parked());
  const std::size_t runs = sync_runs();
  type_into(app().board_name_input, "Home");
  run(&ui::add_board);
  settle();
  const Board* board = board_titled("Home");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->owner_id, account_.user_id);
  const std::string board_id = board->id;
  ASSERT_TRUE(harness_.run_until_parked());
  type_into(app().card_title_input, "Paint");
  const std::string column_id = columns_of(board_id).front().id;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_board_card(a, cx, board_id, column_id); });
  EXPECT_EQ(item_titled("Paint")->owner_id, account_.user_id);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(sync_runs(), runs + 2);
  EXPECT_EQ(pushed(), (std::vector<Op>{{"boards", "UPSERT"},
                                       {"board_columns", "UPSERT"},
                                       {"board_columns", "UPSERT"},
                                       {"board_columns", "UPSERT"},
                                       {"planner_items", "UPSERT"}}));
  EXPECT_TRUE(outbox().empty());
}

// With record writes failing, a delete keeps the goal and its steps. A board add keeps the lists,
// the selection and the typed name. A goal add keeps the step form and the typed title.
TEST_F(GoalBoardOps, ARefusedWriteStoresNothingAndKeepsWhatWasTyped) {
  store_goal_with_steps();
  build_guest();
  const auto selected = app().selected_board;
  const auto form = app().goal_step_form;
  const auto boards = app().boards;
  const auto columns = app().board_columns;
  fail_record_writes();

  run([](ui::VeltoApp& a, ui::AppContext& cx) { ui::delete_goal(a, cx, "goal-1"); });
  settle();
  EXPECT_NE(goal_titled("Run a marathon"), nullptr);
  EXPECT_EQ(steps_of("goal-1"), 3u);

  type_into(app().board_name_input, "Garden");
  run(&ui::add_board);
  settle();
  EXPECT_EQ(app().boards, boards);
  EXPECT_EQ(app().board_columns, columns);
  EXPECT_EQ(app().selected_board, selected);
  EXPECT_EQ(text_of(app().board_name_input), "Garden");

  type_into(app().goal_title_input, "Sleep early");
  run(&ui::add_goal);
  settle();
  EXPECT_EQ(goal_titled("Sleep early"), nullptr);
  EXPECT_EQ(app().goal_step_form, form);
  EXPECT_EQ(text_of(app().goal_title_input), "Sleep early");
  EXPECT_TRUE(outbox().empty());
}

// A refused add says so in the notice, in the window's language, and keeps the typed text.
TEST_F(GoalBoardOps, ARefusedAddShowsTheCouldNotSaveNotice) {
  store_goal_with_steps();
  build_guest();
  ASSERT_TRUE(app().selected_board.has_value());
  const std::string board = *app().selected_board;
  const std::string column = columns_of(board).front().id;
  // The step and card forms are open for the records the lines are typed for.
  with_app([&](ui::VeltoApp& a, ui::AppContext&) {
    a.goal_step_form = "goal-1";
    a.card_form_column = column;
  });
  fail_record_writes();
  struct Case {
    const char* name;
    ui::Entity<ui::TextInput> input;
    std::function<void(ui::VeltoApp&, ui::AppContext&)> add;
  };
  // The add functions are wrapped in std::function, so each case supplies its input and its add in
  // the same way.
  const Case cases[] = {
      {"goal", app().goal_title_input, ui::add_goal},
      {"goal step", app().goal_step_input,
       [](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, "goal-1"); }},
      {"board", app().board_name_input, ui::add_board},
      {"column", app().column_name_input, ui::add_board_column},
      {"card", app().card_title_input,
       [&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_board_card(a, cx, board, column); }},
  };
  // Both languages are run. The notice is reset before each add, so the check sees only that add's
  // notice.
  for (const bool persian : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      with_app([&](ui::VeltoApp& a, ui::AppContext&) {
        a.prefs.locale = persian ? Locale::Fa : Locale::En;
        a.notice.reset();
      });
      type_into(c.input, "Typed text");
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { c.add(a, cx); });
      settle();
      EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
      EXPECT_EQ(text_of(c.input), "Typed text");
    }
  }
  // No refused add queues anything.
  EXPECT_TRUE(outbox().empty());
}

// Only the later records of an operation are refused: the earlier ones must not stay behind.
TEST_F(GoalBoardOps, AGoalOrBoardIsNeverStoredHalf) {
  store_goal_with_steps();
  build_guest();
  // Temporary triggers on the entities table abort any delete of a goal step and any insert of a
  // board column. The goal row and the board row themselves would still be written.
  const Status made = store_->with_connection([](sqlite::Database& db) -> Status {
    return db.execute_batch(
        "CREATE TEMP TRIGGER refuse_steps BEFORE DELETE ON entities WHEN OLD.entity_type = 'goal_steps' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
        "CREATE TEMP TRIGGER refuse_columns BEFORE INSERT ON entities WHEN NEW.entity_type = 'board_columns' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  });
  ASSERT_TRUE(made.has_value());
  const auto boards = app().boards;
  run([](ui::VeltoApp& a, ui::AppContext& cx) { ui::delete_goal(a, cx, "goal-1"); });
  settle();
  // The goal survives even though only its steps' deletes were refused.
  EXPECT_NE(goal_titled("Run a marathon"), nullptr);
  EXPECT_EQ(steps_of("goal-1"), 3u);
  type_into(app().board_name_input, "Garden");
  run(&ui::add_board);
  settle();
  // The board is not listed even though only its columns' inserts were refused.
  EXPECT_EQ(app().boards, boards);
  EXPECT_EQ(text_of(app().board_name_input), "Garden");
}

// Enter adds a step only while the step form is open on a goal. It adds a card only while both a
// board and a card column are selected. Otherwise the typed text stays in the input.
TEST_F(GoalBoardOps, EnterAddsAStepOrACardOnlyWithItsFormOpen) {
  build_guest();
  const std::string board_id = *app().selected_board;
  const std::string column_id = columns_of(board_id).front().id;
  // The guest plan starts with at least one goal, which is used here.
  const std::string goal_id = app().goals.front().id;

  struct StepCase {
    bool form_open;
    bool adds;
  };
  for (const StepCase c : {StepCase{false, false}, StepCase{true, true}}) {
    SCOPED_TRACE(c.form_open);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.goal_step_form = c.form_open ? std::optional<std::string>(goal_id) : std::nullopt;
    });
    const std::size_t before = steps_of(goal_id);
    type_into(app().goal_step_input, "Stretch");
    submit(app().goal_step_input);
    EXPECT_EQ(steps_of(goal_id), before + (c.adds ? 1 : 0));
    EXPECT_EQ(text_of(app().goal_step_input), c.adds ? "" : "Stretch");
  }

  struct CardCase {
    bool board;
    bool column;
  };
  for (const CardCase c : {CardCase{false, true}, CardCase{true, false}, CardCase{true, true}}) {
    SCOPED_TRACE(std::to_string(c.board) + std::to_string(c.column));
    const std::string title = "Card " + std::to_string(c.board) + std::to_string(c.column);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.selected_board = c.board ? std::optional<std::string>(board_id) : std::nullopt;
      a.card_form_column = c.column ? std::optional<std::string>(column_id) : std::nullopt;
    });
    type_into(app().card_title_input, title);
    submit(app().card_title_input);
    const PlannerItem* card = item_titled(title);
    const bool adds = c.board && c.column;
    ASSERT_EQ(card != nullptr, adds);
    if (adds) {
      EXPECT_EQ(card->board_id, board_id);
      EXPECT_EQ(card->board_column_id, column_id);
      // After a card is added, the card form stays open on its column, ready for the next card.
      EXPECT_EQ(app().card_form_column, column_id);
    }
    EXPECT_EQ(text_of(app().card_title_input), adds ? "" : title);
  }
}

}  // namespace
}  // namespace velto::test
