#pragma once
// Colours as HSLA: hue as a fraction of a turn, saturation, lightness and alpha, each 0 to 1.

#include <cstdint>

namespace velto::ui {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;  // each 0..1
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Hsla {
  float h = 0, s = 0, l = 0, a = 0;

  Rgba to_rgba() const;
  Hsla with_alpha(float alpha) const { return {h, s, l, alpha}; }
  bool transparent() const { return a <= 0; }
  friend bool operator==(const Hsla&, const Hsla&) = default;
};

inline constexpr Hsla hsla(float h, float s, float l, float a) { return {h, s, l, a}; }
// From 8-bit red, green, blue and a 0..1 alpha.
Hsla rgb(uint8_t r, uint8_t g, uint8_t b, float alpha = 1.0f);
// From 0xRRGGBB.
Hsla rgb_hex(uint32_t rgb, float alpha = 1.0f);
Hsla from_rgba(const Rgba& c);

inline constexpr Hsla black() { return {0, 0, 0, 1}; }
inline constexpr Hsla white() { return {0, 0, 1, 1}; }
inline constexpr Hsla transparent_black() { return {0, 0, 0, 0}; }

}  // namespace velto::ui
