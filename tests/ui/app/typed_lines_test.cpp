// The typed line of a refused add belongs to the form it was typed in and the record that form
// was shown for: it comes back only into that form shown for that record and is stored there,
// never while the person edits the field; a change under a record still being created is
// refused with it; a close stores the lines still waiting. Refusals come from a second
// connection holding the store's file, as another program would.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

class TypedLines : public PlanOpsFixture {
 protected:
  // Two goals, two boards with two columns each, stored before the window starts.
  void store_records() {
    for (const char* id : {"goal-a", "goal-b"}) {
      Goal goal;
      goal.id = id;
      goal.title = id;
      goal.version = 1;
      ASSERT_TRUE(save_goal(*store_, goal.id, goal, 1, false).has_value());
    }
    for (const char* id : {"board-a", "board-b"}) {
      Board board;
      board.id = id;
      board.title = id;
      board.version = 1;
      ASSERT_TRUE(save_board(*store_, board.id, board, 1, false).has_value());
      for (const char* column_name : {"-one", "-two"}) {
        BoardColumn column;
        column.id = std::string(id) + column_name;
        column.board_id = id;
        column.title = column.id;
        column.sort_order = column_name[1] == 'o' ? 0 : 1;
        ASSERT_TRUE(save_board_column(*store_, column.id, column, 1, false).has_value());
      }
    }
  }

  void start_with_records() {
    store_records();
    build_guest();
    settle_start();
  }

  void set_locale(bool persian) {
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.locale = persian ? Locale::Fa : Locale::En;
      a.prefs.offline_smart_parser = false;
      a.notice.reset();
    });
  }

  // Typing and erasing as the person does, key by key: each edit is told to the window.
  static void person_types(const ui::Entity<ui::TextInput>& input, const std::string& text) {
    input.update([&](ui::TextInput& t, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(t, cx, std::nullopt, text);
    });
  }
  static void person_backspaces(const ui::Entity<ui::TextInput>& input, int times) {
    for (int i = 0; i < times; ++i) {
      input.update([](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_backspace(t, cx); });
    }
  }

  template <class T>
  static long count_titled(const Result<std::vector<T>>& list, const std::string& title,
                           const std::function<bool(const T&)>& also = {}) {
    EXPECT_TRUE(list.has_value());
    if (!list) return 0;
    return std::count_if(list->begin(), list->end(),
                         [&](const T& r) { return r.title == title && (!also || also(r)); });
  }
  long stored_steps(const std::string& title, const std::string& goal) const {
    return count_titled<GoalStep>(load_goal_steps(*store_), title,
                                  [&](const GoalStep& s) { return s.goal_id == goal; });
  }
  template <class T>
  static const T* find_listed(const std::vector<T>& list, const std::string& id) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == id; });
    return found == list.end() ? nullptr : &*found;
  }
  long stored_items(const std::string& title,
                    const std::function<bool(const PlannerItem&)>& also = {}) const {
    return count_titled<PlannerItem>(load_planner_items(*store_), title, also);
  }
  std::string lines_wait_notice(bool persian) const {
    return std::string(ui::kCouldNotSaveLinesWaitNotice.pick(persian));
  }

  void count_closes() {
    with_app([this](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [this] { ++closes_; }; });
  }
  int closes_ = 0;
};

// One form of a record: a step of a goal, a card of a column, a column of a board.
struct RecordForm {
  const char* name;
  ui::Entity<ui::TextInput> ui::VeltoApp::*field;
  std::function<void(ui::VeltoApp&, ui::AppContext&, const std::string&)> open;
  std::function<void(ui::VeltoApp&, ui::AppContext&, const std::string&)> add;
  std::string record_a, record_b;
  // How many stored records carry `title` under record `record`.
  std::function<long(const std::string& title, const std::string& record)> stored;
};

class TypedLinesOfRecords : public TypedLines {
 protected:
  // The board of one of the stored columns ("board-a-one").
  static std::string board_of(const std::string& column) { return column.substr(0, column.rfind('-')); }

  std::vector<RecordForm> forms() {
    auto steps = [this](const std::string& title, const std::string& goal) {
      return stored_steps(title, goal);
    };
    auto cards = [this](const std::string& title, const std::string& column) {
      return stored_items(title, [&](const PlannerItem& i) { return i.board_column_id == column; });
    };
    auto columns = [this](const std::string& title, const std::string& board) {
      return count_titled<BoardColumn>(load_board_columns(*store_), title,
                                       [&](const BoardColumn& c) { return c.board_id == board; });
    };
    return {
        {"step", &ui::VeltoApp::goal_step_input, ui::open_goal_step_form,
         [](ui::VeltoApp& a, ui::AppContext& cx, const std::string& goal) { ui::add_goal_step(a, cx, goal); },
         "goal-a", "goal-b", steps},
        {"card", &ui::VeltoApp::card_title_input,
         [](ui::VeltoApp& a, ui::AppContext& cx, const std::string& column) {
           ui::select_board(a, cx, board_of(column));
           ui::open_card_form(a, cx, column);
         },
         [](ui::VeltoApp& a, ui::AppContext& cx, const std::string& column) {
           ui::add_board_card(a, cx, board_of(column), column);
         },
         "board-a-one", "board-a-two", cards},
        {"column", &ui::VeltoApp::column_name_input, ui::select_board,
         [](ui::VeltoApp& a, ui::AppContext& cx, const std::string&) { ui::add_board_column(a, cx); },
         "board-a", "board-b", columns},
    };
  }
};

// A line refused after its form moved on to another record does not come back there, and Add
// there stores nothing of it; opened again for its own record the form takes it back, and Add
// stores it under that record.
TEST_F(TypedLinesOfRecords, ALineComesBackOnlyIntoTheFormOfItsOwnRecord) {
  start_with_records();
  for (const bool persian : {false, true}) {
    for (const RecordForm& f : forms()) {
      SCOPED_TRACE(std::string(f.name) + (persian ? " fa" : " en"));
      set_locale(persian);
      const std::string line = std::string(persian ? "نوشته زیر " : "Typed under ") + f.name;
      const ui::Entity<ui::TextInput> field = app().*f.field;
      give_up_quickly();
      hold_store_elsewhere();
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
        f.open(a, cx, f.record_a);
        set_input(field, line);
        f.add(a, cx, f.record_a);
        // Before the store answers, the person moves the form on to the other record.
        f.open(a, cx, f.record_b);
      });
      settle();
      release_store();
      EXPECT_EQ(text_of(field), "");
      EXPECT_EQ(app().notice, lines_wait_notice(persian));
      // Add in the other record's empty form stores nothing.
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.add(a, cx, f.record_b); });
      settle();
      EXPECT_EQ(text_of(field), "");
      EXPECT_EQ(f.stored(line, f.record_b), 0);

      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.open(a, cx, f.record_a); });
      EXPECT_EQ(text_of(field), line);
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.add(a, cx, f.record_a); });
      settle();
      EXPECT_EQ(f.stored(line, f.record_a), 1);
      EXPECT_EQ(f.stored(line, f.record_b), 0);
      EXPECT_EQ(text_of(field), "");
      EXPECT_FALSE(ui::lines_waiting(app()));
    }
  }
}

// A line back in its form that the person edits leaves with its own record however it leaves:
// the form moved on to another record, it waits for its own with what the person made of it
// (the field emptied), Add there stores nothing of it, and a close stores the edited line under
// its own record.
TEST_F(TypedLinesOfRecords, AnEditedLineGoesWithItsOwnRecordWhicheverWayItLeaves) {
  start_with_records();
  count_closes();
  for (const RecordForm& f : forms()) {
    SCOPED_TRACE(f.name);
    const std::string line = std::string("Typed under ") + f.name;
    const ui::Entity<ui::TextInput> field = app().*f.field;
    give_up_quickly();
    hold_store_elsewhere();
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      f.open(a, cx, f.record_a);
      set_input(field, line);
      f.add(a, cx, f.record_a);
    });
    settle();
    release_store();
    ASSERT_EQ(text_of(field), line);
    person_types(field, ", edited");
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.open(a, cx, f.record_b); });
    EXPECT_EQ(text_of(field), "");
    EXPECT_EQ(ui::drafts_kept(app()), 1u);
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.add(a, cx, f.record_b); });
    settle();
    EXPECT_EQ(f.stored(line + ", edited", f.record_b), 0);

    const int before = closes_;
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close(a, cx); });
    settle();
    EXPECT_EQ(closes_, before + 1);
    EXPECT_EQ(f.stored(line + ", edited", f.record_a), 1);
    EXPECT_EQ(f.stored(line + ", edited", f.record_b), 0);
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
  }
}

// A line is not given up for a record whose deletion is still pending: another answer meanwhile
// leaves it in its form, unquoted, and the deletion refused, it is stored there.
TEST_F(TypedLines, ARefusedDeleteKeepsTheLinesOfItsRecord) {
  start_with_records();
  give_up_quickly();
  hold_store_elsewhere();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::open_goal_step_form(a, cx, "goal-a");
    set_input(a.goal_step_input, "Step kept");
    ui::add_goal_step(a, cx, "goal-a");
  });
  settle();
  ASSERT_EQ(text_of(app().goal_step_input), "Step kept");
  // A pin of the other goal answered while goal-a's deletion waits, then the deletion refused.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::toggle_goal_pinned(a, cx, "goal-b");
    ui::delete_goal(a, cx, "goal-a");
  });
  settle();
  release_store();
  EXPECT_NE(find_listed(app().goals, "goal-a"), nullptr);
  EXPECT_EQ(text_of(app().goal_step_input), "Step kept");
  EXPECT_EQ(ui::drafts_kept(app()), 1u);
  EXPECT_EQ(app().notice_kind, ui::NoticeKind::Drafts);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, "goal-a"); });
  settle();
  EXPECT_EQ(stored_steps("Step kept", "goal-a"), 1);
}

// A line whose record is deleted while it waits cannot come back: the notice quotes it, in the
// window's language.
TEST_F(TypedLines, ALineWhoseRecordIsGoneIsQuotedInTheNotice) {
  start_with_records();
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    set_locale(persian);
    const std::string goal = persian ? "goal-a" : "goal-b";
    const std::string line = persian ? "گام بی‌هدف" : "Step of a gone goal";
    give_up_quickly();
    hold_store_elsewhere();
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      ui::open_goal_step_form(a, cx, goal);
      set_input(a.goal_step_input, line);
      ui::add_goal_step(a, cx, goal);
      a.goal_step_form.reset();
    });
    settle();
    release_store();
    ASSERT_TRUE(ui::lines_waiting(app()));
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::delete_goal(a, cx, goal); });
    settle();
    const std::string quoted =
        std::string(ui::kQuoteOpen.pick(persian)) + line + std::string(ui::kQuoteClose.pick(persian));
    EXPECT_EQ(app().notice, ui::fill_text(ui::kLinesRecordGoneNotice.pick(persian), quoted));
    EXPECT_FALSE(ui::lines_waiting(app()));
    EXPECT_EQ(stored_steps(line, goal), 0);
  }
}

// A step added to a goal whose own save is still waiting waits on it: the goal refused, the
// step is refused with it even where the file is free by its turn, and nothing is stored under
// the goal that does not exist, nor by a close. Both lines come back, the step's into the step
// form of the goal the title's next Add makes, and are stored there.
TEST_F(TypedLines, AStepOfANewGoalIsRefusedWithItAndComesBackUnderItsNextSave) {
  start_with_records();
  std::promise<void> goal_turn = hold_lane();
  type_into(app().goal_title_input, "Learn to sail");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal(a, cx); });
  const std::string first_goal = *app().goal_step_form;
  std::promise<void> step_turn = hold_lane();
  type_into(app().goal_step_input, "Buy a life vest");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, first_goal); });
  // The goal meets the file held; the step's turn comes once it is free.
  give_up_quickly();
  hold_store_elsewhere();
  goal_turn.set_value();
  ASSERT_TRUE(run_foreground_until([&] { return app().notice.has_value(); }));
  release_store();
  step_turn.set_value();
  settle();
  EXPECT_EQ(stored_steps("Buy a life vest", first_goal), 0);
  EXPECT_EQ(count_titled<Goal>(load_goals(*store_), "Learn to sail"), 0);
  EXPECT_EQ(text_of(app().goal_title_input), "Learn to sail");
  EXPECT_EQ(text_of(app().goal_step_input), "");
  EXPECT_TRUE(ui::lines_waiting(app()));

  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal(a, cx); });
  const std::string goal = *app().goal_step_form;
  EXPECT_NE(goal, first_goal);
  EXPECT_EQ(text_of(app().goal_step_input), "Buy a life vest");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, goal); });
  settle();
  EXPECT_EQ(count_titled<Goal>(load_goals(*store_), "Learn to sail"), 1);
  EXPECT_EQ(stored_steps("Buy a life vest", goal), 1);
  EXPECT_EQ(stored_steps("Buy a life vest", first_goal), 0);
  EXPECT_FALSE(ui::lines_waiting(app()));
}

// A refused goal title with no description waits while a description typed since stands in the
// form: it never joins it. The description is the next goal's, and the title comes back alone
// into the form that goal's Add emptied.
TEST_F(TypedLines, ARefusedTitleNeverJoinsADescriptionTypedSince) {
  start_with_records();
  give_up_quickly();
  hold_store_elsewhere();
  type_into(app().goal_title_input, "Refused title");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal(a, cx); });
  person_types(app().goal_description_input, "Typed since");
  settle();
  release_store();
  EXPECT_EQ(text_of(app().goal_title_input), "");
  EXPECT_EQ(text_of(app().goal_description_input), "Typed since");
  EXPECT_TRUE(ui::lines_waiting(app()));

  person_types(app().goal_title_input, "Other goal");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal(a, cx); });
  EXPECT_EQ(text_of(app().goal_title_input), "Refused title");
  EXPECT_EQ(text_of(app().goal_description_input), "");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal(a, cx); });
  settle();
  const auto goals = load_goals(*store_);
  EXPECT_EQ(
      count_titled<Goal>(goals, "Other goal", [](const Goal& g) { return g.description == "Typed since"; }),
      1);
  EXPECT_EQ(count_titled<Goal>(goals, "Refused title", [](const Goal& g) { return !g.description; }), 1);
}

// A line never comes back while the person edits its field: not when the person erases what
// they typed (by one key after another, or holding BackSpace past the start), and not in the
// middle of new typing; the submit of what they typed brings it back into the emptied field.
TEST_F(TypedLines, ALineNeverJumpsIntoAFieldThePersonEdits) {
  start_with_records();
  struct Form {
    const char* name;
    ui::Entity<ui::TextInput> ui::VeltoApp::*field;
    std::function<void(ui::VeltoApp&, ui::AppContext&)> submit;
  };
  const Form forms[] = {
      {"capture", &ui::VeltoApp::quick_capture_input, ui::quick_capture_submit},
      {"step", &ui::VeltoApp::goal_step_input,
       [](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, "goal-a"); }},
  };
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_goal_step_form(a, cx, "goal-a"); });
  for (const bool persian : {false, true}) {
    for (const Form& f : forms) {
      SCOPED_TRACE(std::string(f.name) + (persian ? " fa" : " en"));
      set_locale(persian);
      const ui::Entity<ui::TextInput> field = app().*f.field;
      const std::string refused = std::string(persian ? "پرداخت اجاره " : "Pay rent ") + f.name;
      const std::string typed = std::string(persian ? "خرید شیر " : "Buy milk ") + f.name;
      const std::string start = persian ? "خر" : "Bu";
      // Refused while the person has begun a new line: it waits.
      give_up_quickly();
      hold_store_elsewhere();
      type_into(field, refused);
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.submit(a, cx); });
      person_types(field, start);
      settle();
      release_store();
      EXPECT_EQ(text_of(field), start);
      // Erased key by key, and BackSpace held on past the start: the field stays empty.
      person_backspaces(field, 6);
      settle();
      EXPECT_EQ(text_of(field), "");
      person_types(field, typed);
      settle();
      EXPECT_EQ(text_of(field), typed);
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.submit(a, cx); });
      EXPECT_EQ(text_of(field), refused);
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.submit(a, cx); });
      settle();
      EXPECT_EQ(stored_items(typed) + stored_steps(typed, "goal-a"), 1);
      EXPECT_EQ(stored_items(refused) + stored_steps(refused, "goal-a"), 1);

      // Refused after the person typed and erased again: the field was edited, so it waits for
      // the next submit, an empty one too.
      give_up_quickly();
      hold_store_elsewhere();
      const std::string second = refused + "!";
      type_into(field, second);
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.submit(a, cx); });
      person_types(field, start);
      person_backspaces(field, 2);
      settle();
      release_store();
      EXPECT_EQ(text_of(field), "");
      EXPECT_EQ(app().notice, lines_wait_notice(persian));
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.submit(a, cx); });
      EXPECT_EQ(text_of(field), second);
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f.submit(a, cx); });
      settle();
      EXPECT_EQ(stored_items(second) + stored_steps(second, "goal-a"), 1);
    }
  }
}

// The lines-waiting notice holds while a line waits, and goes once the last one is back in its
// field (the field shows it; nothing waits any more).
TEST_F(TypedLines, TheLinesWaitingNoticeGoesOnceNoLineWaits) {
  start_with_records();
  give_up_quickly();
  hold_store_elsewhere();
  for (const char* line : {"First", "Second"}) {
    type_into(app().quick_capture_input, line);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  }
  person_types(app().quick_capture_input, "Typing");
  settle();
  release_store();
  const std::string notice = lines_wait_notice(ui::is_persian(app()));
  for (const char* back : {"First", "Second"}) {
    EXPECT_EQ(app().notice, notice);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
    EXPECT_EQ(text_of(app().quick_capture_input), back);
    settle();
  }
  EXPECT_EQ(app().notice, std::nullopt);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  settle();
  EXPECT_EQ(app().notice, std::nullopt);
  for (const char* line : {"First", "Second", "Typing"}) EXPECT_EQ(stored_items(line), 1) << line;
}

// Closing the window while lines wait stores them as their forms would, each under its own
// record, and the window closes once they are stored; what the person is typing now is not
// theirs to store. Refused at the close, they keep the window open with a notice that counts
// them; the next close tries them again, and only the notice's "close without them" lets them
// go. A close the system asks for stores them too.
TEST_F(TypedLines, AClosingWindowStoresTheLinesThatWait) {
  start_with_records();
  count_closes();
  auto refuse_lines = [&] {
    give_up_quickly();
    hold_store_elsewhere();
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
      ui::open_goal_step_form(a, cx, "goal-a");
      set_input(a.goal_step_input, "Step kept by the close");
      ui::add_goal_step(a, cx, "goal-a");
      ui::open_goal_step_form(a, cx, "goal-b");
      set_input(a.quick_capture_input, "Capture kept by the close");
      ui::quick_capture_submit(a, cx);
    });
    person_types(app().quick_capture_input, "Typing now");
    settle();
    ASSERT_TRUE(ui::lines_waiting(app()));
  };

  refuse_lines();
  // Still held at the close: refused again, the window stays open with the lines waiting.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close(a, cx); });
  EXPECT_EQ(closes_, 0);
  EXPECT_TRUE(ui::is_closing(app()));
  settle();
  EXPECT_EQ(closes_, 0);
  EXPECT_FALSE(ui::is_closing(app()));
  EXPECT_TRUE(app().close_kept_open);
  EXPECT_TRUE(ui::lines_waiting(app()));
  EXPECT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
  const bool persian = ui::is_persian(app());
  EXPECT_EQ(app().notice, ui::fill_text(ui::kDraftsKeptAtCloseNotice.pick(2, persian), persian ? "۲" : "2"));
  // The next close tries them again: still refused, the window stays.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close(a, cx); });
  settle();
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(ui::drafts_kept(app()), 2u);
  // Closing without them is the person's choice.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::close_without_drafts(a, cx); });
  EXPECT_EQ(closes_, 1);
  release_store();
  EXPECT_EQ(stored_steps("Step kept by the close", "goal-a"), 0);

  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "signal" : "window");
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.drafts.reset(); });
    set_input(app().quick_capture_input, "");
    refuse_lines();
    release_store();
    const int before = closes_;
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      if (by_signal) {
        ui::request_close_by_signal(a, cx);
      } else {
        ui::request_close(a, cx);
      }
    });
    EXPECT_EQ(closes_, before);
    settle();
    EXPECT_EQ(closes_, before + 1);
    EXPECT_EQ(stored_steps("Step kept by the close", "goal-a"), by_signal ? 2 : 1);
    EXPECT_EQ(stored_steps("Step kept by the close", "goal-b"), 0);
    EXPECT_EQ(stored_items("Capture kept by the close"), by_signal ? 2 : 1);
    EXPECT_EQ(stored_items("Typing now"), 0);
  }
}

// A close stores every draft kept, those back in their form too: a new goal's title given back
// into the goal form and the step waiting under it are both stored, the step under the goal
// the close makes, and the window closes.
TEST_F(TypedLines, ACloseStoresAGoalBackInItsFormAndTheStepWaitingUnderIt) {
  start_with_records();
  count_closes();
  std::promise<void> goal_turn = hold_lane();
  type_into(app().goal_title_input, "Learn to sail");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal(a, cx); });
  const std::string first_goal = *app().goal_step_form;
  type_into(app().goal_step_input, "Buy a life vest");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, first_goal); });
  give_up_quickly();
  hold_store_elsewhere();
  goal_turn.set_value();
  settle();
  release_store();
  ASSERT_EQ(text_of(app().goal_title_input), "Learn to sail");
  ASSERT_TRUE(ui::lines_waiting(app()));

  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close(a, cx); });
  settle();
  EXPECT_EQ(closes_, 1);
  const auto goals = load_goals(*store_);
  ASSERT_EQ(count_titled<Goal>(goals, "Learn to sail"), 1);
  const auto goal =
      std::find_if(goals->begin(), goals->end(), [](const Goal& g) { return g.title == "Learn to sail"; });
  EXPECT_NE(goal->id, first_goal);
  EXPECT_EQ(stored_steps("Buy a life vest", goal->id), 1);
  EXPECT_EQ(text_of(app().goal_title_input), "");
}

// The close that stayed for a refused line does not let the next close drop it: with the file
// free the next close stores it (and not what is merely typed), then the window closes.
TEST_F(TypedLines, TheNextCloseStoresTheLineTheFirstCouldNot) {
  start_with_records();
  count_closes();
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    set_locale(persian);
    const std::string line = persian ? "خط منتظر" : "Waiting line";
    const std::string typing = persian ? "در حال نوشتن" : "Typing";
    give_up_quickly();
    hold_store_elsewhere();
    type_into(app().quick_capture_input, line);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
    person_types(app().quick_capture_input, typing);
    settle();
    const int before = closes_;
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close(a, cx); });
    settle();
    EXPECT_EQ(closes_, before);
    EXPECT_EQ(app().notice,
              ui::fill_text(ui::kDraftsKeptAtCloseNotice.pick(1, persian), persian ? "۱" : "1"));
    release_store();
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close(a, cx); });
    settle();
    EXPECT_EQ(closes_, before + 1);
    EXPECT_EQ(stored_items(line), 1);
    EXPECT_EQ(stored_items(typing), 0);
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
    set_input(app().quick_capture_input, "");
  }
}

// A line refused twice and then stored leaves no notice saying that lines wait.
TEST_F(TypedLines, TheLinesWaitNoticeGoesAfterALineRefusedTwiceIsStored) {
  start_with_records();
  give_up_quickly();
  hold_store_elsewhere();
  type_into(app().quick_capture_input, "Twice refused");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  person_types(app().quick_capture_input, "Other");
  settle();
  ASSERT_EQ(app().notice, lines_wait_notice(ui::is_persian(app())));
  // "Other" is refused too; the first line comes back and is refused again.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  ASSERT_EQ(text_of(app().quick_capture_input), "Twice refused");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  settle();
  release_store();
  for (int i = 0; i < 3 && !text_of(app().quick_capture_input).empty(); ++i) {
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
    settle();
  }
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  settle();
  EXPECT_EQ(stored_items("Twice refused"), 1);
  EXPECT_EQ(stored_items("Other"), 1);
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
  EXPECT_EQ(app().notice, std::nullopt);
}

// A goal deleted after a step was added to it does not wait on the step: the step refused, the
// delete is still stored in its own turn, and the step's line is quoted as having lost its goal.
TEST_F(TypedLines, ADeleteMadeAfterARefusedStepIsStored) {
  start_with_records();
  const Status refused = store_->with_connection([](sqlite::Database& db) -> Status {
    return db.execute_batch(
        "CREATE TEMP TRIGGER refuse_steps BEFORE INSERT ON entities WHEN NEW.entity_type = 'goal_steps' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  });
  ASSERT_TRUE(refused.has_value());
  std::promise<void> turn = hold_lane();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::open_goal_step_form(a, cx, "goal-a");
    set_input(a.goal_step_input, "Step of a deleted goal");
    ui::add_goal_step(a, cx, "goal-a");
    ui::delete_goal(a, cx, "goal-a");
  });
  turn.set_value();
  settle();
  EXPECT_EQ(count_titled<Goal>(load_goals(*store_), "goal-a"), 0);
  EXPECT_EQ(find_listed(app().goals, "goal-a"), nullptr);
  const bool persian = ui::is_persian(app());
  const std::string quoted = std::string(ui::kQuoteOpen.pick(persian)) + "Step of a deleted goal" +
                             std::string(ui::kQuoteClose.pick(persian));
  EXPECT_EQ(app().notice, ui::fill_text(ui::kLinesRecordGoneNotice.pick(persian), quoted));
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
}

}  // namespace
}  // namespace velto::test
