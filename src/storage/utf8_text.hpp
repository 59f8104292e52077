#pragma once
// Small UTF-8 checks for text read back from the database.
//
// The well-formedness check and the lossy repair live in core (`is_valid_utf8`,
// `make_valid_utf8`).

#include <string_view>

#include "core/utf8.hpp"

namespace velto {

// True when `text` is valid UTF-8 and holds nothing but Unicode white space (or nothing).
bool is_unicode_blank(std::string_view text);

}  // namespace velto
