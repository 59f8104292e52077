#include "ui/framework/gtk/bidi_isolation.hpp"

#include <fribidi.h>
#include <glib.h>

#include <algorithm>
#include <array>

namespace velto::ui::gtk {
namespace {

constexpr std::string_view kIsolateStart = "\u2066";  // left-to-right isolate
constexpr std::string_view kIsolateEnd = "\u2069";    // pop directional isolate

// Characters that open or close a word and belong to the sentence, not to the word.
constexpr std::array<gunichar, 8> kLeading = {'(', '[', '{', '"', '\'', 0x00AB, 0x201C, 0x2018};
constexpr std::array<gunichar, 17> kTrailing = {'.', ',',  ';',    ':',    '!',    '?',    ')',    ']',   '}',
                                                '"', '\'', 0x00BB, 0x201D, 0x2019, 0x2026, 0x061F, 0x060C};

bool one_of(gunichar c, const auto& set) { return std::find(set.begin(), set.end(), c) != set.end(); }

bool directional_control(gunichar c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

bool separator(char c) { return c == ' ' || c == '\n' || c == '\t'; }

struct Word {
  size_t begin = 0, core_begin = 0, core_end = 0, end = 0;
  bool latin = false;
};

Word read_word(std::string_view text, size_t begin, size_t end) {
  Word w{begin, begin, end, end, false};
  const char* base = text.data();
  while (w.core_begin < w.core_end) {
    const char* p = base + w.core_begin;
    if (!one_of(g_utf8_get_char(p), kLeading)) break;
    w.core_begin = static_cast<size_t>(g_utf8_next_char(p) - base);
  }
  while (w.core_end > w.core_begin) {
    const char* last = g_utf8_find_prev_char(base + w.core_begin, base + w.core_end);
    if (last == nullptr) last = base + w.core_begin;
    if (!one_of(g_utf8_get_char(last), kTrailing)) break;
    w.core_end = static_cast<size_t>(last - base);
  }
  bool ltr = false;
  bool rtl = false;
  for (const char* p = base + w.core_begin; p < base + w.core_end; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const FriBidiCharType type = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_STRONG(type) && FRIBIDI_IS_RTL(type)) rtl = true;
    if ((FRIBIDI_IS_STRONG(type) && !FRIBIDI_IS_RTL(type)) || (c >= '0' && c <= '9')) ltr = true;
  }
  w.latin = ltr && !rtl;
  return w;
}

// Direction of the first strong character; false when there is none.
bool starts_right_to_left(std::string_view text) {
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const FriBidiCharType type = fribidi_get_bidi_type(g_utf8_get_char(p));
    if (FRIBIDI_IS_STRONG(type)) return FRIBIDI_IS_RTL(type);
  }
  return false;
}

}  // namespace

std::string isolate_left_to_right_runs(std::string_view text) {
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr) || !starts_right_to_left(text)) {
    return std::string(text);
  }
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    if (directional_control(g_utf8_get_char(p))) return std::string(text);
  }

  std::string out;
  out.reserve(text.size() + 16);
  bool open = false;  // an isolate is open and may take the next word
  size_t i = 0;
  while (i < text.size()) {
    size_t gap_end = i;
    while (gap_end < text.size() && separator(text[gap_end])) ++gap_end;
    const std::string_view gap = text.substr(i, gap_end - i);
    if (gap_end == text.size()) {
      if (open) out += kIsolateEnd;
      open = false;
      out += gap;
      break;
    }
    size_t word_end = gap_end;
    while (word_end < text.size() && !separator(text[word_end])) ++word_end;
    const Word w = read_word(text, gap_end, word_end);
    const bool joins = open && w.latin && gap == " " && w.core_begin == w.begin;
    if (open && !joins) {
      out += kIsolateEnd;
      open = false;
    }
    out += gap;
    if (!w.latin) {
      out += text.substr(w.begin, w.end - w.begin);
    } else {
      out += text.substr(w.begin, w.core_begin - w.begin);
      if (!joins) out += kIsolateStart;
      out += text.substr(w.core_begin, w.core_end - w.core_begin);
      open = w.core_end == w.end;
      if (!open) {
        out += kIsolateEnd;
        out += text.substr(w.core_end, w.end - w.core_end);
      }
    }
    i = word_end;
  }
  if (open) out += kIsolateEnd;
  return out;
}

}  // namespace velto::ui::gtk
