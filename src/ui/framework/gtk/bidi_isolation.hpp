#pragma once
// Left-to-right pieces inside right-to-left text. In a Persian sentence the bidi algorithm
// splits a path, a file extension or a date at their slashes, dots and hyphens and moves the
// pieces ("/home/a.ics" shows as "home/a.ics/", "2025-01-05" as "05-01-2025"), and it reverses
// the words of a Latin phrase that holds separators ("Mica / Acrylic" shows as
// "Acrylic / Mica"). Wrapping each Latin run in a left-to-right isolate keeps it whole and in
// reading order. Only the text handed to the shaper changes; element texts stay as the views
// wrote them.

#include <string>
#include <string_view>

namespace velto::ui::gtk {

// `text` with every run of Latin text wrapped in U+2066 … U+2069 when its first strong
// character (outside isolates) is right to left; otherwise (and for text that holds
// embeddings or overrides, or is not valid UTF-8) `text` unchanged.
//
// A run reaches from a left-to-right letter or ASCII digit to the last such character before
// the next right-to-left letter, line break or isolate; separators between its words (" / ",
// " · ", " - ") belong to it. Characters stuck to its ends ("." of ".ics", "/" of a path, "++"
// of "C++") join it, but brackets and quotes around it and sentence punctuation after it stay
// outside, so they keep their place in the sentence; a bracket whose partner lies inside the
// run joins it. Isolates already in the text are left as they are.
std::string isolate_left_to_right_runs(std::string_view text);

}  // namespace velto::ui::gtk
