// The dialog frame: its veil closes, its card does not, and a tall card stays inside the window.
#include "ui/views/modals/dialog_frame.hpp"

#include <gtest/gtest.h>

#include "ui/framework/testing.hpp"
#include "ui/views/goal_progress.hpp"

namespace velto::ui {
namespace {

// Window fixture built around one dialog frame. The root closure captures this and reads rows and
// max_height each time it builds, so a test can change them and call draw again to lay the card
// out anew. Because of that capture, the object must stay where it was constructed.
struct FrameWindow {
  TestApp app;
  Window& window;
  int closes = 0;
  int rows = 3;
  Length max_height = px(600);

  // The window is 1240 by 800 by default, so a centred card's centre is at (620, 400). The draw at
  // the end of the constructor makes bounds and styles readable as soon as the object exists.
  explicit FrameWindow(Size size = {1240, 800}) : window(app.open_window(size)) {
    window.set_root([this](Window&) {
      std::vector<Element> body;
      for (int i = 0; i < rows; ++i) {
        // no_shrink keeps every row 40 px high, which the heights in
        // TallCardScrollsInsideTheWindow count on.
        body.push_back(div().id("row-" + std::to_string(i)).h(px(40)).no_shrink().child(text("Row")));
      }
      AppPreferences prefs;
      return div().id("root").relative().size_full().child(
          dialog_frame(build_palette(prefs),
                       DialogFrame{.backdrop_id = "veil",
                                   .card_id = "card",
                                   .card_width = px(460),
                                   .card_max_height = max_height,
                                   .on_close = [this](const MouseEvent&, EventContext&) { ++closes; }},
                       std::move(body)));
    });
    window.draw();
  }
};

TEST(DialogFrame, VeilClosesAndCardKeepsItsPresses) {
  FrameWindow fw;
  const Bounds card = *fw.window.bounds_of("card");
  EXPECT_FLOAT_EQ(card.width, 460);
  EXPECT_NEAR(card.center().x, 620, 0.5);
  EXPECT_NEAR(card.center().y, 400, 0.5);

  // A press on a row, and a left click just inside the card's left edge, stay inside the card and
  // must leave closes at zero.
  EXPECT_TRUE(fw.window.press("row-1"));
  fw.window.pointer_down(Point{card.x + 5, card.center().y}, MouseButton::Left);
  fw.window.pointer_up(Point{card.x + 5, card.center().y}, MouseButton::Left);
  EXPECT_EQ(fw.closes, 0);

  // Only the left button closes, and it closes on pointer_down: the following pointer_up adds
  // nothing.
  fw.window.pointer_down({10, 10}, MouseButton::Right);
  fw.window.pointer_up({10, 10}, MouseButton::Right);
  EXPECT_EQ(fw.closes, 0);
  fw.window.pointer_down({10, 10}, MouseButton::Left);
  EXPECT_EQ(fw.closes, 1);
  fw.window.pointer_up({10, 10}, MouseButton::Left);
  EXPECT_EQ(fw.closes, 1);
}

TEST(DialogFrame, LooksTheSameInEveryDialog) {
  FrameWindow fw;
  const Style& veil = *fw.window.style_of("veil");
  EXPECT_EQ(veil.position, Position::Absolute);
  EXPECT_EQ(veil.inset, Edges<Length>::all(px(0)));
  EXPECT_EQ(veil.padding, Edges<Length>::all(rem(1)));
  // The veil's colour is held as Hsla; it is compared here as 8-bit channels after conversion to
  // Rgba.
  const Rgba c = std::get<Hsla>(*veil.background).to_rgba();
  EXPECT_NEAR(c.r * 255, 15, 0.01);
  EXPECT_NEAR(c.g * 255, 16, 0.01);
  EXPECT_NEAR(c.b * 255, 18, 0.01);
  EXPECT_NEAR(c.a, 136.0 / 255.0, 1e-6);
  // The veil covers the whole window even though it has 1 rem of padding.
  EXPECT_EQ(*fw.window.bounds_of("veil"), (Bounds{0, 0, 1240, 800}));

  const Style& card = *fw.window.style_of("card");
  EXPECT_EQ(card.padding, Edges<Length>::all(rem(1.25f)));
  EXPECT_EQ(card.row_gap, rem(0.75f));
  EXPECT_EQ(card.border_widths, Edges<float>::all(2));
  ASSERT_EQ(card.shadows.size(), 1u);
  EXPECT_EQ(card.shadows[0].offset, (Point{0, 20}));
  EXPECT_EQ(card.shadows[0].blur, 48);
  EXPECT_EQ(card.shadows[0].spread, -6);
  EXPECT_NEAR(card.shadows[0].color.a, 1.0 / 3.0, 1e-6);
}

// The card is as tall as its rows, at most the caller's height, at most the window less 1 rem
// above and below; beyond that it scrolls and keeps its offset.
TEST(DialogFrame, TallCardScrollsInsideTheWindow) {
  struct Case {
    int rows;
    Length max_height;
    float height;  // window 800 high
  };
  // Height: 40 per row, 12 between rows, 20 padding and 2 border on each side.
  const Case cases[] = {
      {3, px(600), 3 * 40 + 2 * 12 + 44},
      {20, px(600), 600},
      {20, auto_length(), 800 - 32},
      {40, px(2000), 800 - 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    FrameWindow fw;
    // These fields are set after construction and take effect only on the redraw that follows.
    fw.rows = c.rows;
    fw.max_height = c.max_height;
    fw.window.draw();
    const Bounds card = *fw.window.bounds_of("card");
    EXPECT_FLOAT_EQ(card.height, c.height);
    EXPECT_NEAR(card.center().y, 400, 0.5);
  }
  // With 40 rows and the default 600 px cap, the card has room to scroll by 300.
  FrameWindow fw;
  fw.rows = 40;
  fw.window.draw();
  const Bounds card = *fw.window.bounds_of("card");
  EXPECT_TRUE(fw.window.scroll(card.center(), 0, 300));
  fw.window.draw();
  EXPECT_FLOAT_EQ(fw.window.scroll_offset(fw.window.id_path(*fw.window.find("card"))).y, 300);
  // Row 0 starts 22 px into the card (2 px of border and 20 px of padding), moved up by the
  // scroll.
  EXPECT_FLOAT_EQ(fw.window.bounds_of("row-0")->y, card.y + 22 - 300);
}

TEST(GoalProgress, RoundsHalvesAwayFromZero) {
  struct Case {
    int32_t done, total, percent;
  };
  // 1/8 is 12.5 and rounds to 13; 1/40 is 2.5 and rounds to 3; 0/0 gives 0 rather than dividing.
  for (const Case& c : {Case{1, 3, 33}, Case{2, 3, 67}, Case{1, 8, 13}, Case{0, 0, 0}, Case{3, 3, 100},
                        Case{0, 5, 0}, Case{1, 200, 1}, Case{1, 40, 3}}) {
    EXPECT_EQ(goal_progress_of(c.done, c.total).percent, c.percent) << c.done << "/" << c.total;
  }
  // Goal g has three steps, one of them done, so its ratio is 1/3. The step for "other" is not
  // counted for g.
  std::vector<GoalStep> steps(4);
  steps[0].goal_id = "g";
  steps[0].is_done = true;
  steps[1].goal_id = "g";
  steps[2].goal_id = "other";
  steps[2].is_done = true;
  steps[3].goal_id = "g";
  const GoalProgress p = goal_progress("g", steps);
  EXPECT_FLOAT_EQ(p.ratio, 1.0f / 3.0f);
  EXPECT_EQ(p.percent, 33);
  EXPECT_EQ(goal_progress("none", steps).percent, 0);

  // Counted for every goal in one pass, each goal's figures are the same.
  const GoalProgressTable table(steps);
  // The table must agree even for a goal with no steps and for the empty id.
  for (const char* goal : {"g", "other", "none", ""}) {
    EXPECT_EQ(table.of(goal).ratio, goal_progress(goal, steps).ratio) << goal;
    EXPECT_EQ(table.of(goal).percent, goal_progress(goal, steps).percent) << goal;
  }
}

}  // namespace
}  // namespace velto::ui
