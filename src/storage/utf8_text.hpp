#pragma once
// Small UTF-8 checks for text read back from the database.
//
// The well-formedness check and the lossy repair for messages are the calendar's text
// helpers (`is_valid_utf8`, `make_valid_utf8`); they are declared there once, so that a
// program holding both the store and the quick-capture parser links with one definition.

#include <string_view>

#include "calendar/regex.hpp"

namespace velto {

// True when `text` is valid UTF-8 and holds nothing but Unicode white space (or nothing).
bool is_unicode_blank(std::string_view text);

}  // namespace velto
