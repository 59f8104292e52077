#pragma once
// Real input for window tests: the X server's XTEST extension moves the pointer, presses
// buttons and keys as a user would, so events travel through GDK like any other; and switching
// the active keyboard group. Kept apart from the tests because Xlib's macros clash with our names.

#include <chrono>
#include <functional>

namespace velto::ui::gtk::test {

// Runs the GLib main context until `done` holds; false when `deadline` passed first.
bool spin_until(const std::function<bool()>& done,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));
// Runs the GLib main context for `span`.
void spin_for(std::chrono::milliseconds span);

// True when the default GDK display is X11 with XTEST.
bool xtest_available();
// Moves the pointer to a root-window position.
void xtest_move(int x, int y);
// Presses or releases a button (1 left, 2 middle, 3 right, 4/5 wheel up/down, 6/7 wheel left/right).
void xtest_button(int button, bool press);
// A press and release.
void xtest_click(int button);
// Presses or releases the key with this X keycode.
void x_key(unsigned keycode, bool press);
// Makes keyboard group `group` (0 = the first layout) the active one.
void x_lock_group(unsigned group);

}  // namespace velto::ui::gtk::test
