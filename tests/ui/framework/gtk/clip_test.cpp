// Painting and hit testing agree on what clips an absolutely positioned element: the clipping
// ancestors of its containing block, not every clipping ancestor in the tree.
#include <gtest/gtest.h>

#include <string>

#include "gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/testing.hpp"

namespace velto::ui::gtk {
namespace {

using test::near;
using test::rgba8;

const Hsla kPage = rgb_hex(0xF6F4EF);
const Hsla kRed = rgb_hex(0xFF0000);
const Hsla kBlue = rgb_hex(0x0000FF);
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

}  // namespace
}  // namespace velto::ui::gtk
