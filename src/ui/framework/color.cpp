/*
 * Converts colours between HSLA and RGBA with the usual HSL formulas; the 8-bit and 0xRRGGBB
 * builders go through RGBA first.
 */
#include "ui/framework/color.hpp"

#include <algorithm>
#include <cmath>

namespace velto::ui {

namespace {
// Gives one channel for hue offset t, wrapped into 0..1: it rises from p to q over the first
// sixth, stays at q up to a half, and falls back to p by two thirds.
float hue_to_channel(float p, float q, float t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0f / 6) return p + (q - p) * 6 * t;
  if (t < 1.0f / 2) return q;
  if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
  return p;
}
}  // namespace

Rgba Hsla::to_rgba() const {
  // Only the fraction of a turn counts: h 1.25 and h -0.75 both become 0.25.
  float hh = h - std::floor(h);
  float ss = std::clamp(s, 0.0f, 1.0f), ll = std::clamp(l, 0.0f, 1.0f);
  if (ss == 0) return {ll, ll, ll, a};
  float q = ll < 0.5f ? ll * (1 + ss) : ll + ss - ll * ss;
  float p = 2 * ll - q;
  return {hue_to_channel(p, q, hh + 1.0f / 3), hue_to_channel(p, q, hh), hue_to_channel(p, q, hh - 1.0f / 3), a};
}

Hsla from_rgba(const Rgba& c) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float l = (mx + mn) / 2;
  // A grey has no hue, so hue and saturation are both 0.
  if (mx == mn) return {0, 0, l, c.a};
  float d = mx - mn;
  float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  float h;
  if (mx == c.r) {
    h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
  } else if (mx == c.g) {
    h = (c.b - c.r) / d + 2;
  } else {
    h = (c.r - c.g) / d + 4;
  }
  return {h / 6, s, l, c.a};
}

Hsla rgb(uint8_t r, uint8_t g, uint8_t b, float alpha) {
  return from_rgba({r / 255.0f, g / 255.0f, b / 255.0f, alpha});
}

Hsla rgb_hex(uint32_t v, float alpha) {
  return rgb(static_cast<uint8_t>((v >> 16) & 0xff), static_cast<uint8_t>((v >> 8) & 0xff), static_cast<uint8_t>(v & 0xff),
             alpha);
}

}  // namespace velto::ui
