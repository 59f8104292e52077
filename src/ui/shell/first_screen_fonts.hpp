#pragma once
// What the main shell's first screen draws its text in, for start-up to make those fonts ready
// on a worker thread while the window opens. Only a head start: text in other styles loads its
// fonts as it is first laid out, as all text did before.

#include <string>
#include <vector>

#include "records/enums.hpp"
#include "ui/framework/style.hpp"

namespace velto::ui {

// The family of the interface in `locale`: Vazirmatn for Persian, Inter for English.
const char* interface_font_family(Locale locale);

// The sizes and weights the shell and the week view lay their text out in, in the
// interface family of `locale`.
std::vector<TextStyle> first_screen_text_styles(Locale locale);

// Text to make those fonts ready with: a letter and a digit of each script the interface
// language's text is in, and a mark that comes from the fallback font.
std::string first_screen_sample(Locale locale);

}  // namespace velto::ui
