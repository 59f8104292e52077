#include "ui/framework/text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::ui {

namespace {

bool has_rtl_glyph(const std::vector<ShapedGlyph>& glyphs) {
  for (const auto& g : glyphs) {
    if (g.rtl) return true;
  }
  return false;
}

// The span on screen of the character starting at `index` (all its glyphs).
struct CharSpan {
  float left = std::numeric_limits<float>::max();
  float right = std::numeric_limits<float>::lowest();
  bool rtl = false;
};

CharSpan span_of(const std::vector<ShapedGlyph>& glyphs, size_t index) {
  CharSpan s;
  for (const auto& g : glyphs) {
    if (g.index != index) continue;
    s.left = std::min(s.left, g.x);
    s.right = std::max(s.right, g.x + g.advance);
    s.rtl = g.rtl;
  }
  return s;
}

}  // namespace

float ShapedLine::x_for_index(size_t i) const {
  if (!has_rtl_glyph(glyphs)) {
    for (const auto& g : glyphs) {
      if (g.index >= i) return g.x;
    }
    return width;
  }
  // The character starting at i, or the first one after it.
  size_t next = std::numeric_limits<size_t>::max();
  for (const auto& g : glyphs) {
    if (g.index >= i && g.index < next) next = g.index;
  }
  if (next == std::numeric_limits<size_t>::max()) return rtl ? 0 : width;
  CharSpan s = span_of(glyphs, next);
  return s.rtl ? s.right : s.left;
}

size_t ShapedLine::closest_index_for_x(float x) const {
  if (has_rtl_glyph(glyphs)) {
    // Each character offers its start (its own index) and its end (the next character's index).
    size_t best = 0;
    float best_d = std::numeric_limits<float>::max();
    auto consider = [&](float edge, size_t index) {
      float d = std::fabs(edge - x);
      if (d < best_d) best_d = d, best = index;
    };
    for (const auto& g : glyphs) {
      size_t after = length();
      for (const auto& o : glyphs) {
        if (o.index > g.index && o.index < after) after = o.index;
      }
      consider(g.rtl ? g.x + g.advance : g.x, g.index);
      consider(g.rtl ? g.x : g.x + g.advance, after);
    }
    return best;
  }
  float prev_x = 0;
  size_t prev_index = 0;
  for (const auto& g : glyphs) {
    if (g.x >= x) {
      if (std::fabs(g.x - x) < std::fabs(prev_x - x)) return g.index;
      return prev_index;
    }
    prev_x = g.x;
    prev_index = g.index;
  }
  if (length() == 1) return x > width / 2 ? 1 : 0;
  return length();
}

size_t ShapedLine::index_for_x(float x) const {
  for (auto it = glyphs.rbegin(); it != glyphs.rend(); ++it) {
    if (it->x <= x) return it->index;
  }
  return 0;
}

}  // namespace velto::ui
