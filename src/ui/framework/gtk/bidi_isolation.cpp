#include "ui/framework/gtk/bidi_isolation.hpp"

#include <fribidi.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velto::ui::gtk {
namespace {

constexpr std::string_view kIsolateStart = "\u2066";  // left-to-right isolate
constexpr std::string_view kIsolateEnd = "\u2069";    // pop directional isolate

// Characters that open or close a word and belong to the sentence, not to the word.
constexpr std::array<gunichar, 8> kLeading = {'(', '[', '{', '"', '\'', 0x00AB, 0x201C, 0x2018};
constexpr std::array<gunichar, 17> kTrailing = {'.', ',',  ';',    ':',    '!',    '?',    ')',    ']',   '}',
                                                '"', '\'', 0x00BB, 0x201D, 0x2019, 0x2026, 0x061F, 0x060C};

bool one_of(gunichar c, const auto& set) { return std::find(set.begin(), set.end(), c) != set.end(); }

bool embedding_or_override(gunichar c) { return c >= 0x202A && c <= 0x202E; }
bool isolate_opener(gunichar c) { return c >= 0x2066 && c <= 0x2068; }
constexpr gunichar kPopIsolate = 0x2069;

bool line_break(gunichar c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

enum class Kind : uint8_t {
  Latin,    // a left-to-right letter or an ASCII digit: a run starts and ends on these
  Stop,     // a right-to-left letter, a line break or a character of an isolate: ends a run
  Neutral,  // anything else: inside a run when Latin lies on both sides of it
};

struct Char {
  gunichar c;
  uint32_t begin;  // byte offset; the character ends where the next one begins
  Kind kind;
};

// The characters of valid UTF-8 `text` (shorter than 4 GiB) with their kinds, and one more
// entry marking the text's end; characters inside an isolate (its marks included) are stops.
std::vector<Char> classify(std::string_view text) {
  std::vector<Char> out;
  out.reserve(text.size() / 2 + 1);
  int depth = 0;
  const char* base = text.data();
  for (const char* p = base; p < base + text.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const auto begin = static_cast<uint32_t>(p - base);
    Kind kind = Kind::Neutral;
    if (isolate_opener(c)) {
      ++depth;
      kind = Kind::Stop;
    } else if (c == kPopIsolate) {
      depth = std::max(depth - 1, 0);
      kind = Kind::Stop;
    } else if (depth > 0 || line_break(c)) {
      kind = Kind::Stop;
    } else {
      const FriBidiCharType type = fribidi_get_bidi_type(c);
      if (FRIBIDI_IS_STRONG(type)) {
        kind = FRIBIDI_IS_RTL(type) ? Kind::Stop : Kind::Latin;
      } else if (c >= '0' && c <= '9') {
        kind = Kind::Latin;
      }
    }
    out.push_back({c, begin, kind});
  }
  out.push_back({0, static_cast<uint32_t>(text.size()), Kind::Stop});
  return out;
}

// Direction of the first strong character outside isolates; false when there is none, or when
// the text holds an embedding or an override (its order is the writer's own).
bool starts_right_to_left(std::string_view text) {
  int depth = 0;
  std::optional<bool> rtl;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (embedding_or_override(c)) return false;
    if (rtl) continue;
    if (isolate_opener(c)) ++depth;
    if (c == kPopIsolate) depth = std::max(depth - 1, 0);
    if (depth > 0) continue;
    const FriBidiCharType type = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_STRONG(type)) rtl = FRIBIDI_IS_RTL(type);
  }
  return rtl.value_or(false);
}

bool space(gunichar c) { return g_unichar_isspace(c) != 0; }

gunichar partner(gunichar c) {
  switch (c) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case ')': return '(';
    case ']': return '[';
    case '}': return '{';
    default: return 0;
  }
}

// Grows the run [first, last] (character indexes) over what is stuck to its ends and over
// brackets whose partners lie inside it.
void grow(const std::vector<Char>& chars, size_t count, size_t& first, size_t& last) {
  while (first > 0) {
    const Char& before = chars[first - 1];
    if (before.kind == Kind::Stop || space(before.c) || one_of(before.c, kLeading)) break;
    --first;
  }
  while (last + 1 < count) {
    const Char& after = chars[last + 1];
    if (after.kind == Kind::Stop || space(after.c) || one_of(after.c, kTrailing)) break;
    ++last;
  }
  // Brackets left open or closed inside the run take their partners just outside it.
  int open = 0;
  int unopened = 0;
  for (size_t i = first; i <= last; ++i) {
    const gunichar c = chars[i].c;
    if (c == '(' || c == '[' || c == '{') ++open;
    if (c == ')' || c == ']' || c == '}') {
      if (open > 0) {
        --open;
      } else {
        ++unopened;
      }
    }
  }
  if (unopened > 0 && first > 0 && partner(chars[first - 1].c) != 0 && chars[first - 1].c != ')' &&
      chars[first - 1].c != ']' && chars[first - 1].c != '}') {
    --first;
  }
  if (open > 0 && last + 1 < count && (chars[last + 1].c == ')' || chars[last + 1].c == ']' ||
                                               chars[last + 1].c == '}')) {
    ++last;
  }
}

}  // namespace

std::string isolate_left_to_right_runs(std::string_view text) {
  if (text.size() >= UINT32_MAX || !g_utf8_validate_len(text.data(), text.size(), nullptr) ||
      !starts_right_to_left(text)) {
    return std::string(text);
  }
  const std::vector<Char> chars = classify(text);
  const size_t count = chars.size() - 1;  // the last entry marks the end

  std::string out;
  out.reserve(text.size() + 16);
  size_t copied = 0;  // bytes of `text` already in `out`
  size_t i = 0;
  while (i < count) {
    if (chars[i].kind != Kind::Latin) {
      ++i;
      continue;
    }
    // The run: from this Latin character to the last one before the next stop.
    size_t first = i;
    size_t last = i;
    size_t j = i;
    while (j < count && chars[j].kind != Kind::Stop) {
      if (chars[j].kind == Kind::Latin) last = j;
      ++j;
    }
    grow(chars, count, first, last);
    out.append(text.substr(copied, chars[first].begin - copied));
    out += kIsolateStart;
    out.append(text.substr(chars[first].begin, chars[last + 1].begin - chars[first].begin));
    out += kIsolateEnd;
    copied = chars[last + 1].begin;
    i = last + 1;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace velto::ui::gtk
