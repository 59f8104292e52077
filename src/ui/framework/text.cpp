#include "ui/framework/text.hpp"

#include <cmath>

namespace velto::ui {

float ShapedLine::x_for_index(size_t i) const {
  if (!rtl) {
    for (const auto& g : glyphs) {
      if (g.index >= i) return g.x;
    }
    return width;
  }
  if (i == 0) return width;
  if (i >= length()) return 0;
  for (auto it = glyphs.rbegin(); it != glyphs.rend(); ++it) {
    if (it->index >= i) return it->x;
  }
  return 0;
}

size_t ShapedLine::closest_index_for_x(float x) const {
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
