/*
 * Scans UTF-8 text for Unicode white space and reads strict decimal integers.
 * white_space_length_at is the one classifier behind the white-space functions. trim_white_space
 * applies it forward from the start, and backward from the end through white_space_before.
 * collapse_white_space walks the text with it and copies every byte that is not white space.
 * read_decimal_i32 is separate: it accumulates digits in 64 bits so that overflow is caught before
 * the value is narrowed to 32 bits.
 */
#include "calendar/text_scan.hpp"

#include <limits>

namespace velto {

std::size_t white_space_length_at(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  // Reads byte i+k, or 0 past the end, so a multi-byte sequence cut off by the end of the text
  // never matches and gives 0 instead of reading out of range.
  const auto b = [&](std::size_t k) -> unsigned {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
  };
  const unsigned b0 = b(0);
  // Tab through carriage return and the space are each one byte long.
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  if (b0 == 0xC2) return (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;
  if (b0 == 0xE1) return (b(1) == 0x9A && b(2) == 0x80) ? 3 : 0;  // U+1680
  if (b0 == 0xE2) {
    const unsigned b1 = b(1);
    const unsigned b2 = b(2);
    if (b1 == 0x80) {
      // U+2000..U+200A, U+2028, U+2029, U+202F
      if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;
      return 0;
    }
    return (b1 == 0x81 && b2 == 0x9F) ? 3 : 0;  // U+205F
  }
  if (b0 == 0xE3) return (b(1) == 0x80 && b(2) == 0x80) ? 3 : 0;  // U+3000
  return 0;
}

namespace {

// Byte length of a white-space character that ends exactly at `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  // Tries each length from 1 to 3 that fits before end, and accepts k only when a white-space
  // character starting k bytes back is exactly k bytes long, so the tail of a longer character is
  // never taken as a match.
  for (std::size_t k = 1; k <= 3 && k <= end; ++k) {
    if (white_space_length_at(s, end - k) == k) return k;
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size()) {
    const std::size_t n = white_space_length_at(text, b);
    if (n == 0) break;
    b += n;
  }
  std::size_t e = text.size();
  // Stops at b, so a text made only of white space gives an empty view at b and e never passes b.
  while (e > b) {
    const std::size_t n = white_space_before(text, e);
    if (n == 0) break;
    e -= n;
  }
  return text.substr(b, e - b);
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = white_space_length_at(text, i);
    if (n > 0) {
      // White space before the first kept byte sets no pending space, so a leading run vanishes,
      // and a trailing run sets the flag with nothing after it to emit it. Example: "  a \t b "
      // gives "a b".
      pending_space = !out.empty();
      i += n;
      continue;
    }
    if (pending_space) {
      out.push_back(' ');
      pending_space = false;
    }
    // Every byte that is not white space is copied one at a time, including the continuation bytes
    // of other multi-byte characters.
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::optional<int32_t> read_decimal_i32(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // An empty text or a lone sign has no digits.
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  // A magnitude of 2147483648 is allowed so that "-2147483648" can be read; the final range check
  // rejects it when there is no minus sign.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after every digit, so the value never exceeds 21474836480 and the 64-bit accumulator
    // cannot overflow, however many digits follow.
    if (value > kLimit) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace velto
