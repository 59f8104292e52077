#pragma once
// Real key presses for window tests through the X server's XTEST extension, and switching the
// active keyboard group. Kept apart from the tests because Xlib's macros clash with our names.

namespace velto::ui::gtk::test {

bool x_keyboard_available();
// Presses or releases the key with this X keycode.
void x_key(unsigned keycode, bool press);
// Makes keyboard group `group` (0 = the first layout) the active one.
void x_lock_group(unsigned group);

}  // namespace velto::ui::gtk::test
