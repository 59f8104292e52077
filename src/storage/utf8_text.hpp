#pragma once
// Small UTF-8 checks for text read back from the database.

#include <string_view>

namespace velto {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool is_valid_utf8(std::string_view text);

// True when `text` is valid UTF-8 and holds nothing but Unicode white space (or nothing).
bool is_unicode_blank(std::string_view text);

}  // namespace velto
