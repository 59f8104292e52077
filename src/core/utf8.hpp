#pragma once
// UTF-8 well-formedness: the one check every reader of outside text uses.

#include <cstddef>
#include <string>
#include <string_view>

namespace velto {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 with `bad` set to the length
// of the maximal ill-formed subpart there. Rejects surrogates, overlong forms and code points
// above U+10FFFF.
std::size_t utf8_well_formed_length(std::string_view s, std::size_t i, std::size_t& bad);

// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed subpart,
// the Unicode recommendation); well-formed text comes back unchanged.
std::string make_valid_utf8(std::string_view text);

}  // namespace velto
