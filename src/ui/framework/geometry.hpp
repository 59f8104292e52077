#pragma once
// Points, sizes and rectangles in logical pixels, plus per-edge and per-corner values.

#include <algorithm>

namespace velto::ui {

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle: left x, top y, width, height.
struct Bounds {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float right() const { return x + width; }
  float bottom() const { return y + height; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  bool empty() const { return width <= 0 || height <= 0; }
  // Left and top edges count as inside, right and bottom edges do not.
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
  Bounds intersect(const Bounds& o) const {
    float l = std::max(x, o.x), t = std::max(y, o.y);
    float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
  }
  // Whether the two rectangles share a point, edges included (so a line of zero width or height
  // lying on the other counts).
  bool overlaps(const Bounds& o) const {
    return x <= o.right() && o.x <= right() && y <= o.bottom() && o.y <= bottom();
  }
  // The rectangle moved out by `d` on every side.
  Bounds grown(float d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
  // The smallest rectangle holding both; an empty rectangle adds nothing.
  Bounds unite(const Bounds& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    float l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
  }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// One value per edge, in the order top, right, bottom, left.
template <class T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};
  static constexpr Edges all(T v) { return {v, v, v, v}; }
  friend bool operator==(const Edges&, const Edges&) = default;
};

// One value per corner.
template <class T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};
  static constexpr Corners all(T v) { return {v, v, v, v}; }
  friend bool operator==(const Corners&, const Corners&) = default;
};

// Corner radii scaled down together as CSS does when adjacent radii add up to more than the
// side they share (999 px pills become half-height capsules); negative radii count as 0.
Corners<float> fit_radii(const Bounds& box, Corners<float> radii);

bool has_radius(const Corners<float>& radii);

// A rectangle with circular corners whose radii already fit it (see fit_radii).
struct RoundedBounds {
  Bounds rect;
  Corners<float> radii;

  // As Bounds::contains, and outside the curve of each rounded corner.
  bool contains(Point p) const;
  friend bool operator==(const RoundedBounds&, const RoundedBounds&) = default;
};

}  // namespace velto::ui
