#pragma once
// Small scanners for typed text: Unicode white space and strict decimal integers.
//
// White space here is the Unicode White_Space property (tab to carriage return, space,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000). The
// zero-width non-joiner U+200C is not white space. Texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

// Byte length of the white-space character that starts at byte `i`, or 0 when none does.
std::size_t white_space_length_at(std::string_view text, std::size_t i);

// `text` without leading and trailing white space.
std::string_view trim_white_space(std::string_view text);

// The pieces of `text` between runs of white space, joined with single spaces (and no
// space at either end).
std::string collapse_white_space(std::string_view text);

// A signed 32-bit decimal integer: an optional "+" or "-", then one or more ASCII digits and
// nothing else. None for an empty text, a lone sign, any other character or an overflow.
std::optional<int32_t> read_decimal_i32(std::string_view text);

}  // namespace velto
