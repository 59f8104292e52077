#pragma once
// The keyboard on GTK: key events of the window's canvas become framework key events, the
// input method (GtkIMMulticontext) sees them first, and what it commits, composes or asks
// about goes to the focused field's text-input handler through the window's input.
//
//   attach_keyboard(host);   // once, after HostWindow::open
//
// The input method object belongs to the framework window (WindowInput::set_input_method) and
// goes with it.

#include <gtk/gtk.h>

#include <span>
#include <string>

#include "ui/framework/element.hpp"
#include "ui/framework/keys.hpp"

namespace velto::ui::gtk {

class HostWindow;

// Connects the canvas's key events and an input method to the host's framework window, and
// GDK's clipboard to its input.
void attach_keyboard(HostWindow& host);

// --- Translation of GDK keys (exposed for tests) ---------------------------------------------

// The framework's name of a key: lower-case characters ("a", "ش", "1", "/"), named keys
// ("backspace", "enter", "left", ...); empty for modifier keys and keys without a name.
std::string key_name(guint keyval);
Modifiers key_modifiers(GdkModifierType state);
// The key's Latin meaning when `keyval` is not Latin: the first group among `group_keyvals`
// (the key's level-one keyvals, group 0 first) that gives a Latin character, else the US
// layout's letter or digit at that keycode; empty when the key is Latin already or has none.
std::string latin_key(guint keyval, std::span<const guint> group_keyvals, guint keycode);
// The same, reading the key's groups from the display's keymap.
std::string latin_key(guint keyval, guint keycode, GdkDisplay* display);
// A whole key event (press or release) as the framework sees it.
KeyEvent key_event(GdkEvent* event);

}  // namespace velto::ui::gtk
