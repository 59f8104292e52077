// The painting primitives rendered offscreen and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gtk_fixture.hpp"
#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/gtk/test_colors.hpp"

namespace velto::ui::gtk {
namespace {

using test::near;
using test::render_snapshot;
using test::rgba8;

const Hsla kBlack = rgb_hex(0x000000);
constexpr Pixels::Rgba8 kClear{0, 0, 0, 0};

TEST(GtkPaint, RadiiScaleDownTogetherLikeCss) {
  struct Case {
    Bounds box;
    Corners<float> in;
    Corners<float> out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {{0, 0, 100, 40}, Corners<float>::all(10), Corners<float>::all(10)},
      // A pill: 999 on every corner becomes half the height.
      {{0, 0, 100, 40}, Corners<float>::all(999), Corners<float>::all(20)},
      {{0, 0, 36, 36}, Corners<float>::all(9999), Corners<float>::all(18)},
      // One factor for all corners, from the most crowded side (the right side: 90 on 40 px).
      {{0, 0, 100, 40}, {30, 90, 0, 0}, {30 * 40.0f / 90, 40, 0, 0}},
      {{0, 0, 100, 40}, {-5, nan, 8, 0}, {0, 0, 8, 0}},
      {{0, 0, 0, 0}, Corners<float>::all(5), Corners<float>::all(0)},
  };
  for (const Case& c : cases) {
    Corners<float> r = fit_radii(c.box, c.in);
    EXPECT_NEAR(r.top_left, c.out.top_left, 1e-3);
    EXPECT_NEAR(r.top_right, c.out.top_right, 1e-3);
    EXPECT_NEAR(r.bottom_right, c.out.bottom_right, 1e-3);
    EXPECT_NEAR(r.bottom_left, c.out.bottom_left, 1e-3);
  }
}

TEST(GtkPaint, SolidAndRoundedFills) {
  Pixels p = render_snapshot({200, 120}, [](GtkSnapshot* s) {
    fill_box(s, {10, 10, 60, 40}, {}, kRed);
    fill_box(s, {100, 10, 80, 80}, Corners<float>::all(999), hsla(0.6667f, 1, 0.5f, 0.5f));
  });
  EXPECT_TRUE(near(p.at(40, 30), rgba8(kRed))) << test::describe(p.at(40, 30));
  EXPECT_EQ(p.at(5, 5), kClear);
  EXPECT_EQ(p.at(70, 30), kClear);  // the right edge is exclusive
  // A circle: the corner of its box stays clear, its centre has the colour at half alpha.
  Pixels::Rgba8 centre = p.at(140, 50);
  EXPECT_TRUE(near(centre, {0, 0, 255, 128}, 2)) << test::describe(centre);
  EXPECT_EQ(p.at(103, 13).a, 0);
}

TEST(GtkPaint, GradientsFollowTheCssAngle) {
  const Hsla from = rgb_hex(0xFF3366), to = rgb_hex(0xFF6B35);
  const Hsla top = white(), bottom = kBlack;
  Pixels p = render_snapshot({220, 100}, [&](GtkSnapshot* s) {
    fill_box_gradient(s, {0, 0, 100, 100}, {}, 135, {from, 0}, {to, 1});
    fill_box_gradient(s, {120, 0, 100, 100}, {}, 180, {top, 0}, {bottom, 1});
  });
  // 135 degrees runs from the top-left corner to the bottom-right corner; the other two
  // corners of a square sit halfway.
  EXPECT_TRUE(near(p.at(0, 0), rgba8(from), 4)) << test::describe(p.at(0, 0));
  EXPECT_TRUE(near(p.at(99, 99), rgba8(to), 4)) << test::describe(p.at(99, 99));
  EXPECT_TRUE(near(p.at(99, 0), p.at(0, 99), 3));
  EXPECT_NEAR(p.at(99, 0).g, (0x33 + 0x6B) / 2, 4);
  // 180 degrees runs straight down: rows are uniform, top white, bottom black.
  EXPECT_GT(p.at(170, 1).r, 245);
  EXPECT_LT(p.at(170, 98).r, 10);
  EXPECT_EQ(p.at(121, 50), p.at(218, 50));
}

TEST(GtkPaint, BordersPerSide) {
  Pixels p = render_snapshot({120, 120}, [](GtkSnapshot* s) {
    stroke_border(s, {10, 10, 100, 100}, {}, Edges<float>{4, 0, 1, 2}, kBlue);
  });
  const Pixels::Rgba8 blue = rgba8(kBlue);
  EXPECT_TRUE(near(p.at(60, 13), blue));   // top: 4 px
  EXPECT_EQ(p.at(60, 14).a, 0);
  EXPECT_TRUE(near(p.at(60, 109), blue));  // bottom: 1 px
  EXPECT_EQ(p.at(60, 108).a, 0);
  EXPECT_TRUE(near(p.at(11, 60), blue));   // left: 2 px
  EXPECT_EQ(p.at(12, 60).a, 0);
  EXPECT_EQ(p.at(109, 60).a, 0);           // right: none
}

TEST(GtkPaint, ShadowsOffsetBlurSpreadAndOrder) {
  // Box (80, 20) 40 × 40, its bottom at y = 60.
  const Bounds box{80, 20, 40, 40};
  auto shadow_only = [&](std::vector<ShadowSpec> shadows) {
    return render_snapshot({200, 140}, [&](GtkSnapshot* s) { paint_shadows(s, box, {}, shadows); });
  };
  // Zero blur: a hard copy of the box 10 px lower, outside the box only.
  Pixels hard = shadow_only({{kBlack, {0, 10}, 0, 0}});
  EXPECT_TRUE(near(hard.at(100, 65), rgba8(kBlack)));
  EXPECT_EQ(hard.at(100, 71).a, 0);
  EXPECT_EQ(hard.at(100, 40).a, 0);  // never under the box itself

  // Blur 12: the shadow fades out about 12 px beyond the offset edge.
  Pixels soft = shadow_only({{kBlack, {0, 10}, 12, 0}});
  EXPECT_GT(soft.at(100, 75).a, 0);
  EXPECT_EQ(soft.at(100, 84).a, 0);
  EXPECT_LT(soft.at(100, 75).a, 200);

  // Negative spread shrinks the shadow: with offset 20 and spread −6 it spans x 86..114.
  Pixels shrunk = shadow_only({{kBlack, {0, 20}, 0, -6}});
  EXPECT_TRUE(near(shrunk.at(100, 70), rgba8(kBlack)));
  EXPECT_EQ(shrunk.at(84, 70).a, 0);
  EXPECT_EQ(shrunk.at(100, 75).a, 0);  // 20 − 6 below the bottom is y 74

  // The first shadow listed is painted on top.
  Pixels layered = shadow_only({{kRed, {0, 10}, 0, 0}, {kBlue, {0, 10}, 0, 0}});
  EXPECT_TRUE(near(layered.at(100, 65), rgba8(kRed)));
}

TEST(GtkPaint, ClipsAndGroupOpacity) {
  Pixels p = render_snapshot({200, 100}, [](GtkSnapshot* s) {
    // A rounded clip (a circle of 80 px) around a larger square.
    push_clip(s, {10, 10, 80, 80}, Corners<float>::all(40));
    fill_box(s, {0, 0, 100, 100}, {}, kRed);
    gtk_snapshot_pop(s);
    // A rectangular clip cutting a square in half.
    push_clip(s, {100, 10, 40, 80}, {});
    fill_box(s, {100, 10, 80, 80}, {}, kRed);
    gtk_snapshot_pop(s);
    // Group opacity: the blue square covers the red one inside the group, then the whole
    // group is blended once, so the overlap is blue at half alpha (not purple).
    gtk_snapshot_push_opacity(s, 0.5);
    fill_box(s, {150, 20, 30, 30}, {}, kRed);
    fill_box(s, {160, 30, 30, 30}, {}, kBlue);
    gtk_snapshot_pop(s);
  });
  EXPECT_TRUE(near(p.at(50, 50), rgba8(kRed)));
  EXPECT_EQ(p.at(13, 13).a, 0);
  EXPECT_EQ(p.at(5, 50).a, 0);
  EXPECT_TRUE(near(p.at(120, 50), rgba8(kRed)));
  EXPECT_EQ(p.at(150, 50).a, 0);
  Pixels::Rgba8 overlap = p.at(170, 40);
  EXPECT_TRUE(near(overlap, {0, 0, 255, 128}, 2)) << test::describe(overlap);
}

TEST(GtkPaint, StrokedPathsUseButtCapsAndMiterJoins) {
  Pixels p = render_snapshot({200, 140}, [](GtkSnapshot* s) {
    std::vector<PathCommand> line = {{PathCommand::MoveTo, {20, 20}}, {PathCommand::LineTo, {180, 20}}};
    EXPECT_TRUE(paint_path(s, line, {false, 10, kRed}));
    // A right-angled corner at (100, 60): the miter reaches 5·√2 ≈ 7 px above the vertex.
    std::vector<PathCommand> corner = {
        {PathCommand::MoveTo, {40, 120}}, {PathCommand::LineTo, {100, 60}}, {PathCommand::LineTo, {160, 120}}};
    EXPECT_TRUE(paint_path(s, corner, {false, 10, kBlue}));
  });
  EXPECT_TRUE(near(p.at(100, 20), rgba8(kRed)));
  EXPECT_EQ(p.at(100, 13).a, 0);
  EXPECT_EQ(p.at(16, 20).a, 0);   // butt cap: nothing past the end point
  EXPECT_EQ(p.at(183, 20).a, 0);
  EXPECT_GT(p.at(100, 55).a, 200);  // inside the miter tip, beyond where a bevel would stop
  EXPECT_EQ(p.at(100, 50).a, 0);
}

TEST(GtkPaint, FilledPathsUseTheNonZeroRule) {
  Pixels p = render_snapshot({120, 120}, [](GtkSnapshot* s) {
    // Two overlapping squares drawn the same way round: non-zero fills the overlap too.
    std::vector<PathCommand> squares = {
        {PathCommand::MoveTo, {10, 10}},  {PathCommand::LineTo, {70, 10}},  {PathCommand::LineTo, {70, 70}},
        {PathCommand::LineTo, {10, 70}},  {PathCommand::Close, {}},         {PathCommand::MoveTo, {40, 40}},
        {PathCommand::LineTo, {100, 40}}, {PathCommand::LineTo, {100, 100}}, {PathCommand::LineTo, {40, 100}},
        {PathCommand::Close, {}},
    };
    EXPECT_TRUE(paint_path(s, squares, {true, 0, kRed}));
  });
  EXPECT_TRUE(near(p.at(55, 55), rgba8(kRed)));
  EXPECT_TRUE(near(p.at(20, 20), rgba8(kRed)));
  EXPECT_EQ(p.at(20, 90).a, 0);
}

TEST(GtkPaint, PathsThatCannotBeBuiltAreSkipped) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<PathCommand>> broken = {
      {},
      {{PathCommand::MoveTo, {10, 10}}},
      {{PathCommand::LineTo, {10, 10}}, {PathCommand::LineTo, {50, 50}}},
      {{PathCommand::MoveTo, {10, 10}}, {PathCommand::LineTo, {inf, 50}}},
      {{PathCommand::Close, {}}, {PathCommand::MoveTo, {10, 10}}, {PathCommand::LineTo, {50, 50}}},
  };
  Pixels p = render_snapshot({60, 60}, [&](GtkSnapshot* s) {
    for (const auto& path : broken) EXPECT_FALSE(paint_path(s, path, {false, 4, kRed}));
    std::vector<PathCommand> fine = {{PathCommand::MoveTo, {10, 10}}, {PathCommand::LineTo, {50, 50}}};
    EXPECT_FALSE(paint_path(s, fine, {false, 0, kRed}));
    EXPECT_FALSE(paint_path(s, fine, {false, std::numeric_limits<float>::quiet_NaN(), kRed}));
  });
  EXPECT_TRUE(test::ink_box(p, {0, 0, 60, 60}, 1).empty());
}

TEST(GtkPaint, KeptPathsKeepTheirNodeWhileUnchangedAndDrawAsPaintPathDoes) {
  const std::vector<PathCommand> corner = {
      {PathCommand::MoveTo, {20, 80}}, {PathCommand::LineTo, {60, 20}}, {PathCommand::LineTo, {100, 80}}};
  const PathPaint red{false, 6, kRed};
  KeptPaths kept;

  // The same pixels as a path drawn anew, drawn fresh or kept.
  const Pixels fresh =
      render_snapshot({120, 100}, [&](GtkSnapshot* s) { EXPECT_TRUE(paint_path(s, corner, red)); });
  for (int frame = 0; frame < 2; ++frame) {
    const Pixels drawn =
        render_snapshot({120, 100}, [&](GtkSnapshot* s) { EXPECT_TRUE(kept.paint(s, corner, red)); });
    EXPECT_EQ(drawn.data, fresh.data) << "frame " << frame;
    kept.end_frame();
  }

  auto node_of = [&](const std::vector<PathCommand>& path, const PathPaint& paint) {
    GtkSnapshot* snap = gtk_snapshot_new();
    EXPECT_TRUE(kept.paint(snap, path, paint));
    return gtk_snapshot_free_to_node(snap);
  };
  GskRenderNode* first = node_of(corner, red);
  ASSERT_NE(first, nullptr);
  kept.end_frame();
  GskRenderNode* again = node_of(corner, red);
  EXPECT_EQ(again, first);
  if (again != nullptr) gsk_render_node_unref(again);

  std::vector<PathCommand> moved = corner;
  moved[1].point.x += 0.5f;
  std::vector<PathCommand> closed = corner;
  closed.push_back({PathCommand::Close, {}});
  const struct {
    const char* what;
    std::vector<PathCommand> path;
    PathPaint paint;
  } changes[] = {
      {"a point moved half a pixel", moved, red},
      {"closed", closed, red},
      {"other colour", corner, {false, 6, kBlue}},
      {"other width", corner, {false, 7, kRed}},
      {"filled", corner, {true, 6, kRed}},
  };
  for (const auto& c : changes) {
    GskRenderNode* changed = node_of(c.path, c.paint);
    EXPECT_NE(changed, first) << c.what;
    if (changed != nullptr) gsk_render_node_unref(changed);
  }
  gsk_render_node_unref(first);
  kept.end_frame();
  EXPECT_EQ(kept.size(), 6u);  // every path of the frame, none of the one before

  // A frame that paints none of them drops them all; paths that draw nothing are not kept.
  GtkSnapshot* snap = gtk_snapshot_new();
  EXPECT_TRUE(kept.paint(snap, corner, {false, 6, kRed.with_alpha(0)}));
  const std::vector<PathCommand> lone_move = {{PathCommand::MoveTo, {10, 10}}};
  EXPECT_FALSE(kept.paint(snap, lone_move, red));
  EXPECT_FALSE(kept.paint(snap, corner, {false, 0, kRed}));
  GskRenderNode* nothing = gtk_snapshot_free_to_node(snap);
  EXPECT_EQ(nothing, nullptr);
  if (nothing != nullptr) gsk_render_node_unref(nothing);
  kept.end_frame();
  EXPECT_EQ(kept.size(), 0u);
}

}  // namespace
}  // namespace velto::ui::gtk
