#include "core/case_map.hpp"

#include <glib.h>

#include "core/utf8.hpp"

namespace velto {
namespace {

enum class Direction { lower, upper };

// Root-locale mapping of the letters whose mapping GLib changes under a Turkish or Lithuanian
// LC_CTYPE; nullptr for every other code point.
const char* root_mapping(gunichar c, Direction direction) {
  if (direction == Direction::lower) {
    switch (c) {
      case 'I':
        return "i";
      case 'J':
        return "j";
      case 0x00CC:
        return "\u00EC";  // Ì
      case 0x00CD:
        return "\u00ED";  // Í
      case 0x0128:
        return "\u0129";  // Ĩ
      case 0x012E:
        return "\u012F";  // Į
      case 0x0130:
        return "i\u0307";  // İ
      default:
        return nullptr;
    }
  }
  switch (c) {
    case 'i':
      return "I";
    case 0x0307:
      return "\u0307";  // kept, as the root rules keep it after a soft-dotted letter
    default:
      return nullptr;
  }
}

std::string map_case(std::string_view text, Direction direction) {
  const std::string valid = make_valid_utf8(text);
  std::string out;
  out.reserve(valid.size());
  std::size_t run_start = 0;
  const auto flush = [&](std::size_t end) {
    if (end <= run_start) return;
    const char* run = valid.data() + run_start;
    const auto length = static_cast<gssize>(end - run_start);
    gchar* mapped = direction == Direction::lower ? g_utf8_strdown(run, length) : g_utf8_strup(run, length);
    out += mapped;
    g_free(mapped);
  };
  std::size_t i = 0;
  while (i < valid.size()) {
    const char* at = valid.data() + i;
    const gunichar c = g_utf8_get_char(at);
    const std::size_t next = static_cast<std::size_t>(g_utf8_next_char(at) - valid.data());
    if (const char* fixed = root_mapping(c, direction)) {
      flush(i);
      out += fixed;
      run_start = next;
    }
    i = next;
  }
  flush(valid.size());
  return out;
}

}  // namespace

std::string utf8_lower(std::string_view text) { return map_case(text, Direction::lower); }
std::string utf8_upper(std::string_view text) { return map_case(text, Direction::upper); }

}  // namespace velto
