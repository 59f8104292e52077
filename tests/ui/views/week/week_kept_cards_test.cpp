// Day cards whose inputs did not change are taken from the window's last frame: what a window
// that kept them shows must be exactly what a window building everything afresh shows, through
// keystrokes and through every change that must build them again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ui/text_input/text_input.hpp"
#include "ui/views/week/week_fixture.hpp"

namespace velto::test {
namespace {

// Writes what a canvas paints.
class PaintLog final : public ui::Painter {
 public:
  std::ostringstream out;
  void paint_quad(const ui::Quad& q) override {
    out << "quad " << q.bounds.x << ',' << q.bounds.y << ',' << q.bounds.width << ',' << q.bounds.height << ' '
        << q.border_color.h << ',' << q.border_color.a << ';';
  }
  void stroke_path(const ui::Path& path, const ui::Stroke& stroke, ui::Hsla color) override {
    out << "stroke " << stroke.width << ' ' << color.h << ',' << color.l;
    for (const auto& c : path.commands()) out << ' ' << c.point.x << ',' << c.point.y;
    out << ';';
  }
  void fill_path(const ui::Path& path, ui::Hsla color) override {
    out << "fill " << color.h << ',' << color.l;
    for (const auto& c : path.commands()) out << ' ' << c.point.x << ',' << c.point.y;
    out << ';';
  }
  void paint_line(const ui::ShapedLine& line, ui::Point origin, float line_height) override {
    out << "line " << line.width << ' ' << origin.x << ',' << origin.y << ' ' << line_height << ';';
  }
};

// The two frames hold the same nodes in the same order, with the same ids, texts, styles,
// places, clips, listeners, interaction state and canvas paint.
void expect_same_frame(const ui::Window& kept, const ui::Window& fresh, const std::string& step) {
  SCOPED_TRACE(step);
  const auto& a = kept.layout().nodes;
  const auto& b = fresh.layout().nodes;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const ui::LayoutNode& x = a[i];
    const ui::LayoutNode& y = b[i];
    const std::string at = kept.id_path(x) + " (node " + std::to_string(i) + ")";
    ASSERT_EQ(kept.id_path(x), fresh.id_path(y)) << at;
    EXPECT_EQ(x.element->kind(), y.element->kind()) << at;
    EXPECT_EQ(x.element->text_content(), y.element->text_content()) << at;
    EXPECT_TRUE(x.style() == y.style()) << at;
    EXPECT_EQ(kept.layout().text_style(x), fresh.layout().text_style(y)) << at;
    EXPECT_EQ(x.parent, y.parent) << at;
    EXPECT_EQ(x.end, y.end) << at;
    EXPECT_EQ(x.bounds, y.bounds) << at;
    EXPECT_EQ(x.clip, y.clip) << at;
    EXPECT_EQ(x.reach, y.reach) << at;
    EXPECT_EQ(x.scroll_offset, y.scroll_offset) << at;
    EXPECT_EQ(x.content_size, y.content_size) << at;
    EXPECT_EQ(x.hovered, y.hovered) << at;
    EXPECT_EQ(x.pressed, y.pressed) << at;
    ASSERT_EQ(x.element->listeners().size(), y.element->listeners().size()) << at;
    for (size_t l = 0; l < x.element->listeners().size(); ++l) {
      EXPECT_EQ(x.element->listeners()[l].kind, y.element->listeners()[l].kind) << at;
    }
    if (x.element->kind() == ui::ElementKind::Canvas) {
      PaintLog px, py;
      x.element->canvas_paint()(x.bounds, px);
      y.element->canvas_paint()(y.bounds, py);
      EXPECT_EQ(px.out.str(), py.out.str()) << at;
    }
  }
}

class WeekKeptCardsTest : public WeekViewFixture {
 protected:
  // A window that has never drawn, so that it builds everything, showing the app as it is now;
  // hovered over `hover` when one is given, and with `focus` pressed when one is given.
  ui::Window& fresh_window(std::string_view hover = {}, std::string_view focus = {}) {
    fresh_ = std::make_unique<ui::Window>(harness_.app(), harness_.text_system(), window_->viewport());
    ui::Window& w = *fresh_;
    ui::TestApp* harness = &harness_;
    w.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window& win, ui::AppContext& cx) {
      return page_root(app, cx, harness->clock(),
                       [&win](std::string_view id) { return ui::shown_band(win, id); });
    });
    w.draw();
    if (!hover.empty()) {
      w.hover(hover);
      w.draw();
    }
    if (!focus.empty()) {
      w.press(focus);
      harness_.run_until_parked();
      w.draw();
    }
    return w;
  }

  void type(std::string_view text) {
    entity_.read().quick_capture_input.update([&](ui::TextInput& input, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(input, cx, std::nullopt, text);
    });
    draw();
  }

  std::unique_ptr<ui::Window> fresh_;

  // The element a node of the kept window's last frame shows.
  const ui::Element* element_of(std::string_view id) const {
    const ui::LayoutNode* n = window_->find(id);
    return n == nullptr ? nullptr : n->element;
  }
};

TEST_F(WeekKeptCardsTest, KeptCardsShowWhatAFreshBuildShows) {
  put(item_on("a", "2025-12-06"));
  PlannerItem b = item_on("b", "2025-12-08", 90);
  b.start_minute = 600;
  b.is_pinned = true;
  put(b);
  for (int k = 0; k < 5; ++k) {
    put(ItemSubtask{"s" + std::to_string(k), "a", "Step " + std::to_string(k), k == 0, k, 0, 1});
  }
  put(block_of("w", 540, 1020, true));
  put(BusyDay{"busy", "2025-12-09", BusyLevel::Busy, 60, {}});
  Goal goal;
  goal.id = "g1";
  goal.title = "Thesis";
  put(goal);
  for (int k = 0; k < 3; ++k) {
    GoalStep step;
    step.id = "gs" + std::to_string(k);
    step.goal_id = "g1";
    step.title = "Chapter " + std::to_string(k);
    step.is_done = k == 0;
    put(step);
  }
  open();
  expect_same_frame(*window_, fresh_window(), "first frame");

  // Keystrokes in quick capture change no card: each is the one the last frame had.
  const ui::Element* row = element_of("row-a");
  const ui::Element* goal_card = element_of("wk-goal-g1");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(goal_card, nullptr);
  for (std::string_view key : {"t", "o", " ", "2h"}) {
    type(key);
    EXPECT_EQ(element_of("row-a"), row) << "the card was built again after typing \"" << key << "\"";
    EXPECT_EQ(element_of("wk-goal-g1"), goal_card) << "the goals were built again after \"" << key << "\"";
    expect_same_frame(*window_, fresh_window(), "typed " + std::string(key));
  }

  struct Step {
    const char* name;
    std::function<void(ui::VeltoApp&)> change;
  };
  const std::vector<Step> steps = {
      {"next week", [](ui::VeltoApp& app) { app.week_anchor = "2025-12-13"; }},
      {"back to this week", [](ui::VeltoApp& app) { app.week_anchor = "2025-12-06"; }},
      {"Persian",
       [](ui::VeltoApp& app) {
         app.prefs.locale = Locale::Fa;
         app.prefs.numeral_system = NumeralSystem::Persian;
       }},
      {"Jalali", [](ui::VeltoApp& app) { app.prefs.calendar_system = CalendarSystem::Jalali; }},
      {"dark theme", [](ui::VeltoApp& app) { app.prefs.theme_mode = ThemeMode::Dark; }},
      {"English again",
       [](ui::VeltoApp& app) {
         app.prefs.locale = Locale::En;
         app.prefs.numeral_system = NumeralSystem::Latin;
         app.prefs.calendar_system = CalendarSystem::Gregorian;
       }},
      {"renamed item", [](ui::VeltoApp& app) { app.items[0].title = "A much longer title that wraps in its card"; }},
      {"subtask done", [](ui::VeltoApp& app) { app.subtasks[1].is_done = true; }},
      {"subtasks expanded", [](ui::VeltoApp& app) { app.expanded_subtasks.insert("a"); }},
      {"completed hidden", [](ui::VeltoApp& app) { app.prefs.show_completed_tasks = false; }},
      {"goal step done", [](ui::VeltoApp& app) { app.goal_steps[1].is_done = true; }},
      {"goal renamed", [](ui::VeltoApp& app) { app.goals[0].title = "Thesis, second draft"; }},
      {"second goal pinned",
       [](ui::VeltoApp& app) {
         Goal more = app.goals[0];
         more.id = "g2";
         app.goals.push_back(more);
       }},
  };
  for (const Step& step : steps) {
    change(step.change);
    expect_same_frame(*window_, fresh_window(), step.name);
    type("x");
    expect_same_frame(*window_, fresh_window(), std::string(step.name) + ", then a key");
  }

  // Another size lays the kept cards out again.
  window_->resize({1000, 700});
  draw();
  expect_same_frame(*window_, fresh_window(), "smaller window");
  window_->resize({1240, 800});
  draw();
  expect_same_frame(*window_, fresh_window(), "window size back");

  // The pointer over a card's button restyles it, and leaving it restyles it back.
  const std::string add = "add-day-2025-12-08";
  ASSERT_TRUE(window_->hover(add));
  draw();
  EXPECT_TRUE(window_->find(add)->hovered);
  expect_same_frame(*window_, fresh_window(add), "hovered");
  type("y");
  expect_same_frame(*window_, fresh_window(add), "hovered, then a key");
  window_->pointer_leave();
  draw();
  expect_same_frame(*window_, fresh_window(), "pointer gone");

  // With the focus on the capture line (pressed at the same place in both windows).
  press("quick-capture-field");
  type("z");
  ui::Window& focused = fresh_window({}, "quick-capture-field");
  draw();
  expect_same_frame(*window_, focused, "capture line focused");
}

TEST_F(WeekKeptCardsTest, ListenersOfKeptCardsReachTheApp) {
  put(item_on("a", "2025-12-06"));
  put(item_on("b", "2025-12-07"));
  open();
  const ui::Element* row = element_of("row-a");
  type("k");
  ASSERT_EQ(element_of("row-a"), row);
  // The check box and the star of a card taken from the last frame act on their item.
  auto item = [this](std::string_view id) {
    for (const PlannerItem& it : app().items) {
      if (it.id == id) return it;
    }
    return PlannerItem{};
  };
  press("chk-a");
  EXPECT_EQ(item("a").status, ItemStatus::Done);
  expect_same_frame(*window_, fresh_window(), "checked");
  type("l");
  press("pin-b");
  EXPECT_TRUE(item("b").is_pinned);
  expect_same_frame(*window_, fresh_window(), "pinned");
  type("m");
  press("add-day-2025-12-07");
  ASSERT_TRUE(app().item_editor.has_value());
}

}  // namespace
}  // namespace velto::test
