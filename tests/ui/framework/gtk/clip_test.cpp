// Painting and hit testing agree on what clips an absolutely positioned element: the clipping
// ancestors of its containing block, not every clipping ancestor in the tree.
#include <gtest/gtest.h>

#include <string>

#include "gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/testing.hpp"
#include "ui/framework/gtk/test_colors.hpp"

namespace velto::ui::gtk {
namespace {

using test::near;
using test::rgba8;

const Hsla kGreen = rgb_hex(0x00A000);

class GtkClip : public ::testing::Test {
 protected:
  void SetUp() override { test::gtk_ready(); }
  TestApp app_;
};

TEST_F(GtkClip, AbsoluteElementsAreClippedByTheirContainingBlocksClipsOnly) {
  OffscreenWindow offscreen(app_.app(), {300, 200});
  offscreen.window().set_root([](Window&) {
    // The box (20,20 100×100) clips. Inside it, under a half-transparent wrapper, "escape" is
    // placed against the root and lies outside the box; "kept" is placed against "holder",
    // inside the box, and reaches past its right edge; "after" is in flow and too wide.
    return div()
        .id("root")
        .relative()
        .size_full()
        .bg(kPage)
        .padding(px(20))
        .child(div()
                   .id("box")
                   .w(px(100))
                   .h(px(100))
                   .overflow_hidden()
                   .flex_col()
                   .child(div().id("wrapper").h(px(10)).opacity(0.5f).child(
                       div().id("escape").absolute().left(px(150)).top(px(30)).size(px(40)).bg(kRed)))
                   .child(div().id("holder").relative().h(px(40)).no_shrink().child(
                       div().id("kept").absolute().left(px(80)).top(px(0)).w(px(60)).h(px(20)).bg(kBlue)))
                   .child(div().id("after").w(px(200)).h(px(20)).no_shrink().bg(kGreen)));
  });
  auto rendered = offscreen.render_pixels();
  ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
  const Pixels& p = *rendered;
  Window& w = offscreen.window();
  ASSERT_EQ(w.bounds_of("escape"), (Bounds{150, 30, 40, 40}));
  ASSERT_EQ(w.bounds_of("kept"), (Bounds{100, 30, 60, 20}));
  ASSERT_EQ(w.bounds_of("after"), (Bounds{20, 70, 200, 20}));

  auto hit_id = [&](Point at) {
    int hit = w.layout().hit_test(at);
    return hit < 0 ? std::string() : w.layout().nodes[static_cast<size_t>(hit)].element->element_id();
  };
  const Pixels::Rgba8 page = rgba8(kPage);
  struct Case {
    Point at;
    const char* hit;
    Pixels::Rgba8 color;
  };
  const Pixels::Rgba8 half_red{static_cast<uint8_t>((255 + page.r) / 2), static_cast<uint8_t>(page.g / 2),
                               static_cast<uint8_t>(page.b / 2), 255};
  const Case cases[] = {
      // Outside the box, yet neither painted nor hit-tested away; still inside the wrapper's group.
      {{170, 50}, "escape", half_red},
      // The box's clip holds for an element placed inside the box...
      {{110, 40}, "kept", rgba8(kBlue)},
      {{140, 40}, "root", page},
      // ... and for what follows the escaped element.
      {{100, 80}, "after", rgba8(kGreen)},
      {{150, 80}, "root", page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hit << " at " << c.at.x << "," << c.at.y);
    EXPECT_EQ(hit_id(c.at), c.hit);
    EXPECT_TRUE(near(p.at(c.at), c.color, 4)) << test::describe(p.at(c.at));
  }
}

// A narrow window: seven day cards that may not shrink below 124 px overflow the vertical main
// column across its scroll axis. The column clips them on both axes, in English and mirrored,
// so the window's border and the sidebar stay as drawn.
TEST_F(GtkClip, NarrowMainColumnClipsOverflowingDayCards) {
  const Hsla border = rgb_hex(0x303040);
  const Hsla sidebar = rgb_hex(0xE4E8F0);
  const Hsla card = rgb_hex(0x3060D0);
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "Persian" : "English");
    OffscreenWindow offscreen(app_.app(), {960, 640});
    offscreen.window().set_root([&](Window&) {
      Element grid = div()
                         .id("grid")
                         .direction(mirrored ? FlexDirection::RowReverse : FlexDirection::Row)
                         .w_full()
                         .items_start()
                         .gap(rem(0.5));
      for (int d = 0; d < 7; ++d) {
        grid.child(
            div()
                .id("day-" + std::to_string(d))
                .flex_1()
                .min_w(px(124))
                .min_h(px(260))
                .padding(rem(0.5))
                .rounded(14)
                .border(2)
                .border_color(rgb_hex(0x1E3A80))
                .bg(card)
                .text_color(rgb_hex(0xFFFFFF))
                .child(text(mirrored ? "روز " + std::to_string(d + 1) : "Day " + std::to_string(d + 1))));
      }
      return div()
          .id("root")
          .relative()
          .size_full()
          .flex_col()
          .bg(kPage)
          .border(1)
          .border_color(border)
          .child(div().id("title-bar").h(px(46)).w_full().border_bottom(1).border_color(border))
          .child(div()
                     .id("main-row")
                     .direction(mirrored ? FlexDirection::RowReverse : FlexDirection::Row)
                     .flex_1()
                     .w_full()
                     .min_h(px(0))
                     .child(div().id("sidebar").w(px(218)).h_full().no_shrink().bg(sidebar))
                     .child(div()
                                .id("main-scroll-viewport")
                                .flex_1()
                                .min_w(px(0))
                                .h_full()
                                .overflow_y_scroll()
                                .padding(rem(1))
                                .flex_col()
                                .child(std::move(grid))));
    });
    auto rendered = offscreen.render_pixels();
    ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
    const Pixels& p = *rendered;
    ASSERT_TRUE(test::save_pixels(p, mirrored ? "narrow_main_column_fa.png" : "narrow_main_column_en.png"));
    Window& w = offscreen.window();
    // The cards reach past the column: 7 × 124 + 6 × 8 = 916 px in a 708 px content box.
    const Bounds last = *w.bounds_of("day-6");
    if (mirrored) {
      EXPECT_FLOAT_EQ(last.x, 741 - 16 - 916);
    } else {
      EXPECT_FLOAT_EQ(last.right(), 219 + 16 + 916);
    }
    const int sidebar_x = mirrored ? 850 : 100;
    const int inner_x = mirrored ? 3 : 956;  // inside the column, at its far end
    for (int y : {80, 150, 300}) {
      SCOPED_TRACE(testing::Message() << "row " << y);
      EXPECT_TRUE(near(p.at(0, y), rgba8(border))) << test::describe(p.at(0, y));
      EXPECT_TRUE(near(p.at(959, y), rgba8(border))) << test::describe(p.at(959, y));
      EXPECT_TRUE(near(p.at(sidebar_x, y), rgba8(sidebar))) << test::describe(p.at(sidebar_x, y));
      EXPECT_TRUE(near(p.at(inner_x, y), rgba8(card))) << test::describe(p.at(inner_x, y));
    }
    // Nothing is pressed beyond the column either.
    EXPECT_EQ(w.layout()
                  .nodes[static_cast<size_t>(w.layout().hit_test({mirrored ? 0.5f : 959.5f, 150}))]
                  .element->element_id(),
              "root");
  }
}

// A long scrolled list adds only what shows: rows wholly outside the list's clip add no nodes
// and their canvases are not painted, while what reaches into view from outside still paints (a
// shadow from the row below the view, unwrapped text running out of a box that lies outside).
TEST_F(GtkClip, WhatLiesOutsideTheClipsAddsNothingToTheFrame) {
  const Hsla row = rgb_hex(0xD8E0F0);
  int canvases = 0;
  OffscreenWindow offscreen(app_.app(), {300, 200});
  offscreen.window().set_root([&](Window&) {
    Element list = div().id("list").absolute().left(px(0)).top(px(0)).w(px(300)).h(px(120)).overflow_y_scroll().flex_col();
    for (int r = 0; r < 200; ++r) {
      Element item = div().id("row-" + std::to_string(r)).h(px(40)).no_shrink().bg(row).child(text("Row " + std::to_string(r)));
      item.child(canvas([&](const Bounds&, Painter&) { ++canvases; }).w(px(20)).h(px(20)));
      // The first row below the view casts its shadow up into it.
      if (r == 3) item = std::move(item).shadow({BoxShadow{rgb_hex(0x000000), {0, -12}, 4, 2}});
      list.child(std::move(item));
    }
    return div()
        .id("root")
        .relative()
        .size_full()
        .bg(kPage)
        .child(std::move(list))
        .child(div().id("strip").absolute().left(px(0)).top(px(150)).w(px(300)).h(px(40)).overflow_hidden().child(
            div().id("outside").absolute().left(px(-120)).top(px(0)).w(px(100)).h(px(40)).nowrap().text_color(kBlue).child(
                text("Text that runs well past its narrow box"))));
  });
  auto rendered = offscreen.render_pixels();
  ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
  const Pixels& p = *rendered;
  ASSERT_TRUE(test::save_pixels(p, "clipped_list.png"));
  Window& w = offscreen.window();
  ASSERT_EQ(w.bounds_of("row-3"), (Bounds{0, 120, 300, 40}));

  // Three rows show. The text nodes are theirs, the next row's (text counts while it lies within
  // a font size of the view, for glyphs can stand out of their lines) and the overflowing line's;
  // the canvases painted are theirs and the next row's (a canvas may paint a little past its
  // bounds).
  canvases = 0;
  GskRenderNode* node = frame_node(w, offscreen.text_system(), offscreen.images());
  EXPECT_LE(canvases, 4);
  EXPECT_GE(canvases, 3);
  ASSERT_NE(node, nullptr);
  GBytes* bytes = gsk_render_node_serialize(node);
  gsk_render_node_unref(node);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string serialized(data, size);
  g_bytes_unref(bytes);
  size_t texts = 0, fills = 0;
  for (size_t at = serialized.find("text {"); at != std::string::npos; at = serialized.find("text {", at + 1)) ++texts;
  for (size_t at = serialized.find("color {"); at != std::string::npos; at = serialized.find("color {", at + 1)) ++fills;
  EXPECT_EQ(texts, 5u);
  EXPECT_LE(fills, 6u);

  // The shadow of the row below the view darkens the bottom of the list.
  const Pixels::Rgba8 shaded = p.at(150, 117), plain = rgba8(row);
  EXPECT_LT(int(shaded.r) + shaded.g + shaded.b, int(plain.r) + plain.g + plain.b - 60) << test::describe(shaded);
  // The overflowing line shows in the strip.
  int blue = 0;
  for (int y = 150; y < 190; ++y) {
    for (int x = 0; x < 300; ++x) blue += p.at(x, y).b > p.at(x, y).r + 80 ? 1 : 0;
  }
  EXPECT_GT(blue, 50);
}

// The splash stage centres the logo; the halos, absolutely positioned without insets, centre on
// it too.
TEST_F(GtkClip, SplashHalosAreCentredOnTheLogo) {
  const Hsla outer = rgb_hex(0xFFC2CE);
  const Hsla inner = rgb_hex(0xFF8FA5);
  const Hsla logo = rgb_hex(0xFF4B6E);
  OffscreenWindow offscreen(app_.app(), {400, 300});
  offscreen.window().set_root([&](Window&) {
    return div().size_full().bg(kPage).flex_row().justify_center().items_center().child(
        div()
            .id("stage")
            .relative()
            .w(px(220))
            .h(px(220))
            .flex_row()
            .justify_center()
            .items_center()
            .child(div().id("outer").absolute().size(px(190)).rounded(9999).bg(outer))
            .child(div().id("inner").absolute().size(px(136.8f)).rounded(9999).bg(inner))
            .child(div().id("logo").size(px(88)).no_shrink().rounded(88 * 0.28125f).bg(logo)));
  });
  auto rendered = offscreen.render_pixels();
  ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
  const Pixels& p = *rendered;
  ASSERT_TRUE(test::save_pixels(p, "splash_halos.png"));
  Window& w = offscreen.window();
  const Bounds stage = *w.bounds_of("stage");
  ASSERT_EQ(stage, (Bounds{90, 40, 220, 220}));
  EXPECT_EQ(w.bounds_of("outer"), (Bounds{105, 55, 190, 190}));
  EXPECT_EQ(w.bounds_of("inner"), (Bounds{131.6f, 81.6f, 136.8f, 136.8f}));
  EXPECT_EQ(w.bounds_of("logo"), (Bounds{156, 106, 88, 88}));

  // Each colour's painted extent along the centre row and column: all centred on (200, 150).
  struct Ring {
    Hsla color;
    float radius;
  };
  for (const Ring& r : {Ring{outer, 95}, Ring{inner, 68.4f}}) {
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = 0; x < p.width; ++x) {
      if (near(p.at(x, 150), rgba8(r.color), 6)) {
        if (left < 0) left = x;
        right = x;
      }
    }
    for (int y = 0; y < p.height; ++y) {
      if (near(p.at(200, y), rgba8(r.color), 6)) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    SCOPED_TRACE(testing::Message() << "radius " << r.radius);
    EXPECT_NEAR((left + right + 1) / 2.0, 200, 1.0);
    EXPECT_NEAR((top + bottom + 1) / 2.0, 150, 1.0);
    EXPECT_NEAR(right + 1 - left, 2 * r.radius, 2.0);
    EXPECT_NEAR(bottom + 1 - top, 2 * r.radius, 2.0);
  }
  EXPECT_TRUE(near(p.at(200, 150), rgba8(logo))) << test::describe(p.at(200, 150));
  // The stage's corners lie outside the round halos.
  EXPECT_TRUE(near(p.at(110, 60), rgba8(kPage))) << test::describe(p.at(110, 60));
}

}  // namespace
}  // namespace velto::ui::gtk
