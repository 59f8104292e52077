// Labels that could outgrow their boxes in the real window, in both languages and both window
// sizes: a board tab with a very long name, and a day's busy tag that names its hours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/app/app_texts.hpp"
#include "ui/shell/shell_fixture.hpp"

namespace velto::test {
namespace {

using ui::Bounds;

bool inside(const Bounds& inner, const Bounds& outer) {
  return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
         inner.x + inner.width <= outer.x + outer.width + 0.5f &&
         inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

class LabelsInTheirBoxes : public ShellFixture {
 protected:
  void start(const ShellLook& look, int32_t capacity_minutes = 240) {
    change_prefs([&](AppPreferences& p) {
      p.locale = look.locale;
      p.calendar_system = look.locale == Locale::Fa ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      p.numeral_system = look.locale == Locale::Fa ? NumeralSystem::Persian : NumeralSystem::Latin;
      p.daily_capacity_minutes = capacity_minutes;
    });
    build_guest();
    mount(look.size);
  }
  // Boards named `names`, in that order, after the starter board; returns their ids.
  std::vector<std::string> add_boards(const std::vector<std::string>& names) {
    std::vector<std::string> ids;
    change([&](ui::VeltoApp& a) {
      int64_t order = 100;
      for (const std::string& name : names) {
        Board board;
        board.id = "board-" + std::to_string(order);
        board.title = name;
        board.sort_order = order++;
        a.boards.push_back(board);
        ids.push_back(board.id);
      }
      ui::plan_lists_edited(a);
      a.view = ui::MainView::Boards;
    });
    return ids;
  }
};

std::string repeated(const std::string& word, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += word;
  return out;
}

// A name of 300 letters (and one of 2 MB) beside two short ones: every tab lies inside the board
// bar and the window with a visible width, and a press on it shows its board.
TEST_F(LabelsInTheirBoxes, EveryBoardTabStaysInSightBesideAVeryLongName) {
  for (const size_t length : {size_t{300}, size_t{2'000'000}}) {
    for (const ShellLook& look : kShellLooks) {
      SCOPED_TRACE(look.name() + ", a name of " + std::to_string(length) + " bytes");
      start(look);
      const bool persian = look.locale == Locale::Fa;
      const std::vector<std::string> ids = add_boards({repeated(persian ? "برنامه " : "Planning ", length),
                                                       persian ? "خانه" : "Home", persian ? "کار" : "Work"});
      const Bounds bar = bounds("board-bar");
      const Bounds column = bounds("main-scroll-viewport");
      ASSERT_TRUE(inside(bar, column));
      for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const Bounds tab = bounds("brd-" + id);
        EXPECT_TRUE(inside(tab, bar)) << tab.x << " " << tab.width << " in " << bar.x << " " << bar.width;
        EXPECT_GE(window().find("brd-" + id)->visible().width, 40);
        // A tab never takes the whole bar: the others stand beside it or on the next line.
        EXPECT_LE(tab.width, bar.width / 2);
        EXPECT_TRUE(press("brd-" + id));
        EXPECT_EQ(app().selected_board, id);
      }
      entity_ = {};
    }
  }
}

// Capacity 5 h with today reduced: the tag names the level and its hours where the card has
// room, the level alone where it has not, and stays inside today's card.
TEST_F(LabelsInTheirBoxes, AReducedDaysTagStaysInsideItsCard) {
  for (const ShellLook& look : kShellLooks) {
    SCOPED_TRACE(look.name());
    start(look, 300);
    change([](ui::VeltoApp& a) {
      BusyDay reduced;
      reduced.id = "busy-today";
      reduced.date = a.today;
      reduced.level = BusyLevel::Reduced;
      reduced.available_minutes = 150;
      a.busy_days.push_back(reduced);
      ui::plan_lists_edited(a);
    });
    const AppPreferences& prefs = app().prefs;
    const std::string whole = ui::busy_level_label(BusyLevel::Reduced, 300, prefs.busy_day_capacity_minutes,
                                                   prefs.locale, prefs.numeral_system);
    const std::string name = ui::busy_level_short_label(BusyLevel::Reduced, prefs.locale);
    const std::string today = app().today;
    const Bounds card = bounds("day-" + today);
    // The tag's pill: the first box inside it.
    const ui::LayoutNode* tag = window().find("busy-tag-" + today);
    ASSERT_NE(tag, nullptr);
    ASSERT_GT(tag->end, tag - window().layout().nodes.data() + 1);
    const Bounds pill = tag[1].bounds;
    EXPECT_TRUE(inside(pill, card)) << pill.x << " " << pill.width << " in " << card.x << " " << card.width;
    const std::string shown = text("busy-tag-" + today);
    EXPECT_TRUE(shown == whole || shown == name) << shown;
    if (look.locale == Locale::Fa) {
      EXPECT_EQ(shown, name);  // the whole Persian label is wider than a card
    }
    entity_ = {};
  }
}

}  // namespace
}  // namespace velto::test
