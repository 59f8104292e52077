#pragma once
// The window buttons of the title bar, the splash and the onboarding wizard. Each acts on the
// window the press happened in.

#include "ui/framework/element.hpp"

namespace velto::ui {

MouseListener on_window_minimize();
// Maximizes, or restores a maximized window; the button's glyph follows on the next frame.
MouseListener on_window_zoom();
// Removes the window; with no window left the program ends.
MouseListener on_window_close();

}  // namespace velto::ui
