#pragma once
// Grapheme clusters: what a reader takes for one character (a letter with its marks, an emoji
// sequence joined by zero-width joiners, a flag, a Hangul syllable of jamo). A text cut inside
// one shows a broken character.

#include <cstddef>
#include <string_view>

namespace velto {

// Whether byte `at` of UTF-8 `text` lies between two grapheme clusters (the text's two ends
// do; a byte inside a character does not). Where the rules need more than the characters on
// either side (an emoji after a joiner, a letter after a virama), it answers no: a cut made
// where it says yes never splits a cluster.
bool is_grapheme_boundary(std::string_view text, size_t at);

// The nearest grapheme boundary at or before (floor) or at or after (ceil) `at`, looking at
// most `reach` bytes away; for a cluster longer than that, the character boundary nearest
// `at` that way. `at` past the text counts as its end.
size_t grapheme_floor(std::string_view text, size_t at, size_t reach);
size_t grapheme_ceil(std::string_view text, size_t at, size_t reach);

}  // namespace velto
