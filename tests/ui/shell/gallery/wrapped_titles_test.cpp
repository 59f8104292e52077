// Wrapped titles in the week's day cards, the wrap-up's rows, the goal cards and the board cards,
// painted with the real fonts in both languages and both window sizes: each title's box is as
// tall as the lines it draws (also after the window is made smaller, and on coming back to the
// view), every line a line height below the last whatever scripts it mixes, and every line
// starting at the edge of the title's own direction. Written as PNGs for review.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "storage/entity_savers.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/shell/root_render.hpp"

namespace velto::test {
namespace {

namespace gt = ui::gtk::test;

std::string repeated_to(const std::string& unit, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += unit;
  return out;
}

// A title in every list: its id, its text and the edge its lines start from.
struct Title {
  std::string id;
  std::string text;
  bool rtl;
};

const ui::MainView kViews[] = {ui::MainView::Week, ui::MainView::WrapUp, ui::MainView::Goals,
                               ui::MainView::Boards};
const char* view_name(ui::MainView v) {
  switch (v) {
    case ui::MainView::Week:
      return "week";
    case ui::MainView::WrapUp:
      return "wrapup";
    case ui::MainView::Goals:
      return "goals";
    default:
      return "boards";
  }
}

class WrappedTitles : public PlanOpsFixture {
 protected:
  void SetUp() override {
    if (!gt::gtk_ready()) GTEST_SKIP() << "no display";
  }

  // Each title as an item of today (so in the week, the wrap-up's open rows and a board's first
  // column) and as a goal.
  void store(const std::vector<Title>& titles) {
    Board board;
    board.id = "b1";
    board.title = "Board";
    ASSERT_TRUE(save_board(*store_, board.id, board, 1, false).has_value());
    BoardColumn column;
    column.id = "c1";
    column.board_id = "b1";
    column.title = "To do";
    ASSERT_TRUE(save_board_column(*store_, column.id, column, 1, false).has_value());
    for (size_t i = 0; i < titles.size(); ++i) {
      PlannerItem item;
      item.id = titles[i].id;
      item.title = titles[i].text;
      item.scheduled_date = kToday;
      item.duration_minutes = 45;
      item.board_id = "b1";
      item.board_column_id = "c1";
      item.sort_order = static_cast<int64_t>(i);
      ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
      Goal goal;
      goal.id = "g" + titles[i].id;
      goal.title = titles[i].text;
      goal.sort_order = static_cast<int64_t>(i);
      ASSERT_TRUE(save_goal(*store_, goal.id, goal, 1, false).has_value());
    }
  }

  void show(ui::MainView view, bool persian) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.view = view;
      a.prefs.locale = persian ? Locale::Fa : Locale::En;
      a.prefs.theme_mode = persian ? ThemeMode::Dark : ThemeMode::Light;
      a.prefs.calendar_system = persian ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      a.prefs.numeral_system = persian ? NumeralSystem::Persian : NumeralSystem::Latin;
      ui::apply_preferences_to_ui(a, cx);
      cx.notify();
    });
  }

  // The text nodes showing `text` whole in a wrapped box, with their boxes.
  static std::vector<const ui::LayoutNode*> shown(const ui::Window& w, const std::string& text) {
    std::vector<const ui::LayoutNode*> out;
    const ui::LayoutTree& tree = w.layout();
    for (const ui::LayoutNode& n : tree.nodes) {
      if (n.element->kind() != ui::ElementKind::Text || n.element->text_forms() > 1) continue;
      const ui::TextStyle& s = tree.text_style(n);
      if (s.wrap && !s.ellipsis && n.shown_text() == text) out.push_back(&n);
    }
    return out;
  }

  // Every title the window shows: as tall as its lines, each in its band and at its edge.
  static void check(ui::gtk::OffscreenWindow& off, const std::vector<Title>& titles,
                    const std::string& where) {
    ui::Window& w = off.window();
    const std::vector<ui::gtk::DrawnText> drawn_texts = ui::gtk::drawn_texts(w, off.text_system());
    for (const Title& t : titles) {
      const std::vector<const ui::LayoutNode*> nodes = shown(w, t.text);
      EXPECT_FALSE(nodes.empty()) << where << " " << t.id;
      for (const ui::LayoutNode* n : nodes) {
        SCOPED_TRACE(where + " " + t.id);
        const ui::TextStyle style = w.layout().text_style(*n);
        const ui::Bounds box = n->bounds;
        const float line = style.line_height_px();
        const ui::Bounds holder = w.layout().nodes[static_cast<size_t>(n->parent)].bounds;
        const std::vector<gt::PaintedLine> lines = gt::painted_lines(off.text_system(), t.text, style, box);
        ASSERT_FALSE(lines.empty());
        EXPECT_NEAR(static_cast<float>(lines.size()) * line, box.height, 0.5f);
        for (size_t k = 0; k < lines.size(); ++k) {
          const float band = box.y + static_cast<float>(k) * line;
          EXPECT_TRUE(lines[k].baseline > band && lines[k].baseline < band + line)
              << "line " << k << " of " << lines.size() << ": baseline " << lines[k].baseline
              << ", band from " << band;
          // At the edge of the box the title is placed in, not only of its own (which may be as
          // narrow as a short title).
          if (t.rtl) {
            EXPECT_NEAR(lines[k].right, holder.right(), 1.0f) << "line " << k;
          } else {
            EXPECT_NEAR(lines[k].left, holder.x, 1.0f) << "line " << k;
          }
        }
        // What the text system says it draws is what is painted.
        const std::vector<ui::Bounds> drawn =
            off.text_system().drawn_lines(t.text, style, box, ui::Bounds{-1e5f, -1e5f, 2e5f, 2e5f});
        ASSERT_EQ(drawn.size(), lines.size());
        EXPECT_NEAR(drawn.back().bottom(), box.bottom(), 0.5f);
        // And what the frame draws of it: in its box.
        const auto index = static_cast<int>(n - w.layout().nodes.data());
        for (const ui::gtk::DrawnText& d : drawn_texts) {
          if (d.node != index) continue;
          for (const ui::Bounds& l : d.lines) {
            EXPECT_GE(l.y, box.y - 0.05f);
            EXPECT_LE(l.bottom(), box.bottom() + 0.05f);
          }
        }
      }
    }
  }
};

TEST_F(WrappedTitles, AreAsTallAsTheirLinesInTheirBandsAtTheirOwnEdge) {
  const std::string mixed = "Plan برنامه هفته review با تیم and notes یادداشت‌ها ";
  const std::string persian_first =
      "برنامه هفته Plan the review با تیم و یادداشت‌های جلسه ";
  std::vector<Title> titles = {
      {"mixed", repeated_to(mixed, 300), false},
      {"persian", repeated_to(persian_first, 300), true},
      {"short-persian", "خرید نان و شیر", true},
      {"short-english", "Buy bread and milk", false},
      {"megabytes", repeated_to(mixed, 5 * 1024 * 1024), false},
      {"near", repeated_to("wait for its words ", 300), false},
  };
  store(titles);
  build_guest();

  // "near": words that only just pass the widths its narrow boxes have (the day cards' and the
  // board cards'), so that a box a little wider than the one it was measured at would draw
  // fewer lines than it holds.
  std::vector<std::pair<float, ui::TextStyle>> boxes;
  for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
    for (const ui::MainView view : kViews) {
      show(view, false);
      ui::gtk::OffscreenWindow off(harness_.app(), size);
      ui::mount_velto_app(off.window(), entity_);
      ASSERT_TRUE(off.render().has_value());
      for (const ui::LayoutNode* n : shown(off.window(), titles.back().text)) {
        if (n->bounds.width < 320) boxes.emplace_back(n->bounds.width, off.window().layout().text_style(*n));
      }
    }
  }
  ASSERT_FALSE(boxes.empty());
  {
    ui::gtk::OffscreenWindow off(harness_.app(), {1240, 800});
    std::string near;
    for (const auto& [width, style] : boxes) {
      const std::string word =
          gt::word_just_wider_than(off.text_system(), style, width, {"m", "n", "e", "i", "l"});
      if (!word.empty()) near += "a " + word + " ";
    }
    ASSERT_FALSE(near.empty());
    // Short enough for every line to show in a day card (a title is cut at about a window's height).
    titles.back().text = repeated_to(near, 200);
  }
  entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
    for (PlannerItem& item : a.items) {
      if (item.id == "near") item.title = titles.back().text;
    }
    for (Goal& goal : a.goals) {
      if (goal.id == "gnear") goal.title = titles.back().text;
    }
    ui::plan_lists_edited(a);
    cx.notify();
  });

  for (const bool persian : {false, true}) {
    for (const ui::MainView view : kViews) {
      const std::string name =
          std::string("wrapped_titles_") + view_name(view) + (persian ? "_fa_dark" : "_en_light");
      show(view, persian);
      // Drawn first at the default size, then made smaller, then left and shown again.
      ui::gtk::OffscreenWindow off(harness_.app(), {1240, 800});
      ui::mount_velto_app(off.window(), entity_);
      ASSERT_TRUE(off.render().has_value());
      check(off, titles, name);
      ASSERT_TRUE(off.save_png(gt::output_path(name + ".png")).has_value());
      off.window().scroll({700, 500}, 0, 600);
      ASSERT_TRUE(off.render().has_value());
      check(off, titles, name + " scrolled");
      ASSERT_TRUE(off.save_png(gt::output_path(name + "_scrolled.png")).has_value());
      off.window().resize({960, 640});
      ASSERT_TRUE(off.render().has_value());
      check(off, titles, name + " made smaller");
      ASSERT_TRUE(off.save_png(gt::output_path(name + "_small.png")).has_value());
      show(view == ui::MainView::Week ? ui::MainView::Goals : ui::MainView::Week, persian);
      ASSERT_TRUE(off.render().has_value());
      show(view, persian);
      ASSERT_TRUE(off.render().has_value());
      check(off, titles, name + " shown again");
    }
  }
}

}  // namespace
}  // namespace velto::test
