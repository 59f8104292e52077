#pragma once
// Left-to-right pieces inside right-to-left text. In a Persian sentence the bidi algorithm
// splits a path, a file extension or a date at their slashes, dots and hyphens and moves the
// pieces ("/home/a.ics" shows as "home/a.ics/", "2025-01-05" as "05-01-2025"). Wrapping each
// run of Latin words in a left-to-right isolate keeps it whole and in reading order. Only the
// text handed to the shaper changes; element texts stay as the views wrote them.

#include <string>
#include <string_view>

namespace velto::ui::gtk {

// `text` with every run of Latin words wrapped in U+2066 … U+2069 when its first strong
// character is right to left; otherwise (and for text that already holds directional
// controls or is not valid UTF-8) `text` unchanged. A word counts as Latin when it holds a
// left-to-right letter or an ASCII digit and no right-to-left letter; brackets and quotes
// around it and sentence punctuation after it stay outside, so they keep their place in the
// sentence. Neighbouring Latin words joined by single spaces share one isolate.
std::string isolate_left_to_right_runs(std::string_view text);

}  // namespace velto::ui::gtk
