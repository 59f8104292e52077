/*
 * Decides whether a string is empty or holds only white space by decoding it one UTF-8 code point
 * at a time. It rejects the whole string at the first malformed sequence or the first code point
 * outside the white-space set.
 */
#include "storage/utf8_text.hpp"

#include <cstdint>

namespace velto {
namespace {

// Decodes the code point at `i`, advancing `i`; returns -1 on a malformed sequence.
int32_t decode(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  uint32_t cp = 0;
  // `min` is the smallest code point each length may encode, so an overlong form such as C0 80
  // decodes to 0, falls below 0x80 and is rejected.
  uint32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return -1;
  }
  if (i + static_cast<std::size_t>(len) > s.size()) return -1;
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += static_cast<std::size_t>(len);
  return static_cast<int32_t>(cp);
}

bool is_white_space(int32_t cp) {
  switch (cp) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x2000 && cp <= 0x200A);
  }
}

}  // namespace

// An empty string never enters the loop and counts as blank.
bool is_unicode_blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const int32_t cp = decode(text, i);
    if (cp < 0 || !is_white_space(cp)) return false;
  }
  return true;
}

}  // namespace velto
