#include "ui/framework/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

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

std::string isolated_at_end(std::string_view text) {
  if (text.empty()) return {};
  std::string out;
  out.reserve(text.size() + 6);
  out += "\u2068";
  out += text;
  return out;
}

std::string_view cut_line_start(std::string_view text) {
  if (text.size() <= kCutLineSpan) return text;
  size_t end = kCutLineSpan;
  // Back to the first byte of the character the cut falls in (a character has at most three
  // bytes after its first; broken text is cut where it is).
  for (int k = 0; k < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++k) --end;
  return text.substr(0, end);
}

std::string isolated(std::string_view text) {
  std::string out = isolated_at_end(text);
  if (!out.empty()) out += "\u2069";
  return out;
}

std::string in_direction(std::string_view label, bool right_to_left) {
  if (label.empty()) return {};
  std::string out = right_to_left ? "\u200F" : "\u200E";
  out += label;
  return out;
}

namespace {

// The code point starting at text[i] and its length in bytes; broken bytes count as one
// neutral byte.
std::pair<uint32_t, size_t> decode(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > text.size()) return {0xFFFD, 1};
  uint32_t c = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto cont = static_cast<unsigned char>(text[i + k]);
    if ((cont & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (cont & 0x3F);
  }
  return {c, n};
}

bool rtl_letter(uint32_t c) {
  return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF && !(c >= 0x0660 && c <= 0x0669) &&
                                          !(c >= 0x06F0 && c <= 0x06F9) && !(c >= 0x064B && c <= 0x065F) &&
                                          c != 0x0670 && !(c >= 0x06D6 && c <= 0x06ED) && c != 0x060C &&
                                          c != 0x061F && c != 0x066B && c != 0x066C) ||
         (c >= 0x0700 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// Letters of the left-to-right scripts: ASCII and Latin-1 letters, and the blocks of letters
// from Latin Extended up to the symbols, and the CJK and Hangul blocks.
bool ltr_letter(uint32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (c < 0x100) return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  if (c < 0x0590) return !(c >= 0x02B9 && c <= 0x036F);  // modifier letters and combining marks
  if (c >= 0x0900 && c < 0x2000) return true;
  if (c >= 0x2C00 && c < 0x2E00) return true;
  if (c >= 0x3040 && c < 0xFB1D) return c < 0xD800 || c >= 0xF900;
  return false;
}

}  // namespace

TextDirection text_direction(std::string_view text, size_t span) {
  text = text.substr(0, span);
  int depth = 0;
  for (size_t i = 0; i < text.size();) {
    const auto [c, n] = decode(text, i);
    i += n;
    if (c >= 0x2066 && c <= 0x2068) ++depth;
    if (c == 0x2069 && depth > 0) --depth;
    if (depth > 0) continue;
    if (c == 0x200E) return TextDirection::LeftToRight;
    if (c == 0x200F || c == 0x061C) return TextDirection::RightToLeft;
    if (rtl_letter(c)) return TextDirection::RightToLeft;
    if (ltr_letter(c)) return TextDirection::LeftToRight;
  }
  return TextDirection::None;
}

}  // namespace velto::ui
