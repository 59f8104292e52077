/*
 * Fits corner radii to a rectangle and tests points against the rounded shape. fit_radii first
 * zeroes unusable radii, then finds one scale factor from the tightest of the four sides and
 * applies it to every corner, so their proportions stay. RoundedBounds::contains relies on radii
 * fitted this way, so that no two corner regions overlap.
 */
#include "ui/framework/geometry.hpp"

#include <cmath>

namespace velto::ui {

Corners<float> fit_radii(const Bounds& box, Corners<float> r) {
  // NaN, infinities and negatives all become 0, so they cannot reach the ratio below.
  auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  r = {clean(r.top_left), clean(r.top_right), clean(r.bottom_right), clean(r.bottom_left)};
  float w = std::max(box.width, 0.0f), h = std::max(box.height, 0.0f);
  // f is the smallest side / (sum of its two radii) over the four sides. For a 100×20 box with all
  // radii 999, the widths give 100/1998 and the heights 20/1998, so f ≈ 0.01 and every radius
  // becomes 10.
  float f = 1;
  auto limit = [&f](float side, float a, float b) {
    if (a + b > side) f = std::min(f, side / (a + b));
  };
  limit(w, r.top_left, r.top_right);
  limit(w, r.bottom_left, r.bottom_right);
  limit(h, r.top_left, r.bottom_left);
  limit(h, r.top_right, r.bottom_right);
  if (f < 1) r = {r.top_left * f, r.top_right * f, r.bottom_right * f, r.bottom_left * f};
  return r;
}

bool has_radius(const Corners<float>& r) {
  return r.top_left > 0 || r.top_right > 0 || r.bottom_right > 0 || r.bottom_left > 0;
}

bool RoundedBounds::contains(Point p) const {
  if (!rect.contains(p)) return false;
  // A point in a corner's square is inside when it lies within the circle centred at the
  // square's inner corner.
  auto outside = [&](float radius, float cx, float cy) {
    // A zero radius is a square corner, so its whole square is inside.
    if (radius <= 0) return false;
    const float dx = p.x - cx, dy = p.y - cy;
    return dx * dx + dy * dy > radius * radius;
  };
  const float l = rect.x, t = rect.y, r = rect.right(), b = rect.bottom();
  // Only a point in a corner's square can fall outside the curve; everything else inside rect is
  // inside.
  if (p.x < l + radii.top_left && p.y < t + radii.top_left) {
    return !outside(radii.top_left, l + radii.top_left, t + radii.top_left);
  }
  if (p.x > r - radii.top_right && p.y < t + radii.top_right) {
    return !outside(radii.top_right, r - radii.top_right, t + radii.top_right);
  }
  if (p.x > r - radii.bottom_right && p.y > b - radii.bottom_right) {
    return !outside(radii.bottom_right, r - radii.bottom_right, b - radii.bottom_right);
  }
  if (p.x < l + radii.bottom_left && p.y > b - radii.bottom_left) {
    return !outside(radii.bottom_left, l + radii.bottom_left, b - radii.bottom_left);
  }
  return true;
}

}  // namespace velto::ui
