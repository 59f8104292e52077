// Which part of an element shows, asked while the next frame is built, and which rows of a long
// list to build for it.

#include "ui/framework/shown_band.hpp"

#include <gtest/gtest.h>

#include "ui/framework/testing.hpp"

namespace velto::ui {
namespace {

// A 300 × 300 window: a 100 px header, then a page that scrolls (200 px high) holding a 50 px
// heading, a horizontal strip that clips (it scrolls sideways) and, inside it, a 1,000 px list.
Element page() {
  return div()
      .size_full()
      .flex_col()
      .child(div().id("header").h(px(100)).no_shrink())
      .child(div()
                 .id("page")
                 .h(px(200))
                 .no_shrink()
                 .overflow_y_scroll()
                 .flex_col()
                 .child(div().id("heading").h(px(50)).no_shrink())
                 .child(div().id("strip").no_shrink().overflow_x_scroll().flex_row().child(
                     div().id("list").w(px(200)).h(px(1000)).no_shrink())));
}

TEST(ShownBand, FollowsScrollingSinceTheLastFrameAndTheClipsAround) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  w.set_root([](Window&) { return page(); });
  EXPECT_EQ(shown_band(w, "list"), std::nullopt);  // no frame yet
  w.draw();
  // The list starts at y 150; the page shows 100..300: the list's first 150 px.
  auto band = shown_band(w, "list");
  ASSERT_TRUE(band);
  EXPECT_FLOAT_EQ(band->top, 0);
  EXPECT_FLOAT_EQ(band->bottom, 150);

  // A wheel scroll moves the kept offset before any frame: the band moves with it at once.
  w.set_scroll_offset(w.id_path(*w.find("page")), {0, 450});
  band = shown_band(w, "list");
  ASSERT_TRUE(band);
  EXPECT_FLOAT_EQ(band->top, 400);
  EXPECT_FLOAT_EQ(band->bottom, 600);
  w.draw();  // and the frame agrees
  band = shown_band(w, "list");
  EXPECT_FLOAT_EQ(band->top, 400);
  EXPECT_FLOAT_EQ(band->bottom, 600);

  // Scrolled to its end, the list's last 200 px show.
  w.set_scroll_offset(w.id_path(*w.find("page")), {0, 850});
  w.draw();
  band = shown_band(w, "list");
  EXPECT_FLOAT_EQ(band->top, 800);
  EXPECT_FLOAT_EQ(band->bottom, 1000);

  // The heading is scrolled out of sight: an empty band.
  band = shown_band(w, "heading");
  ASSERT_TRUE(band);
  EXPECT_TRUE(band->empty());
}

TEST(ShownBand, RowsToBuildCoverTheBandAndItsMargins) {
  const struct {
    const char* what;
    size_t count;
    std::optional<ShownBand> band;
    RowSpan want;
  } cases[] = {
      // pitch 50, at least 40 per row, margin 100, 500 assumed when nothing is known
      {"unknown: the top part", 1000, std::nullopt, {0, 16}},
      {"top shown", 1000, ShownBand{0, 300}, {0, 11}},
      {"middle shown", 1000, ShownBand{10'000, 10'300}, {198, 212}},
      {"short list", 5, ShownBand{0, 300}, {0, 5}},
      {"end shown", 100, ShownBand{4'800, 5'000}, {94, 100}},
      {"below the view", 1000, ShownBand{0, 0}, {0, 4}},
      {"far past the end", 10, ShownBand{9'000, 9'000}, {10, 10}},
  };
  for (const auto& c : cases) {
    const RowSpan got = rows_to_build(c.count, c.band, 50, 40, 100, 500);
    EXPECT_EQ(got.first, c.want.first) << c.what;
    EXPECT_EQ(got.end, c.want.end) << c.what;
    // Whatever the row heights (40 or more), the built rows reach past the band's end.
    if (c.band && got.end < c.count) {
      EXPECT_GE(static_cast<float>(got.first) * 50 + static_cast<float>(got.end - got.first) * 40,
                c.band->bottom + 100)
          << c.what;
    }
  }
}

}  // namespace
}  // namespace velto::ui
