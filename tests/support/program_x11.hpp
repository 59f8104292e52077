#pragma once
// Looking at another process's window on the X display, pressing on it with the real pointer
// and typing into it with the real keyboard (XTEST). Kept apart from the tests because Xlib's
// macros clash with our names.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
// Moves the pointer to the screen position and presses and releases the button there
// (1 left, 2 middle, 3 right).
void click(int x, int y, int button = 1);

// Puts the top-level `window` above every other and gives it the keyboard, as a window manager
// does with the window a person presses on: presses aimed at it reach it where another window
// covered it, and keys go to it.
void activate(unsigned long window);

// Asks for the top-level `window` to be `width` by `height` pixels, as a window manager would
// when the window's edge is dragged (the program sees the new size in a configure event).
void resize(unsigned long window, int width, int height);

// Moves the pointer to the screen position and turns the wheel there: `notches` > 0 scrolls
// down (shows what is below), < 0 up.
void wheel(int x, int y, int notches);

// Presses a chord such as "Return", "ctrl+a" or "shift+Tab" (modifiers ctrl, shift, alt, super;
// the key by its X keysym name) and releases it in reverse order. False when a name is unknown.
bool key(std::string_view chord);

// Types UTF-8 text key by key: characters on the keyboard map are pressed with Shift where
// needed ("\n" is Return, "\t" Tab); every other character is pressed on a spare keycode mapped
// to its Unicode keysym for the time of the call, so the receiving toolkit's key handling and
// input method turn it into text. `settle` runs before the spare keycodes are given back and
// must return once the receiver has handled the presses. False when no spare keycode exists.
bool type(std::string_view utf8, const std::function<void()>& settle);

// The text on the clipboard (the CLIPBOARD selection) as UTF-8, asked of its owner as any other
// program pasting it would; none when no one owns it or no answer came within `timeout_ms`.
std::optional<std::string> clipboard_text(int timeout_ms = 5000);
// Leaves the clipboard with no owner, so that a later read sees only what was copied since.
void forget_clipboard();

}  // namespace velto::test::x11
