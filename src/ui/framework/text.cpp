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

bool is_char_start(const std::string& text, size_t i) {
  return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

// Characters starting in [from, to).
size_t chars_between(const std::string& text, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to && i < text.size(); ++i) n += is_char_start(text, i) ? 1 : 0;
  return n;
}

// The span on screen of the glyphs of the cluster starting at `index`.
struct ClusterSpan {
  float left = std::numeric_limits<float>::max();
  float right = std::numeric_limits<float>::lowest();
  bool rtl = false;
};

ClusterSpan span_of(const std::vector<ShapedGlyph>& glyphs, size_t index) {
  ClusterSpan s;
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
  if (i >= length()) return rtl ? 0 : width;
  // The cluster holding i (the glyphs of a ligature or of a character with its marks) and the
  // first cluster after it.
  constexpr size_t kNone = std::numeric_limits<size_t>::max();
  size_t cluster = kNone, next = length();
  for (const auto& g : glyphs) {
    if (g.index <= i && (cluster == kNone || g.index > cluster)) cluster = g.index;
  }
  if (cluster == kNone) cluster = i;
  for (const auto& g : glyphs) {
    if (g.index > cluster && g.index < next) next = g.index;
  }
  ClusterSpan s = span_of(glyphs, cluster);
  if (s.right < s.left) return rtl ? 0 : width;
  // A character inside a cluster: its share of the cluster's width, from the cluster's start
  // (a byte inside a character counts as the end of that character).
  const size_t n = std::max<size_t>(chars_between(text, cluster, next), 1);
  const float k = static_cast<float>(chars_between(text, cluster, i)) / static_cast<float>(n);
  const float w = s.right - s.left;
  return s.rtl ? s.right - w * k : s.left + w * k;
}

size_t ShapedLine::closest_index_for_x(float x) const {
  if (has_rtl_glyph(glyphs)) {
    // The character boundary whose edge lies nearest.
    size_t best = 0;
    float best_d = std::numeric_limits<float>::max();
    for (size_t i = 0; i <= length(); ++i) {
      if (!is_char_start(text, i)) continue;
      float d = std::fabs(x_for_index(i) - x);
      if (d < best_d) best_d = d, best = i;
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
