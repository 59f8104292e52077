#pragma once
// Looking at another process's window on the X display and pressing on it with the real
// pointer (XTEST). Kept apart from the tests because Xlib's macros clash with our names.

#include <cstdint>
#include <optional>
#include <string>

namespace velto::test::x11 {

struct TopLevel {
  unsigned long window = 0;
  int x = 0, y = 0;  // on the screen
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;  // from the size hints; 0 when none
  std::string title;                  // _NET_WM_NAME
};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// True when DISPLAY names an X server with XTEST.
bool available();
// The screen's size.
std::pair<int, int> screen_size();
// The viewable top-level window of process `pid`, if it has one yet.
std::optional<TopLevel> window_of(int pid);
// The colour of one pixel of the window (window coordinates); none when it cannot be read.
std::optional<Rgb> pixel(unsigned long window, int x, int y);
// Moves the pointer to the screen position and presses and releases the left button there.
void click(int x, int y);

}  // namespace velto::test::x11
