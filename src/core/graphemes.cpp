#include "core/graphemes.hpp"

#include <glib.h>

#include <algorithm>

namespace velto {
namespace {

// The classes of the grapheme cluster rules that decide a boundary.
enum class ClusterKind : unsigned char {
  Other,
  Control,
  Cr,
  Lf,
  Extend,  // marks, joiners' partners, emoji modifiers, tags: they belong to what stands before
  Zwj,
  Prepend,  // belongs to what stands after (the Arabic number signs)
  RegionalIndicator,
  L,
  V,
  T,
  Lv,
  Lvt,
};

bool continuation_byte(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

// The code point starting at byte `at`, or none (-1) when the bytes there are not UTF-8.
gunichar cluster_char_at(std::string_view text, size_t at) {
  const gunichar c = g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
  return c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) ? static_cast<gunichar>(-1) : c;
}

// The start of the character before byte `at` (at > 0).
size_t previous_char_start(std::string_view text, size_t at) {
  size_t p = at - 1;
  for (int k = 0; k < 3 && p > 0 && continuation_byte(text[p]); ++k) --p;
  return p;
}

// The length of the character starting at `at` (a stray byte counts as one).
size_t char_bytes(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && end - at < 4 && continuation_byte(text[end])) ++end;
  return end - at;
}

ClusterKind cluster_kind(gunichar c) {
  if (c == static_cast<gunichar>(-1)) return ClusterKind::Control;  // broken bytes stand alone
  if (c == '\r') return ClusterKind::Cr;
  if (c == '\n') return ClusterKind::Lf;
  if (c == 0x200D) return ClusterKind::Zwj;
  if (c == 0x200C || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || c == 0xFF9E ||
      c == 0xFF9F || c == 0x0E33 || c == 0x0EB3)
    return ClusterKind::Extend;
  if (c >= 0x1F1E6 && c <= 0x1F1FF) return ClusterKind::RegionalIndicator;
  if ((c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F || c == 0x0890 || c == 0x0891 ||
      c == 0x08E2 || c == 0x0D4E || c == 0x110BD || c == 0x110CD || c == 0x111C2 || c == 0x111C3 ||
      c == 0x1193F || c == 0x11941 || c == 0x11A3A || (c >= 0x11A84 && c <= 0x11A89) || c == 0x11D46)
    return ClusterKind::Prepend;
  switch (g_unichar_type(c)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
      return ClusterKind::Extend;
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return ClusterKind::Control;
    default:
      break;
  }
  switch (g_unichar_break_type(c)) {
    case G_UNICODE_BREAK_HANGUL_L_JAMO:
      return ClusterKind::L;
    case G_UNICODE_BREAK_HANGUL_V_JAMO:
      return ClusterKind::V;
    case G_UNICODE_BREAK_HANGUL_T_JAMO:
      return ClusterKind::T;
    case G_UNICODE_BREAK_HANGUL_LV_SYLLABLE:
      return ClusterKind::Lv;
    case G_UNICODE_BREAK_HANGUL_LVT_SYLLABLE:
      return ClusterKind::Lvt;
    default:
      return ClusterKind::Other;
  }
}

// Whether the four bytes at `p` are a regional indicator (U+1F1E6 to U+1F1FF).
bool regional_indicator_at(std::string_view text, size_t p) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[p + k]); };
  return p + 4 <= text.size() && byte(0) == 0xF0 && byte(1) == 0x9F && byte(2) == 0x87 && byte(3) >= 0xA6 &&
         byte(3) <= 0xBF;
}

// Whether the regional indicators ending just before `at` are odd in number, so that the last
// of them still waits for its partner. Flags pair from the run's start, however long the run.
bool odd_flag_run(std::string_view text, size_t at) {
  size_t count = 0;
  for (size_t p = at; p >= 4 && regional_indicator_at(text, p - 4); p -= 4) ++count;
  return count % 2 == 1;
}

}  // namespace

bool is_grapheme_boundary(std::string_view text, size_t at) {
  if (at == 0 || at >= text.size()) return true;
  if (continuation_byte(text[at])) return false;
  const size_t before_at = previous_char_start(text, at);
  const gunichar a_char = cluster_char_at(text, before_at);
  const ClusterKind a = cluster_kind(a_char);
  const ClusterKind b = cluster_kind(cluster_char_at(text, at));
  using K = ClusterKind;
  if (a == K::Cr && b == K::Lf) return false;
  if (a == K::Control || a == K::Cr || a == K::Lf || b == K::Control || b == K::Cr || b == K::Lf) return true;
  if (a == K::L && (b == K::L || b == K::V || b == K::Lv || b == K::Lvt)) return false;
  if ((a == K::Lv || a == K::V) && (b == K::V || b == K::T)) return false;
  if ((a == K::Lvt || a == K::T) && b == K::T) return false;
  if (b == K::Extend || b == K::Zwj) return false;
  if (a == K::Prepend) return false;
  // A joiner joins emoji into one; after a virama the Brahmi scripts join letters into a
  // conjunct. Both are taken as joined whatever follows.
  if (a == K::Zwj || g_unichar_combining_class(a_char) == 9) return false;
  if (a == K::RegionalIndicator && b == K::RegionalIndicator) return !odd_flag_run(text, at);
  return true;
}

size_t grapheme_floor(std::string_view text, size_t at, size_t reach) {
  at = std::min(at, text.size());
  size_t p = at;
  while (p > 0 && p < text.size() && continuation_byte(text[p])) --p;
  const size_t char_floor = p;
  while (at - p <= reach) {
    if (is_grapheme_boundary(text, p)) return p;  // 0 is one
    p = previous_char_start(text, p);
  }
  return char_floor;
}

size_t grapheme_ceil(std::string_view text, size_t at, size_t reach) {
  if (at >= text.size()) return text.size();
  size_t p = at;
  while (p < text.size() && continuation_byte(text[p])) ++p;
  const size_t char_ceil = p;
  while (p - at <= reach) {
    if (is_grapheme_boundary(text, p)) return p;
    p += char_bytes(text, p);
  }
  return char_ceil;
}

}  // namespace velto
