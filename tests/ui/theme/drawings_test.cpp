// The drawn pictures against their geometry, painted into a recording painter.
#include "ui/theme/drawings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "recording_painter.hpp"
#include "ui/framework/testing.hpp"
#include "ui/theme/image_bytes.hpp"

namespace velto::ui {
namespace {

using test::PaintCall;
using test::RecordingPainter;

// Four distinct colours let each painted arc be told apart by its colour alone.
const Hsla kTrack = rgb_hex(0xE4E0D8);
const Hsla kFirst = rgb_hex(0xFF4B6E);
const Hsla kSecond = rgb_hex(0x1CB0F6);
const Hsla kThird = rgb_hex(0xFFC800);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One stroked arc as drawn: where it starts and how far it goes (turns from twelve o'clock,
// clockwise), in how many pieces, how thick, at what distance from the centre, in what colour.
struct Arc {
  double start = 0, sweep = 0;
  // Segments in the polyline, one fewer than its points.
  int pieces = 0;
  float width = 0;
  // The smallest and largest distance of any point from the centre; when they are equal, every
  // point lies on one circle.
  double min_radius = 0, max_radius = 0;
  Hsla color;
};

// Maps a point to its angle around c in turns, 0 at twelve o'clock and growing clockwise on a
// y-down screen. A point straight above gives atan2(-r, 0) = -π/2, and adding π/2 gives 0. A point
// to the right gives 0.25. The floor wraps the result into [0, 1).
double turn_of(Point p, Point c) {
  double t = (std::atan2(p.y - c.y, p.x - c.x) + std::numbers::pi / 2) / (2 * std::numbers::pi);
  return t - std::floor(t);
}

// Reads one stroke back as an Arc and fails the test if the call is not a stroke.
Arc arc_of(const PaintCall& call, Point c) {
  EXPECT_EQ(call.kind, PaintCall::Kind::Stroke);
  const auto& cmds = call.path.commands();
  Arc a;
  // n points make n - 1 segments, because the first command only says where the line starts.
  a.pieces = static_cast<int>(cmds.size()) - 1;
  a.width = call.width;
  a.color = call.color;
  // Starts high so the first point lowers it; max_radius starts at 0 and can only grow.
  a.min_radius = 1e9;
  for (const auto& cmd : cmds) {
    EXPECT_NE(cmd.op, Path::Op::Close);  // an open polyline
    double r = std::hypot(cmd.point.x - c.x, cmd.point.y - c.y);
    a.min_radius = std::min(a.min_radius, r);
    a.max_radius = std::max(a.max_radius, r);
  }
  a.start = turn_of(cmds.front().point, c);
  // Sum the turn of every piece, so a full turn reads as 1.
  for (std::size_t i = 1; i < cmds.size(); ++i) {
    double d = turn_of(cmds[i].point, c) - turn_of(cmds[i - 1].point, c);
    // A step across twelve o'clock goes from near 1 to near 0. For example, 0.99 to 0.01 gives
    // -0.98, which is really +0.02. Real steps are far below half a turn, so only such wraps fall
    // under -0.5.
    if (d < -0.5) d += 1;
    a.sweep += d;
  }
  // A start at twelve o'clock can land just under 1 through rounding; folding it to 0 lets the
  // tests compare such starts with 0.
  if (a.start > 1 - 1e-6) a.start = 0;
  return a;
}

// The arcs a ring of `size` paints for the given fractions, through the ring element's canvas.
std::vector<Arc> ring_arcs(float size, float f1, float f2, float f3) {
  Element ring = progress_ring(size, f1, f2, f3, kFirst, kSecond, kThird, kTrack, "12", "of 20", black());
  // The ring's first child is the canvas that draws the arcs; its second child holds the labels,
  // as ElementAndLabelSizes checks.
  const Element& gauge = ring.child_elements().at(0);
  EXPECT_EQ(gauge.kind(), ElementKind::Canvas);
  RecordingPainter painter;
  // An origin away from (0, 0) checks that the drawing follows the bounds; for size 40 the centre
  // is (120, 70).
  const Bounds b{100, 50, size, size};
  gauge.canvas_paint()(b, painter);
  std::vector<Arc> arcs;
  // Every recorded call has to be a stroke, because arc_of checks the kind. The tests expect the
  // track first, then the segments in order.
  for (const PaintCall& call : painter.calls) arcs.push_back(arc_of(call, b.center()));
  return arcs;
}

TEST(ProgressRing, OverfullFractionsAreCutSoSegmentsNeverOverlap) {
  // The shares add up to 1.5, and each segment is drawn 0.012 turn shorter than its share. The
  // first gets 0.7 - 0.012 = 0.688, the second is cut to the 0.3 left and drawn as 0.288, and the
  // third has nothing left. The piece counts fit 48 per turn rounded up: 33.02 gives 34 and 13.82
  // gives 14.
  const auto arcs = ring_arcs(40, 0.7f, 0.5f, 0.3f);
  ASSERT_EQ(arcs.size(), 3u);  // track and two segments; the third gets nothing
  EXPECT_EQ(arcs[0].color, kTrack);
  EXPECT_NEAR(arcs[0].sweep, 1, 1e-5);
  EXPECT_EQ(arcs[0].pieces, 48);
  EXPECT_EQ(arcs[1].color, kFirst);
  EXPECT_NEAR(arcs[1].start, 0, 1e-5);
  EXPECT_NEAR(arcs[1].sweep, 0.688, 1e-5);
  EXPECT_EQ(arcs[1].pieces, 34);
  EXPECT_EQ(arcs[2].color, kSecond);
  EXPECT_NEAR(arcs[2].start, 0.7, 1e-5);
  EXPECT_NEAR(arcs[2].sweep, 0.288, 1e-5);
  EXPECT_EQ(arcs[2].pieces, 14);
}

TEST(ProgressRing, ThicknessAndRadiusFollowTheSize) {
  struct Case {
    float size, thickness, radius;
  };
  // Sizes 40 and 120 give thickness 6 and 14, while 20 keeps the thickness 6 of size 40. Each case
  // is checked twice: once against ring_geometry, and once against every stroke the ring paints,
  // whose points must all sit at the radius.
  for (Case c : {Case{40, 6, 15}, Case{120, 14, 51}, Case{20, 6, 8}}) {
    SCOPED_TRACE(c.size);
    const RingGeometry g = ring_geometry(c.size, c.size);
    EXPECT_FLOAT_EQ(g.thickness, c.thickness);
    EXPECT_FLOAT_EQ(g.radius, c.radius);
    for (const Arc& a : ring_arcs(c.size, 0.5f, 0.25f, 0.1f)) {
      EXPECT_FLOAT_EQ(a.width, c.thickness);
      EXPECT_NEAR(a.min_radius, c.radius, 1e-3);
      EXPECT_NEAR(a.max_radius, c.radius, 1e-3);
    }
  }
}

TEST(ProgressRing, NegativeNaNAndOversizedFractions) {
  // Below zero and NaN (0 ÷ 0 from an empty week) count as 0: only the track.
  for (auto f :
       {std::array{-0.5f, -1.0f, -0.2f}, std::array{kNaN, kNaN, kNaN}, std::array{0.0f, 0.0f, 0.0f}}) {
    const auto arcs = ring_arcs(40, f[0], f[1], f[2]);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].color, kTrack);
  }
  // A NaN first fraction leaves the whole turn to the others.
  auto arcs = ring_arcs(40, kNaN, 0.25f, kNaN);
  // The NaN share counts as 0, so the second segment starts at twelve o'clock and is drawn as 0.25
  // - 0.012 = 0.238.
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_EQ(arcs[1].color, kSecond);
  EXPECT_NEAR(arcs[1].start, 0, 1e-5);
  EXPECT_NEAR(arcs[1].sweep, 0.238, 1e-5);
  // A first fraction above 1 fills the ring with the first colour only.
  arcs = ring_arcs(40, 1.5f, 0.3f, 0.3f);
  // 1.5 is held at 1, which leaves nothing for the other two shares: only the track and one
  // segment of 1 - 0.012 = 0.988 are drawn.
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_EQ(arcs[1].color, kFirst);
  EXPECT_NEAR(arcs[1].sweep, 0.988, 1e-5);

  // Each share is held to 0..1 on its own, with NaN read as 0.
  const RingFractions f = clamp_ring_fractions(-3, kNaN, 2);
  EXPECT_EQ(f.f1, 0);
  EXPECT_EQ(f.f2, 0);
  EXPECT_EQ(f.f3, 1);
}

TEST(ProgressRing, TinySegmentsAreWidenedOrLeftOut) {
  // 0.011 turn is drawn as 0.01; 0.01 is not drawn and does not move the next start.
  auto arcs = ring_arcs(120, 0.011f, 0.3f, 0);
  // At size 120, 0.011 is drawn as a 0.01 sweep in 4 pieces, the fewest any drawn arc gets. The
  // next segment still starts at 0.011, the end of the share rather than of the drawn arc.
  ASSERT_EQ(arcs.size(), 3u);
  EXPECT_NEAR(arcs[1].sweep, 0.01, 1e-5);
  EXPECT_EQ(arcs[1].pieces, 4);
  EXPECT_NEAR(arcs[2].start, 0.011, 1e-5);

  arcs = ring_arcs(120, 0.01f, 0.3f, 0.2f);
  // Three arcs here means the track, the second and the third, because the first segment is
  // skipped entirely. The third starts at 0 + 0.3.
  ASSERT_EQ(arcs.size(), 3u);
  EXPECT_EQ(arcs[1].color, kSecond);
  EXPECT_NEAR(arcs[1].start, 0, 1e-5);
  EXPECT_EQ(arcs[2].color, kThird);
  EXPECT_NEAR(arcs[2].start, 0.3, 1e-5);
}

TEST(ProgressRing, ArcPiecesPerSweep) {
  struct Case {
    float sweep;
    int pieces;  // 0: nothing drawn
  };
  // paint_ring_arc draws the sweep exactly as given, with no gap, at 48 pieces per turn and at
  // least 4. So 0.5 gives 24, and 0.05 gives 2.4, which is raised to 4. A sweep of 0.005, zero, a
  // negative value or NaN draws nothing, while 0.0051 already gets 4 pieces.
  for (Case c : {Case{1, 48}, Case{0.05f, 4}, Case{0.005f, 0}, Case{0.0051f, 4}, Case{0.5f, 24}, Case{0, 0},
                 Case{-0.2f, 0}, Case{kNaN, 0}}) {
    SCOPED_TRACE(c.sweep);
    RecordingPainter painter;
    // Starts at a quarter turn, which is three o'clock.
    paint_ring_arc(0.25f, c.sweep, {60, 60}, 51, 14, kFirst, painter);
    if (c.pieces == 0) {
      EXPECT_TRUE(painter.calls.empty());
      continue;
    }
    ASSERT_EQ(painter.calls.size(), 1u);
    const Arc a = arc_of(painter.calls[0], {60, 60});
    EXPECT_EQ(a.pieces, c.pieces);
    EXPECT_NEAR(a.start, 0.25, 1e-5);
    EXPECT_NEAR(a.sweep, c.sweep, 1e-5);
  }
}

TEST(ProgressRing, ElementAndLabelSizes) {
  struct Case {
    float size, label, caption;
  };
  // The label sizes fit size × 0.16 held between 11 and 16: 80 gives 12.8, 120 gives 19.2 held at
  // 16, and 40 gives 6.4 raised to 11. The caption stays at 9 for both smaller rings.
  for (Case c : {Case{40, 11, 9}, Case{120, 16, 11.5f}, Case{80, 12.8f, 9}}) {
    SCOPED_TRACE(c.size);
    Element ring = progress_ring(c.size, 0.5f, 0, 0, kFirst, kSecond, kThird, kTrack, "50%", "done", kFirst);
    EXPECT_EQ(ring.get_style().width, px(c.size));
    EXPECT_EQ(ring.get_style().height, px(c.size));
    EXPECT_EQ(ring.get_style().shrink, 0);
    EXPECT_EQ(ring.get_style().position, Position::Relative);
    // The gauge is absolute with zero inset inside the relative ring, so it covers the ring's
    // whole box.
    const Element& gauge = ring.child_elements().at(0);
    EXPECT_EQ(gauge.get_style().position, Position::Absolute);
    EXPECT_EQ(gauge.get_style().inset, Edges<Length>::all(px(0)));
    const auto& labels = ring.child_elements().at(1).child_elements();
    ASSERT_EQ(labels.size(), 2u);
    TextStyle label, caption;
    // Each label's text overrides are applied to a fresh TextStyle so the resulting values can be
    // read.
    labels[0].get_style().text.apply_to(label);
    labels[1].get_style().text.apply_to(caption);
    EXPECT_EQ(labels[0].text_content(), "50%");
    EXPECT_FLOAT_EQ(label.size, c.label);
    EXPECT_EQ(label.weight, 800);
    EXPECT_EQ(label.color, kFirst);
    EXPECT_EQ(labels[1].text_content(), "done");
    EXPECT_FLOAT_EQ(caption.size, c.caption);
    EXPECT_EQ(caption.weight, 600);
    EXPECT_FLOAT_EQ(labels[1].get_style().opacity, 0.75f);
  }
}

TEST(BrandMark, BadgeGlossAndMarkAt26Px) {
  Element badge = brand_mark(26);
  const Style& s = badge.get_style();
  EXPECT_EQ(s.width, px(26));
  EXPECT_EQ(s.shrink, 0);
  // The badge corner is 26 × 0.28125 = 7.3125.
  EXPECT_EQ(s.corner_radii, Corners<float>::all(7.3125f));
  EXPECT_TRUE(s.clips());
  EXPECT_EQ(s.border_widths, Edges<float>::all(1));
  EXPECT_EQ(s.border_color, white().with_alpha(64 / 255.0f));
  const auto& badge_fill = std::get<LinearGradient>(*s.background);
  EXPECT_EQ(badge_fill.angle_deg, 135);
  EXPECT_EQ(badge_fill.from, rgb_hex(0xFF3366));
  EXPECT_EQ(badge_fill.to, rgb_hex(0xFF6B35));
  // Hue and lightness are stored as fractions in 0..1, so the hue 0.9583 is that share of a full
  // turn.
  EXPECT_NEAR(badge_fill.from.h, 0.9583, 0.00005);
  EXPECT_NEAR(badge_fill.from.l, 0.6, 0.00005);

  ASSERT_EQ(badge.child_elements().size(), 2u);
  const Style& gloss = badge.child_elements()[0].get_style();
  EXPECT_EQ(gloss.position, Position::Absolute);
  EXPECT_EQ(gloss.inset.top, px(0));
  EXPECT_EQ(gloss.inset.left, px(0));
  EXPECT_EQ(gloss.inset.right, px(0));
  // The gloss covers the top 26 × 0.53125 = 13.8125 pixels.
  EXPECT_EQ(gloss.height, px(13.8125f));
  // The gloss's top corners are the badge's 7.3125 less the 1 pixel border, so the gloss fits
  // inside the border; its bottom corners stay square.
  EXPECT_EQ(gloss.corner_radii, (Corners<float>{6.3125f, 6.3125f, 0, 0}));
  const auto& gloss_fill = std::get<LinearGradient>(*gloss.background);
  EXPECT_EQ(gloss_fill.angle_deg, 180);
  EXPECT_EQ(gloss_fill.from, white().with_alpha(72 / 255.0f));
  // The gloss ends fully transparent.
  EXPECT_EQ(gloss_fill.to.a, 0);
  const Element& mark = badge.child_elements()[1];
  EXPECT_EQ(mark.kind(), ElementKind::Canvas);
  EXPECT_EQ(mark.get_style().width, full());
  EXPECT_EQ(mark.get_style().height, full());

  // A small badge keeps the gloss radius at 2 at least.
  EXPECT_EQ(brand_mark(8).child_elements()[0].get_style().corner_radii.top_left, 2);
}

TEST(BrandMark, ChecksAndDot) {
  struct Case {
    float size, stroke, dot;
  };
  // The stroke and the dot scale with the 64-unit grid but have floors. The stroke is 26 × 0.0875
  // = 2.275 and 88 × 0.0875 = 7.7, while 12 would give 1.05 and is raised to 1.5. The dot radius
  // is 88 × 0.053125 = 4.675, but sizes 26 and 12 both fall below 1.8 and get 1.8.
  for (Case c : {Case{26, 2.275f, 1.8f}, Case{88, 7.7f, 4.675f}, Case{12, 1.5f, 1.8f}}) {
    SCOPED_TRACE(c.size);
    RecordingPainter painter;
    const Bounds b{10, 20, c.size, c.size};
    paint_logo_mark(b, painter);
    ASSERT_EQ(painter.calls.size(), 4u);
    // s turns the 64-unit design grid into pixels of the bounds.
    const float s = c.size / 64;
    // Each row holds the three points of one check as x, y pairs in grid units, listed in paint
    // order.
    const float checks[3][6] = {{15, 21.5f, 23.5f, 28, 48.5f, 14},
                                {15, 34.5f, 23.5f, 41, 48.5f, 27},
                                {15, 47.5f, 23.5f, 54, 41.5f, 44}};
    // Each later check is a little more transparent.
    const float alphas[3] = {1, 0.92f, 0.82f};
    for (int i = 0; i < 3; ++i) {
      const PaintCall& call = painter.calls[i];
      EXPECT_EQ(call.kind, PaintCall::Kind::Stroke);
      EXPECT_FLOAT_EQ(call.width, c.stroke);
      EXPECT_EQ(call.color, white().with_alpha(alphas[i]));
      const auto& cmds = call.path.commands();
      ASSERT_EQ(cmds.size(), 3u);  // open: no close
      for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(cmds[k].point.x, 10 + checks[i][2 * k] * s);
        EXPECT_FLOAT_EQ(cmds[k].point.y, 20 + checks[i][2 * k + 1] * s);
      }
    }
    const PaintCall& dot = painter.calls[3];
    // The dot is a quad whose corner radius is half its width, so it draws as a circle centred on
    // grid point (49, 44).
    ASSERT_EQ(dot.kind, PaintCall::Kind::Quad);
    EXPECT_FLOAT_EQ(dot.quad.radii.top_left, c.dot);
    EXPECT_FLOAT_EQ(dot.quad.bounds.width, 2 * c.dot);
    EXPECT_FLOAT_EQ(dot.quad.bounds.center().x, 10 + 49 * s);
    EXPECT_FLOAT_EQ(dot.quad.bounds.center().y, 20 + 44 * s);
    EXPECT_EQ(std::get<Hsla>(*dot.quad.background), rgb_hex(0xFFE066));
  }
}

// One expected shape of an owl, in grid units.
struct OwlShape {
  // True for a filled triangle, false for a rounded box.
  bool triangle;
  float v[6];  // box: x, y, w, h, radius; triangle: three points
  uint32_t rgb;
  // Defaults to opaque.
  float alpha = 1;
};
// A rounded box at its top-left corner; the sixth value is unused.
OwlShape B(float x, float y, float w, float h, float r, uint32_t rgb, float alpha = 1) {
  return {false, {x, y, w, h, r, 0}, rgb, alpha};
}
// A circle, built as a box of side d and radius d / 2 whose top-left corner is x, y.
OwlShape C(float x, float y, float d, uint32_t rgb, float alpha = 1) {
  return B(x, y, d, d, d / 2, rgb, alpha);
}
// A triangle, always opaque.
OwlShape T(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t rgb) {
  return {true, {x1, y1, x2, y2, x3, y3}, rgb, 1};
}

// Paints at twice the grid size, so each grid unit is 2 pixels, with the drawing offset by (30,
// 40). The calls are then checked one by one in paint order, so an extra or missing shape already
// fails the count.
void expect_owl(void (*paint)(const Bounds&, Painter&), float grid, const std::vector<OwlShape>& want) {
  const Bounds b{30, 40, 2 * grid, 2 * grid};  // scale 2
  RecordingPainter painter;
  paint(b, painter);
  ASSERT_EQ(painter.calls.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("shape " + std::to_string(i + 1));
    const OwlShape& w = want[i];
    const PaintCall& call = painter.calls[i];
    const Hsla color = rgb_hex(w.rgb, w.alpha);
    if (w.triangle) {
      ASSERT_EQ(call.kind, PaintCall::Kind::Fill);
      EXPECT_EQ(call.color, color);
      const auto& cmds = call.path.commands();
      // Three points followed by a closing command.
      ASSERT_EQ(cmds.size(), 4u);
      EXPECT_EQ(cmds[3].op, Path::Op::Close);
      for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(cmds[k].point.x, 30 + 2 * w.v[2 * k]);
        EXPECT_FLOAT_EQ(cmds[k].point.y, 40 + 2 * w.v[2 * k + 1]);
      }
    } else {
      ASSERT_EQ(call.kind, PaintCall::Kind::Quad);
      EXPECT_EQ(std::get<Hsla>(*call.quad.background), color);
      EXPECT_FLOAT_EQ(call.quad.bounds.x, 30 + 2 * w.v[0]);
      EXPECT_FLOAT_EQ(call.quad.bounds.y, 40 + 2 * w.v[1]);
      EXPECT_FLOAT_EQ(call.quad.bounds.width, 2 * w.v[2]);
      EXPECT_FLOAT_EQ(call.quad.bounds.height, 2 * w.v[3]);
      EXPECT_EQ(call.quad.radii, Corners<float>::all(2 * w.v[4]));
      // Boxes carry no border.
      EXPECT_EQ(call.quad.border_widths, Edges<float>{});
    }
  }
}

TEST(Owls, AssistantMascotShapesInOrder) {
  // The 96-unit grid is painted at 192 pixels, and the list gives the exact paint order.
  expect_owl(paint_mascot_illustration, 96,
             {B(4, 6, 88, 88, 44, 0x58CC02, 36 / 255.0f),
              T(22, 30, 16, 11, 36, 22, 0x46A302),
              T(74, 30, 80, 11, 60, 22, 0x46A302),
              B(31, 80, 14, 8, 7, 0xFF9600),
              B(51, 80, 14, 8, 7, 0xFF9600),
              B(8.5f, 40, 18, 32, 16, 0x46A302),
              B(69.5f, 40, 18, 32, 16, 0x46A302),
              B(17, 20.5f, 62, 63, 31.5f, 0x58CC02),
              B(28, 48, 40, 32, 20, 0xC7F79B),
              B(35.1f, 60, 8.8f, 5, 4.4f, 0x8CE243),
              B(43.6f, 63, 8.8f, 5, 4.4f, 0x8CE243),
              B(52.1f, 60, 8.8f, 5, 4.4f, 0x8CE243),
              C(21.5f, 27.5f, 27, 0x89E219),
              C(47.5f, 27.5f, 27, 0x89E219),
              C(24.2f, 30.2f, 21.6f, 0xFFFFFF),
              C(50.2f, 30.2f, 21.6f, 0xFFFFFF),
              C(30.7f, 35.7f, 11.6f, 0x1F1B2E),
              C(53.7f, 35.7f, 11.6f, 0x1F1B2E),
              C(36.2f, 36.7f, 4.6f, 0xFFFFFF),
              C(59.2f, 36.7f, 4.6f, 0xFFFFFF),
              C(33.4f, 42.9f, 2.2f, 0xFFFFFF, 0.8f),
              C(56.4f, 42.9f, 2.2f, 0xFFFFFF, 0.8f),
              B(18.3f, 47.6f, 8.4f, 4.8f, 4.2f, 0xFF7EA5, 168 / 255.0f),
              B(69.3f, 47.6f, 8.4f, 4.8f, 4.2f, 0xFF7EA5, 168 / 255.0f),
              T(42, 47.5f, 54, 47.5f, 48, 58, 0xFF9600),
              B(44.4f, 47.2f, 7.2f, 3.6f, 3.6f, 0xFFC800),
              C(76.8f, 19.8f, 8.4f, 0xFFE066)});
}

TEST(Owls, WeekOwlShapesInOrder) {
  // The same check on an 80-unit grid.
  expect_owl(
      paint_week_illustration, 80,
      {B(32.5f, 6.5f, 11, 13, 6.5f, 0xFF4B6E), B(41, 8.5f, 10, 11, 5.5f, 0xFF4B6E),
       B(6.5f, 30, 15, 18, 9, 0x46A302), B(59.5f, 40.5f, 13, 15, 7.5f, 0x46A302),
       B(28.5f, 68.5f, 8, 5, 4, 0xFF9600), B(43.5f, 68.5f, 8, 5, 4, 0xFF9600),
       B(14, 21, 52, 50, 26, 0x58CC02), B(23, 40, 34, 28, 17, 0xB8F28B), C(22.5f, 31.5f, 15, 0xFFFFFF),
       C(42.5f, 31.5f, 15, 0xFFFFFF), C(27.3f, 35.3f, 8.4f, 0x231D2E), C(44.3f, 35.3f, 8.4f, 0x231D2E),
       C(31.3f, 35.8f, 3.4f, 0xFFFFFF), C(48.3f, 35.8f, 3.4f, 0xFFFFFF),
       B(17.7f, 43.3f, 7.6f, 4.4f, 3.8f, 0xFF7EA5, 166 / 255.0f),
       B(54.7f, 43.3f, 7.6f, 4.4f, 3.8f, 0xFF7EA5, 166 / 255.0f), T(35.5f, 45, 44.5f, 45, 40, 52, 0xFF9600)});
}

TEST(Avatar, InitialOnTheAccentSizedByTheCircle) {
  AppPreferences prefs;
  prefs.accent_preset = AccentPreset::Indigo;
  prefs.theme_mode = ThemeMode::Dark;
  const Palette p = build_palette(prefs);
  struct Case {
    float size, text;
  };
  // The initial's size fits size × 0.4 held between 12 and 26: 38 gives 15.2, 20 gives 8 raised to
  // 12, and 80 gives 32 held at 26.
  for (Case c : {Case{38, 15.2f}, Case{20, 12}, Case{80, 26}}) {
    SCOPED_TRACE(c.size);
    // With no image, the circle shows the initial on the accent.
    Element avatar = avatar_element(nullptr, "S", c.size, p);
    const Style& s = avatar.get_style();
    EXPECT_EQ(s.width, px(c.size));
    EXPECT_EQ(s.height, px(c.size));
    EXPECT_EQ(s.shrink, 0);
    // A corner radius of at least half the side makes the square a circle.
    EXPECT_GE(s.corner_radii.top_left, c.size / 2);
    EXPECT_EQ(std::get<Hsla>(*s.background), p.accent);
    TextStyle ts;
    s.text.apply_to(ts);
    EXPECT_FLOAT_EQ(ts.size, c.text);
    EXPECT_EQ(ts.weight, 800);
    EXPECT_EQ(ts.color, p.on_accent);
    ASSERT_EQ(avatar.child_elements().size(), 1u);
    EXPECT_EQ(avatar.child_elements()[0].text_content(), "S");
  }
}

TEST(Avatar, PhotoInAClippedCircle) {
  const Palette p = build_palette(AppPreferences{});
  // The 8-byte PNG signature plus four more bytes is enough for image_from_bytes to accept the
  // data as a PNG, as ImageFromBytes shows for the signature alone.
  std::vector<uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
  Element avatar = avatar_element(image_from_bytes(png), "S", 38, p);
  const Style& s = avatar.get_style();
  EXPECT_TRUE(s.clips());
  // With a photo, the circle gets the soft accent behind it and a 2 pixel accent border, and it
  // clips its child.
  EXPECT_EQ(std::get<Hsla>(*s.background), p.accent_soft);
  EXPECT_EQ(s.border_widths, Edges<float>::all(2));
  EXPECT_EQ(s.border_color, p.accent);
  ASSERT_EQ(avatar.child_elements().size(), 1u);
  const Element& photo = avatar.child_elements()[0];
  EXPECT_EQ(photo.kind(), ElementKind::Image);
  EXPECT_EQ(photo.get_style().width, px(38));
  EXPECT_EQ(photo.get_style().height, px(38));
  // The photo is rounded as well, to at least half its side.
  EXPECT_GE(photo.get_style().corner_radii.top_left, 19);

  // Laid out, the photo sits centred on the circle (the ring does not push it aside).
  TestApp app;
  Window& w = app.open_window({200, 200});
  // This copy is captured by reference; the root builder runs during draw, while this scope is
  // still alive.
  const std::vector<uint8_t> bytes = png;
  w.set_root([&](Window&) {
    // items_start keeps the avatar at its own size at the padding corner, (10, 10).
    return div().size_full().items_start().padding(px(10)).child(
        avatar_element(image_from_bytes(bytes), "S", 38, p).id("avatar"));
  });
  w.draw();
  const LayoutNode* node = w.find("avatar");
  ASSERT_NE(node, nullptr);
  // The photo is the avatar's only child, so it is the next node in tree order.
  const LayoutNode* photo_node = node + 1;  // nodes are in tree order
  ASSERT_EQ(photo_node->element->kind(), ElementKind::Image);
  // The photo keeps the full 38 × 38 box at the avatar's own origin and is not moved 2 pixels in
  // by the border.
  EXPECT_EQ(photo_node->bounds, (Bounds{10, 10, 38, 38}));
}

TEST(ImageFromBytes, RecognisesTheFormatByItsFirstBytes) {
  auto bytes = [](std::string s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    std::optional<ImageFormat> format;
  };
  // JPEG needs the three bytes FF D8 FF. WebP needs RIFF, any four bytes, then WEBP at bytes 8 to
  // 11. PNG needs all eight signature bytes. GIF, empty and cut-short input all yield nullptr.
  const Case cases[] = {
      {"GIF", bytes("GIF89a\x01\x00\x01\x00"), std::nullopt},
      {"empty", {}, std::nullopt},
      {"FF D8", {0xFF, 0xD8}, std::nullopt},
      {"FF D8 FF", {0xFF, 0xD8, 0xFF}, ImageFormat::Jpeg},
      {"JPEG header", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, ImageFormat::Jpeg},
      {"WebP", bytes("RIFF????WEBP"), ImageFormat::Webp},
      {"RIFF of another kind", bytes("RIFF????WAVE"), std::nullopt},
      {"WebP cut short", bytes("RIFF????WEB"), std::nullopt},
      {"PNG", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, ImageFormat::Png},
      {"PNG cut short", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = image_from_bytes(c.data);
    // A null result must match exactly the cases that have no format.
    ASSERT_EQ(image != nullptr, c.format.has_value());
    if (!image) continue;
    EXPECT_EQ(image->format, *c.format);
    EXPECT_EQ(image->bytes, c.data);  // unchanged
    // Recognising the bytes has to give the same key as building the image directly with
    // make_image from the same format and data.
    EXPECT_EQ(image->key, make_image(*c.format, c.data)->key);
  }
}

}  // namespace
}  // namespace velto::ui
