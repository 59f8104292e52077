// The kanban boards screen: tabs, new boards, columns, cards, moves and the sideways scroll.

#include <gtest/gtest.h>

#include "ui/app/plan_saves.hpp"
#include "ui/views/planning/planning_view_fixture.hpp"

namespace velto::test {
namespace {

// Board tests that write boards, columns and cards into the store before build_plain loads them,
// and read the results back from app().
class BoardsView : public PlanningViewFixture {
 protected:
  // Stores a board with the given id, title, archived flag and sort order, and fails the test if
  // the save fails.
  void store_board(const std::string& id, const std::string& title, bool archived = false, int64_t sort = 0) {
    Board board;
    board.id = id;
    board.title = title;
    board.is_archived = archived;
    board.sort_order = sort;
    ASSERT_TRUE(save_board(*store_, id, board, 1, false).has_value());
  }
  // The column's title is "Column " plus its id, so its rendered text can be predicted from the id
  // alone.
  void store_column(const std::string& id, const std::string& board_id, int64_t sort_order) {
    BoardColumn column;
    column.id = id;
    column.board_id = board_id;
    column.title = "Column " + id;
    column.sort_order = sort_order;
    ASSERT_TRUE(save_board_column(*store_, id, column, 1, false).has_value());
  }
  // Every card goes on board b1, with one fixed scheduled date, into the given column with the
  // given status.
  void store_card(const std::string& id, const std::string& column_id, ItemStatus status = ItemStatus::Todo) {
    PlannerItem item;
    item.id = id;
    item.title = "Card " + id;
    item.status = status;
    item.board_id = "b1";
    item.board_column_id = column_id;
    item.scheduled_date = "2025-12-06";
    ASSERT_TRUE(save_planner_item(*store_, id, item, 1, false).has_value());
  }
  // Searches the loaded items by id and returns nullptr when none matches.
  const PlannerItem* item(const std::string& id) const {
    for (const auto& i : app().items) {
      if (i.id == id) return &i;
    }
    return nullptr;
  }
  // The column ids of the shown board, left to right on screen.
  std::vector<std::string> columns_on_screen() const {
    // Sorting by x gives the on-screen order whatever the reading direction; the ids only break
    // ties.
    std::vector<std::pair<float, std::string>> placed;
    for (const BoardColumn* c : ui::board_figures(app()).columns)
      placed.emplace_back(bounds("bcol-" + c->id).x, c->id);
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> out;
    for (auto& [x, id] : placed) out.push_back(id);
    return out;
  }
};

TEST_F(BoardsView, ANewBoardGetsTheColumnsOfTheLanguageInForce) {
  // One board creation: the locale in force, the board's name, and the expected text of its first
  // column, which is its title, its card count and the add-card button.
  struct Case {
    Locale locale;
    const char* name;
    const char* columns;
  };
  const Case cases[] = {
      {Locale::En, "Work", "To Do\n0\n+ Add Card"},
      {Locale::Fa, "خانه", "برای انجام\n0\n+ افزودن کارت"},
  };
  // With no boards stored, both the tabs and the column row render empty.
  build_plain(Locale::En);
  mount(Screen::Boards);
  EXPECT_EQ(text("board-tabs"), "");
  EXPECT_EQ(text("boards-cols-scroll"), "");  // no board: no columns and no add-column card
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The locale is set before each creation, so each new board takes its default columns in that
    // locale's language.
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.prefs.locale = c.locale;
      cx.notify();
    });
    type_into(app().board_name_input, c.name);
    press("create-board-btn");
    const auto figures = ui::board_figures(app());
    // A new board gets three columns.
    ASSERT_EQ(figures.columns.size(), 3u);
    EXPECT_EQ(text("bcol-" + figures.columns[0]->id), c.columns);
    // The new board becomes the selected one and is the one shown, and the name input is cleared.
    EXPECT_EQ(app().selected_board, figures.shown_board);
    EXPECT_EQ(text_of(app().board_name_input), "");
    EXPECT_TRUE(has("add-col-card"));
  }
  // The last board was created in Persian, so its third column's title holds the zero-width
  // non-joiner.
  EXPECT_EQ(ui::board_figures(app()).columns[2]->title, "انجام\u200cشده");
  // A blank name does nothing and keeps the input.
  type_into(app().board_name_input, "  ");
  press("create-board-btn");
  // A name of only spaces creates no board, so there are still the two made above.
  EXPECT_EQ(app().boards.size(), 2u);
  EXPECT_EQ(text_of(app().board_name_input), "  ");
}

TEST_F(BoardsView, ArrowsFollowTheColumnsAndMoveCards) {
  store_board("b1", "Main");
  store_column("c1", "b1", 0);
  store_column("c2", "b1", 1);
  store_column("c3", "b1", 2);
  store_card("k1", "c1");
  store_card("k2", "c2");
  store_card("k3", "c3");
  build_plain(Locale::En);
  mount(Screen::Boards);
  // A card in the first column has no left arrow and one in the last has no right arrow; a middle
  // card has both.
  EXPECT_FALSE(has("mv-l-k1"));
  EXPECT_EQ(text("mv-r-k1"), "→");
  EXPECT_EQ(text("mv-l-k2"), "←");
  EXPECT_TRUE(has("mv-r-k2"));
  EXPECT_FALSE(has("mv-r-k3"));
  EXPECT_EQ(columns_on_screen(), (std::vector<std::string>{"c1", "c2", "c3"}));
  // Moving right sends the card to the next column and leaves its status as it was.
  press("mv-r-k1");
  EXPECT_EQ(item("k1")->board_column_id, "c2");
  EXPECT_EQ(item("k1")->status, ItemStatus::Todo);
  press("mv-l-k3");
  EXPECT_EQ(item("k3")->board_column_id, "c2");
  // c2 now holds k1, k2 and k3, so its count line reads 3.
  EXPECT_EQ(text("bcol-c2").substr(0, 12), "Column c2\n3\n");

  // In Persian the first column stands at the right and its arrow points left, to the next.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.locale = Locale::Fa;
    cx.notify();
  });
  draw();
  EXPECT_EQ(columns_on_screen(), (std::vector<std::string>{"c3", "c2", "c1"}));
  // The right-move arrow shows ← in Persian, since the next column now stands to the left.
  EXPECT_EQ(text("mv-r-k2"), "←");
  EXPECT_EQ(text("mv-l-k2"), "→");
  EXPECT_LT(bounds("mv-l-k2").x, bounds("mv-r-k2").x);  // the group keeps its order
  // The right-move button still moves to the next column in sort order, now c3.
  press("mv-r-k2");
  EXPECT_EQ(item("k2")->board_column_id, "c3");
}

TEST_F(BoardsView, TickingACardTogglesItWhereItStandsAndItsTitleOpensTheEditor) {
  store_board("b1", "Main");
  store_column("c1", "b1", 0);
  store_column("c3", "b1", 1);
  store_card("k1", "c3");
  build_plain(Locale::En);
  mount(Screen::Boards);
  // Ticking marks the card done, and ticking again makes it open again; both times it stays in its
  // column.
  press("bchk-k1");
  EXPECT_EQ(item("k1")->status, ItemStatus::Done);
  EXPECT_EQ(item("k1")->board_column_id, "c3");
  press("bchk-k1");
  EXPECT_EQ(item("k1")->status, ItemStatus::Todo);
  EXPECT_EQ(item("k1")->board_column_id, "c3");
  // Pressing the title opens the item editor on that card.
  press("bedit-k1");
  ASSERT_TRUE(app().item_editor.has_value());
  EXPECT_EQ(app().item_editor->item.id, "k1");
}

TEST_F(BoardsView, ColumnOrderCancelledCardsAndASingleColumn) {
  store_board("b1", "Main");
  // Sort orders 5, 2, 2 and −3: columns sort ascending, with tie-a before tie-b at the shared 2.
  store_column("late", "b1", 5);
  store_column("tie-a", "b1", 2);
  store_column("tie-b", "b1", 2);
  store_column("negative", "b1", -3);
  store_board("b2", "Single", false, 1);
  store_column("only", "b2", 0);
  store_card("open", "tie-a");
  store_card("done", "tie-a", ItemStatus::Done);
  store_card("gone", "tie-a", ItemStatus::Cancelled);
  store_card("lonely", "only");
  build_plain(Locale::En);
  mount(Screen::Boards);
  EXPECT_EQ(columns_on_screen(), (std::vector<std::string>{"negative", "tie-a", "tie-b", "late"}));
  EXPECT_EQ(text("bcol-tie-a").substr(0, 13), "Column tie-a\n");
  // tie-a holds three cards, but its count is 2: the done card counts while the cancelled one is
  // neither counted nor shown.
  EXPECT_NE(text("bcol-tie-a").find("\n2\n"), std::string::npos);
  EXPECT_TRUE(has("bcard-done"));
  EXPECT_FALSE(has("bcard-gone"));
  // A done card stays on the board with its title struck through and its box ticked.
  EXPECT_TRUE(window().text_style_of("bedit-done")->strikethrough);
  EXPECT_EQ(text("bchk-done"), "✓");
  EXPECT_EQ(text("bchk-open"), "");
  // An empty column shows "0" and the add-card button.
  EXPECT_EQ(text("bcol-late"), "Column late\n0\n+ Add Card");

  // Pressing the second board's tab shows its single column, and a card there has no move arrows
  // at all.
  press("brd-b2");
  EXPECT_EQ(columns_on_screen(), (std::vector<std::string>{"only"}));
  EXPECT_FALSE(has("mv-l-lonely"));
  EXPECT_FALSE(has("mv-r-lonely"));
}

TEST_F(BoardsView, TheCardFormAddsTodaysCardsUntilATabIsPressed) {
  store_board("b1", "Main");
  store_column("c1", "b1", 0);
  store_column("c2", "b1", 1);
  store_board("b2", "Other", false, 1);
  // The default duration is set in the preferences before the build, so new cards take 40 minutes.
  change_prefs([](AppPreferences& p) { p.default_task_duration_minutes = 40; });
  build_plain(Locale::En);
  mount(Screen::Boards);
  // Opening c2's form closes c1's, so only one add-card form is open at a time.
  press("open-crd-c1");
  press("open-crd-c2");
  EXPECT_FALSE(has("add-crd-c1"));
  EXPECT_TRUE(has("add-crd-c2"));
  type_into(app().card_title_input, "Write the brief");
  // Enter in the title input adds the card to the open form's column with the fixed test date, the
  // default duration and the shown board.
  submit(app().card_title_input);
  const auto cards = ui::column_cards(app(), "c2");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0]->title, "Write the brief");
  EXPECT_EQ(cards[0]->scheduled_date, "2025-12-06");
  EXPECT_EQ(cards[0]->duration_minutes, 40);
  EXPECT_EQ(cards[0]->board_id, "b1");
  // The form stays open with its input cleared, ready for the next card.
  EXPECT_TRUE(has("add-crd-c2"));
  EXPECT_EQ(text_of(app().card_title_input), "");
  type_into(app().card_title_input, "Second");
  // The add button adds like Enter does.
  press("add-crd-c2");
  EXPECT_EQ(ui::column_cards(app(), "c2").size(), 2u);

  // A tab, even the shown one, closes the form; Enter then adds nothing.
  press("brd-b1");
  EXPECT_EQ(app().card_form_column, std::nullopt);
  EXPECT_FALSE(has("add-crd-c2"));
  type_into(app().card_title_input, "Third");
  submit(app().card_title_input);
  // With the form closed, Enter in the title input adds no card.
  EXPECT_EQ(ui::column_cards(app(), "c2").size(), 2u);

  // A column goes to the selected board and sorts after the others.
  type_into(app().column_name_input, "Review");
  press("add-col-btn");
  const auto figures = ui::board_figures(app());
  ASSERT_EQ(figures.columns.size(), 3u);
  EXPECT_EQ(figures.columns.back()->title, "Review");
  EXPECT_EQ(text_of(app().column_name_input), "");
}

TEST_F(BoardsView, AnArchivedOrMissingSelectionShowsTheFirstActiveBoard) {
  store_board("arch", "Archived", true, 0);
  store_column("ac", "arch", 0);
  store_board("b1", "First active", false, 1);
  store_column("c1", "b1", 0);
  build_plain(Locale::En);
  // Selects the archived board before the screen mounts.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.selected_board = "arch";
    cx.notify();
  });
  mount(Screen::Boards);
  // An archived board has no tab, and the first active board is shown and highlighted instead.
  EXPECT_FALSE(has("brd-arch"));
  EXPECT_EQ(ui::board_figures(app()).shown_board, "b1");
  EXPECT_TRUE(has("bcol-c1"));
  EXPECT_FALSE(has("bcol-ac"));
  EXPECT_EQ(window().style_of("brd-b1")->background, ui::Background(ui::build_palette(app().prefs).accent));

  // Every board archived: no tabs, no columns.
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    // Archives the last active board by saving it straight into the app's store.
    Board b = a.boards[1];
    b.is_archived = true;
    ASSERT_TRUE(save_board(a.store, b.id, b, 1, false).has_value());
  });
  // reload_plan reloads the plan, and run_until_parked waits until that work has finished before
  // drawing.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  ASSERT_TRUE(harness_.run_until_parked());
  draw();
  EXPECT_EQ(text("board-tabs"), "");
  EXPECT_EQ(text("boards-cols-scroll"), "");
}

TEST_F(BoardsView, EveryOfSixColumnsCanBeScrolledToAndUsed) {
  store_board("b1", "Main");
  // Six columns, more than the row shows at once, so the later ones start out of view.
  for (int i = 0; i < 6; ++i) store_column("c" + std::to_string(i), "b1", i);
  for (Locale locale : {Locale::En, Locale::Fa}) {
    SCOPED_TRACE(locale == Locale::En ? "English" : "Persian");
    if (locale == Locale::En) {
      // The app is built once, in English; the Persian pass switches the locale on the same app.
      build_plain(locale);
    } else {
      with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
        a.prefs.locale = Locale::Fa;
        // Closes the form opened on c5 in the English pass, so the press below is checked from a
        // closed form.
        a.card_form_column.reset();
        cx.notify();
      });
    }
    mount(Screen::Boards);
    const ui::Bounds area = bounds("boards-cols-scroll");
    // At first show the first column is in view at the row's start side.
    const ui::Bounds first = bounds("bcol-c0");
    // English starts the row at its left edge and Persian at its right; the last column then lies
    // past the far edge.
    if (locale == Locale::En) {
      EXPECT_NEAR(first.x, area.x, 1);
    } else {
      EXPECT_NEAR(first.right(), area.right(), 1);
    }
    if (locale == Locale::En) {
      EXPECT_GT(bounds("bcol-c5").right(), area.right());
    } else {
      EXPECT_LT(bounds("bcol-c5").x, area.x);
    }
    // The wheel turned toward the far end brings the last column and the add-column card in.
    const float toward_end = locale == Locale::En ? 400 : -400;
    // Ten turns of 400 go further than the row is long, so the row ends up at its far end.
    for (int i = 0; i < 10; ++i) window().scroll(area.center(), toward_end, 0);
    draw();
    const ui::Bounds last = bounds("add-col-card");
    // Half a pixel of slack allows for rounding; the add-column card must then lie wholly inside
    // the row.
    EXPECT_GE(last.x, area.x - 0.5f);
    EXPECT_LE(last.right(), area.right() + 0.5f);
    // The last column's add-card button works after the scroll.
    press("open-crd-c5");
    EXPECT_EQ(app().card_form_column, "c5");
    EXPECT_TRUE(has("add-crd-c5"));
  }
}

// A board's sideways scroll is its own: after one board was scrolled to its end, another board
// (chosen, or arrived by sync) opens on its first column, in both reading directions.
TEST_F(BoardsView, EachBoardOpensOnItsFirstColumn) {
  for (const char* board : {"b1", "b2"}) {
    // Board b1 gets sort order 1 and b2 gets 2, read from the digit in the id.
    store_board(board, std::string("Board ") + board, false, board[1] - '0');
    for (int i = 0; i < 6; ++i) store_column(std::string(board) + "c" + std::to_string(i), board, i);
  }
  for (Locale locale : {Locale::En, Locale::Fa}) {
    SCOPED_TRACE(locale == Locale::En ? "English" : "Persian");
    if (locale == Locale::En) {
      build_plain(locale);
    } else {
      with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
        a.prefs.locale = Locale::Fa;
        cx.notify();
      });
    }
    mount(Screen::Boards);
    const ui::Bounds area = bounds("boards-cols-scroll");
    // Checks that the board's first column is flush with the row's start edge, the left in English
    // and the right in Persian, within one pixel.
    auto first_in_view = [&](const std::string& board) {
      const ui::Bounds first = bounds("bcol-" + board + "c0");
      return locale == Locale::En ? std::abs(first.x - area.x) < 1 : std::abs(first.right() - area.right()) < 1;
    };
    EXPECT_TRUE(first_in_view("b1"));
    // A vertical wheel delta moves this row sideways as well, far enough that the first column
    // leaves view.
    for (int i = 0; i < 10; ++i) window().scroll(area.center(), 0, 400);  // a plain wheel, to the end
    draw();
    EXPECT_FALSE(first_in_view("b1"));
    // Switching to b2 shows it on its first column, and switching back shows b1 on its first
    // column too, not where it was scrolled to.
    press("brd-b2");
    EXPECT_EQ(ui::board_figures(app()).shown_board, "b2");
    EXPECT_TRUE(first_in_view("b2"));
    press("brd-b1");
    EXPECT_TRUE(first_in_view("b1"));
  }
}

}  // namespace
}  // namespace velto::test
