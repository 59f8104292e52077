/*
 * Paints the window's pictures: a progress ring of up to three segments over a track, the brand
 * badge, the avatar, and two owls kept as constant shape lists. The ring's fractions pass through
 * clamp_ring_fractions, ring_geometry sizes the stroke from the box, and paint_ring_gauge draws
 * the track and then each segment through paint_ring_arc. The owls and the logo place their points
 * through a Grid, and paint_shapes draws each list in array order.
 */
#include "ui/theme/drawings.hpp"

#include <cmath>
#include <numbers>
#include <span>
#include <utility>

#include "ui/theme/widgets.hpp"

namespace velto::ui {
namespace {

// A point of an `units`-wide grid laid over `bounds`.
struct Grid {
  Bounds bounds;
  float scale;
  // The scale comes from the width alone, so a unit is the same distance across and down, and a
  // box taller than it is wide leaves room below the picture. For a 192-wide box on 96 units the
  // scale is 2, and at(48, 58) lands at (x + 96, y + 116).
  Grid(const Bounds& b, float units) : bounds(b), scale(b.width / units) {}
  Point at(float gx, float gy) const { return {bounds.x + gx * scale, bounds.y + gy * scale}; }
};

// One shape of an illustration, in grid units: a rounded box (top-left corner, size, corner
// radius; a circle is a box whose radius is half its side) or a filled triangle.
struct Shape {
  enum class Kind : uint8_t { Box, Triangle };
  Kind kind;
  // A box fills five slots and leaves the sixth at 0; its radius is in grid units and is scaled
  // like its sizes.
  float v[6];  // box: x, y, width, height, radius; triangle: x1, y1, x2, y2, x3, y3
  uint32_t rgb;
  float alpha = 1;
};

constexpr Shape box(float x, float y, float w, float h, float r, uint32_t rgb, float alpha = 1) {
  return {Shape::Kind::Box, {x, y, w, h, r, 0}, rgb, alpha};
}
constexpr Shape circle(float x, float y, float side, uint32_t rgb, float alpha = 1) {
  return box(x, y, side, side, side / 2, rgb, alpha);
}
constexpr Shape triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t rgb) {
  return {Shape::Kind::Triangle, {x1, y1, x2, y2, x3, y3}, rgb, 1};
}

// Shapes are painted in span order, so a later one lies over an earlier one. A triangle is filled
// only when its path reports itself buildable, and is skipped otherwise.
void paint_shapes(std::span<const Shape> shapes, const Grid& grid, Painter& painter) {
  const float s = grid.scale;
  for (const Shape& shape : shapes) {
    const Hsla color = rgb_hex(shape.rgb, shape.alpha);
    if (shape.kind == Shape::Kind::Box) {
      Point p = grid.at(shape.v[0], shape.v[1]);
      Quad q;
      q.bounds = {p.x, p.y, shape.v[2] * s, shape.v[3] * s};
      q.radii = Corners<float>::all(shape.v[4] * s);
      q.background = color;
      painter.paint_quad(q);
    } else {
      Path path;
      path.move_to(grid.at(shape.v[0], shape.v[1]))
          .line_to(grid.at(shape.v[2], shape.v[3]))
          .line_to(grid.at(shape.v[4], shape.v[5]))
          .close();
      if (path.buildable()) painter.fill_path(path, color);
    }
  }
}

constexpr uint32_t kOwlGreen = 0x58CC02;
constexpr uint32_t kOwlDarkGreen = 0x46A302;
constexpr uint32_t kOwlOrange = 0xFF9600;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kCheek = 0xFF7EA5;
constexpr uint32_t kSparkle = 0xFFE066;

// The order is the painting order: the halo goes first, under everything, and the pupils come
// after the eye whites they sit on. Moving an entry changes what covers what.
constexpr Shape kMascot[] = {
    box(4, 6, 88, 88, 44, kOwlGreen, by255(36)),      // halo
    triangle(22, 30, 16, 11, 36, 22, kOwlDarkGreen),  // ear tufts
    triangle(74, 30, 80, 11, 60, 22, kOwlDarkGreen),
    box(31, 80, 14, 8, 7, kOwlOrange),  // feet
    box(51, 80, 14, 8, 7, kOwlOrange),
    box(8.5f, 40, 18, 32, 16, kOwlDarkGreen),  // wings
    box(69.5f, 40, 18, 32, 16, kOwlDarkGreen),
    box(17, 20.5f, 62, 63, 31.5f, kOwlGreen),  // body
    box(28, 48, 40, 32, 20, 0xC7F79B),         // belly
    box(35.1f, 60, 8.8f, 5, 4.4f, 0x8CE243),   // belly feathers
    box(43.6f, 63, 8.8f, 5, 4.4f, 0x8CE243),
    box(52.1f, 60, 8.8f, 5, 4.4f, 0x8CE243),
    circle(21.5f, 27.5f, 27, 0x89E219),  // eye rings
    circle(47.5f, 27.5f, 27, 0x89E219),
    circle(24.2f, 30.2f, 21.6f, kWhite),  // eye whites
    circle(50.2f, 30.2f, 21.6f, kWhite),
    circle(30.7f, 35.7f, 11.6f, 0x1F1B2E),  // pupils
    circle(53.7f, 35.7f, 11.6f, 0x1F1B2E),
    circle(36.2f, 36.7f, 4.6f, kWhite),  // eye glints
    circle(59.2f, 36.7f, 4.6f, kWhite),
    circle(33.4f, 42.9f, 2.2f, kWhite, 0.8f),  // small glints
    circle(56.4f, 42.9f, 2.2f, kWhite, 0.8f),
    box(18.3f, 47.6f, 8.4f, 4.8f, 4.2f, kCheek, by255(168)),  // cheeks
    box(69.3f, 47.6f, 8.4f, 4.8f, 4.2f, kCheek, by255(168)),
    triangle(42, 47.5f, 54, 47.5f, 48, 58, kOwlOrange),  // beak
    box(44.4f, 47.2f, 7.2f, 3.6f, 3.6f, 0xFFC800),       // beak highlight
    circle(76.8f, 19.8f, 8.4f, kSparkle),                // sparkle
};

constexpr Shape kWeekOwl[] = {
    box(32.5f, 6.5f, 11, 13, 6.5f, 0xFF4B6E),  // crest
    box(41, 8.5f, 10, 11, 5.5f, 0xFF4B6E),
    box(6.5f, 30, 15, 18, 9, kOwlDarkGreen),  // wings, the right one raised
    box(59.5f, 40.5f, 13, 15, 7.5f, kOwlDarkGreen),
    box(28.5f, 68.5f, 8, 5, 4, kOwlOrange),  // feet
    box(43.5f, 68.5f, 8, 5, 4, kOwlOrange),
    box(14, 21, 52, 50, 26, kOwlGreen),  // body
    box(23, 40, 34, 28, 17, 0xB8F28B),   // belly
    circle(22.5f, 31.5f, 15, kWhite),    // eye whites
    circle(42.5f, 31.5f, 15, kWhite),
    circle(27.3f, 35.3f, 8.4f, 0x231D2E),  // pupils
    circle(44.3f, 35.3f, 8.4f, 0x231D2E),
    circle(31.3f, 35.8f, 3.4f, kWhite),  // eye glints
    circle(48.3f, 35.8f, 3.4f, kWhite),
    box(17.7f, 43.3f, 7.6f, 4.4f, 3.8f, kCheek, by255(166)),  // cheeks
    box(54.7f, 43.3f, 7.6f, 4.4f, 3.8f, kCheek, by255(166)),
    triangle(35.5f, 45, 44.5f, 45, 40, 52, kOwlOrange),  // beak
};

}  // namespace

RingFractions clamp_ring_fractions(float first, float second, float third) {
  // fmax and fmin return the number when the other operand is NaN, so a NaN fraction (0 ÷ 0
  // from an empty week) counts as 0.
  RingFractions f;
  f.f1 = std::fmin(std::fmax(first, 0.0f), 1.0f);
  // Example: first 0.7, second 0.5, third 0.2 gives f1 0.7, then f2 min(0.3, 0.5) = 0.3, and f3
  // what 1 − 0.7 − 0.3 leaves in floats, at or near 0.
  f.f2 = std::fmin(std::fmax(1 - f.f1, 0.0f), std::fmax(second, 0.0f));
  f.f3 = std::fmin(std::fmax(1 - f.f1 - f.f2, 0.0f), std::fmax(third, 0.0f));
  return f;
}

Element progress_ring(float size, float first, float second, float third, Hsla first_color, Hsla second_color,
                      Hsla third_color, Hsla track_color, std::string label, std::string caption,
                      Hsla label_color) {
  const RingFractions f = clamp_ring_fractions(first, second, third);
  // The canvas closure captures `ring` by value, so it keeps its own copy after this call returns.
  RingData ring{track_color, first_color, second_color, third_color, f.f1, f.f2, f.f3};
  // Text sizes follow the ring, within limits: at size 80 the label is 12.8 and the caption 8.4,
  // raised to 9.
  const float label_size = std::fmin(16.0f, std::fmax(11.0f, 0.16f * size));
  const float caption_size = std::fmin(11.5f, std::fmax(9.0f, 0.105f * size));
  return div()
      .size(px(size))
      .no_shrink()
      .center()
      .relative()
      .child(canvas([ring](const Bounds& b, Painter& p) { paint_ring_gauge(ring, b, p); })
                 .absolute()
                 .inset(px(0)))
      .child(div()
                 .flex_col()
                 .center()
                 .child(text(std::move(label)).text_size(label_size).font_weight(800).text_color(label_color))
                 .child(text(std::move(caption))
                            .text_size(caption_size)
                            .font_weight(600)
                            .text_color(label_color)
                            .opacity(0.75f)));
}

RingGeometry ring_geometry(float width, float height) {
  RingGeometry g;
  g.thickness = std::fmin(14.0f, std::fmax(6.0f, 0.135f * width));
  // In a 100 × 100 box the thickness is min(14, max(6, 13.5)) = 13.5 and the radius 50 − 6.75 − 2
  // = 41.25. The radius never drops below 8, even in a box too small for it.
  g.radius = std::fmax(std::fmin(width, height) / 2 - g.thickness / 2 - 2, 8.0f);
  return g;
}

void paint_ring_gauge(const RingData& ring, const Bounds& bounds, Painter& painter) {
  const Point c = bounds.center();
  const RingGeometry g = ring_geometry(bounds.width, bounds.height);
  paint_ring_arc(0, 1, c, g.radius, g.thickness, ring.track, painter);
  // Each drawn segment leaves a gap of 0.012 turn before the next; one of 0.01 turn or less is
  // left out and does not move the next one's start.
  float start = 0;
  const std::pair<float, Hsla> segments[] = {
      {ring.f1, ring.first}, {ring.f2, ring.second}, {ring.f3, ring.third}};
  for (const auto& [fraction, color] : segments) {
    // Example: fractions 0.5, 0.005 and 0.3 draw the first from 0 with a sweep of 0.488, skip the
    // second, and draw the third from 0.5 with a sweep of 0.288. The test is negated, so a NaN
    // fraction is skipped too.
    if (!(fraction > 0.01f)) continue;
    // A fraction just over 0.01 still sweeps 0.01 turn, because fmax lifts the gap-shortened
    // sweep. That sweep clears paint_ring_arc's 0.005 limit.
    paint_ring_arc(start, std::fmax(fraction - 0.012f, 0.01f), c, g.radius, g.thickness, color, painter);
    start += fraction;
  }
}

void paint_ring_arc(float start, float sweep, Point center, float radius, float thickness, Hsla color,
                    Painter& painter) {
  if (!(sweep > 0.005f)) return;
  // A half turn gives n = 24 and 25 points; a 0.05 turn gives ceil(2.4) = 3, raised to 4.
  const int n = std::max(static_cast<int>(std::ceil(48.0f * sweep)), 4);
  Path path;
  for (int i = 0; i <= n; ++i) {
    const double turn = static_cast<double>(start) + static_cast<double>(sweep) * i / n;
    // Taking a quarter turn off puts turn 0 at the top. The angle is worked in double, and only
    // the final point is narrowed to float.
    const double theta = 2 * std::numbers::pi * turn - std::numbers::pi / 2;
    const Point p{center.x + radius * static_cast<float>(std::cos(theta)),
                  center.y + radius * static_cast<float>(std::sin(theta))};
    if (i == 0) {
      path.move_to(p);
    } else {
      path.line_to(p);
    }
  }
  if (path.buildable()) painter.stroke_path(path, Stroke{thickness}, color);
}

Element brand_mark(float size) {
  // At size 64 the corner radius is 18, the gloss's top corners 17 (never below 2), and the gloss
  // covers the top 34 pixels. overflow_hidden clips both children to the rounded box.
  const float radius = 0.28125f * size;
  const float gloss_radius = std::fmax(radius - 1, 2.0f);
  return div()
      .size(px(size))
      .no_shrink()
      .relative()
      .rounded(radius)
      .overflow_hidden()
      .border(1)
      .border_color(white().with_alpha(by255(64)))
      .bg(LinearGradient{135, rgb_hex(0xFF3366), 0, rgb_hex(0xFF6B35), 1})
      .child(div()
                 .absolute()
                 .top(px(0))
                 .left(px(0))
                 .right(px(0))
                 .h(px(0.53125f * size))
                 .rounded(Corners<float>{gloss_radius, gloss_radius, 0, 0})
                 .bg(LinearGradient{180, white().with_alpha(by255(72)), 0, white().with_alpha(0), 1}))
      .child(canvas(paint_logo_mark).w(full()).h(full()));
}

void paint_logo_mark(const Bounds& bounds, Painter& painter) {
  const Grid grid(bounds, 64);
  // On a 64-wide canvas the scale is 1 and the stroke 5.6. A small canvas keeps the stroke at
  // least 1.5 and the dot's radius at least 1.8.
  const Stroke stroke{std::fmax(5.6f * grid.scale, 1.5f)};
  struct Check {
    Point a, b, c;
    float alpha;
  };
  static constexpr Check kChecks[] = {
      {{15, 21.5f}, {23.5f, 28}, {48.5f, 14}, 1.0f},
      {{15, 34.5f}, {23.5f, 41}, {48.5f, 27}, 0.92f},
      {{15, 47.5f}, {23.5f, 54}, {41.5f, 44}, 0.82f},
  };
  // Each check is an open two-piece polyline, never closed, so no stroke joins its ends.
  for (const Check& check : kChecks) {
    Path path;
    path.move_to(grid.at(check.a.x, check.a.y))
        .line_to(grid.at(check.b.x, check.b.y))
        .line_to(grid.at(check.c.x, check.c.y));
    if (path.buildable()) painter.stroke_path(path, stroke, white().with_alpha(check.alpha));
  }
  const float r = std::fmax(3.4f * grid.scale, 1.8f);
  const Point c = grid.at(49, 44);
  Quad dot;
  dot.bounds = {c.x - r, c.y - r, 2 * r, 2 * r};
  dot.radii = Corners<float>::all(r);
  dot.background = rgb_hex(kSparkle);
  painter.paint_quad(dot);
}

// 40% of the avatar, held between 12 and 26: size 40 gives 16, size 20 gives 12 and size 80 gives
// 26.
float avatar_text_size(float size) { return std::fmin(26.0f, std::fmax(12.0f, 0.4f * size)); }

Element avatar_element(std::shared_ptr<const EncodedImage> photo, std::string initial, float size,
                       const Palette& palette) {
  constexpr float kAvatarRing = 2;
  Element circle = div().size(px(size)).no_shrink().rounded(kFullyRounded);
  if (photo) {
    return std::move(circle)
        .overflow_hidden()
        .bg(palette.accent_soft)
        .border(kAvatarRing)
        .border_color(palette.accent)
        // The photo's box is the whole circle, drawn over the ring and clipped inside it, so its
        // centre stays in the middle of the circle.
        .child(image(std::move(photo))
                   .size(px(size))
                   .no_shrink()
                   .margin(px(-kAvatarRing))
                   .rounded(kFullyRounded));
  }
  return std::move(circle)
      .center()
      .bg(palette.accent)
      .text_color(palette.on_accent)
      .font_weight(800)
      .text_size(avatar_text_size(size))
      .child(text(std::move(initial)));
}

void paint_mascot_illustration(const Bounds& bounds, Painter& painter) {
  paint_shapes(kMascot, Grid(bounds, 96), painter);
}

void paint_week_illustration(const Bounds& bounds, Painter& painter) {
  paint_shapes(kWeekOwl, Grid(bounds, 80), painter);
}

}  // namespace velto::ui
