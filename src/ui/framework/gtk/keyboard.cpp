/*
 * Translates GDK key events into the framework's KeyEvent and connects a GTK input method context
 * to a framework Window. key_event names the key, derives its typed text and, for keys typed on a
 * non-Latin layout, a Latin fallback from latin_key. GtkInputMethod adds key and focus controllers
 * to the canvas and forwards presses and releases to the Window's input. It also relays the
 * context's commit, preedit and surrounding-text signals, and reports each paint so the candidate
 * window can follow the caret. attach_keyboard installs it, together with a clipboard, on a
 * HostWindow's canvas.
 */
#include "ui/framework/gtk/keyboard.hpp"

#include <array>
#include <memory>
#include <vector>

#include "ui/framework/gtk/clipboard.hpp"
#include "ui/framework/gtk/host_window.hpp"
#include "ui/framework/window_input.hpp"

namespace velto::ui::gtk {

namespace {

// g_unichar_to_utf8 writes no terminator, so the returned count n bounds the string.
std::string utf8_of(gunichar c) {
  char buf[8];
  int n = g_unichar_to_utf8(c, buf);
  return std::string(buf, static_cast<size_t>(n));
}

// Accepts a non-empty name made only of ASCII bytes: "q" and "pageup" qualify, while a letter
// encoded in two UTF-8 bytes does not.
bool is_latin_name(const std::string& name) {
  for (unsigned char c : name) {
    if (c >= 0x80) return false;
  }
  return !name.empty();
}

}  // namespace

// Keypad keys share names with their main-block twins, so a binding for "left" matches both.
std::string key_name(guint keyval) {
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return "backspace";
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return "delete";
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return "left";
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return "right";
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return "up";
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return "down";
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return "home";
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return "end";
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return "enter";
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return "tab";
    case GDK_KEY_Escape:
      return "escape";
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return "space";
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return "pageup";
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return "pagedown";
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
      return "insert";
    default:
      break;
  }
  // F1 through F12 map to "f1" through "f12" by offset, e.g. F5 gives "f5"; other function keys
  // fall through to the Unicode lookup below.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
    // Appending keeps GCC 12 from a false -Wrestrict warning in optimised builds.
    std::string name = "f";
    name += std::to_string(keyval - GDK_KEY_F1 + 1);
    return name;
  }
  // Lower-casing first makes Shift+A name the key "a", so bindings do not depend on Shift. A key
  // with no printable character gets an empty name.
  gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
  if (c == 0 || g_unichar_iscntrl(c)) return "";
  return utf8_of(c);
}

Modifiers key_modifiers(GdkModifierType state) {
  return Modifiers{.control = (state & GDK_CONTROL_MASK) != 0,
                   .shift = (state & GDK_SHIFT_MASK) != 0,
                   .alt = (state & GDK_ALT_MASK) != 0,
                   .super = (state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0};
}

// Gives a Latin name for a key typed on a non-Latin layout so shortcuts still work there. The
// result is empty when the typed key already has a Latin name or has no name at all. The group
// keyvals are tried in order and the first name of one ASCII character wins; only after that is
// the keycode looked up in the US table.
std::string latin_key(guint keyval, std::span<const guint> group_keyvals, guint keycode) {
  std::string typed = key_name(keyval);
  if (typed.empty() || is_latin_name(typed)) return "";
  for (guint kv : group_keyvals) {
    std::string name = key_name(kv);
    if (name.size() == 1 && is_latin_name(name)) return name;
  }
  // No Latin group at all: the letters and digits of the US layout at the same key (X and
  // Wayland keycodes are evdev codes plus 8).
  static constexpr std::array<std::pair<guint, char>, 36> kUs = {{
      {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'}, {18, '9'},
      {19, '0'}, {24, 'q'}, {25, 'w'}, {26, 'e'}, {27, 'r'}, {28, 't'}, {29, 'y'}, {30, 'u'}, {31, 'i'},
      {32, 'o'}, {33, 'p'}, {38, 'a'}, {39, 's'}, {40, 'd'}, {41, 'f'}, {42, 'g'}, {43, 'h'}, {44, 'j'},
      {45, 'k'}, {46, 'l'}, {52, 'z'}, {53, 'x'}, {54, 'c'}, {55, 'v'}, {56, 'b'}, {57, 'n'}, {58, 'm'},
  }};
  for (const auto& [code, c] : kUs) {
    if (code == keycode) return std::string(1, c);
  }
  return "";
}

std::string latin_key(guint keyval, guint keycode, GdkDisplay* display) {
  std::string typed = key_name(keyval);
  if (typed.empty() || is_latin_name(typed)) return "";
  std::vector<guint> groups;
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  int n = 0;
  if (display != nullptr && gdk_display_map_keycode(display, keycode, &keys, &keyvals, &n)) {
    // Level one of each group, group 0 first.
    for (int group = 0; group < 8; ++group) {
      for (int i = 0; i < n; ++i) {
        if (keys[i].group == group && keys[i].level == 0) groups.push_back(keyvals[i]);
      }
    }
    // gdk_display_map_keycode allocates both arrays, so they are freed only on the branch where it
    // succeeded.
    g_free(keys);
    g_free(keyvals);
  }
  return latin_key(keyval, groups, keycode);
}

KeyEvent key_event(GdkEvent* event) {
  KeyEvent e;
  guint keyval = gdk_key_event_get_keyval(event);
  guint keycode = gdk_key_event_get_keycode(event);
  GdkModifierType state = gdk_event_get_modifier_state(event);
  e.down = gdk_event_get_event_type(event) == GDK_KEY_PRESS;
  e.keystroke.modifiers = key_modifiers(state);
  e.keystroke.key = key_name(keyval);
  e.latin_key = latin_key(keyval, keycode, gdk_event_get_display(event));
  // Text comes from the keyval as typed, so Shift+A gives text "A" while the key stays "a". Any
  // Control, Alt or Super chord gives no text, but Shift alone does.
  gunichar c = gdk_keyval_to_unicode(keyval);
  if (c != 0 && !g_unichar_iscntrl(c) && !e.keystroke.modifiers.control && !e.keystroke.modifiers.alt &&
      !e.keystroke.modifiers.super)
    e.text = utf8_of(c);
  // The GDK event is kept so that filter_key can pass it to the input method context.
  e.native = event;
  return e;
}

namespace {

// GtkIMMulticontext behind the framework's input method interface; it also owns the key and
// focus controllers it adds to the canvas, and removes them when the window goes.
class GtkInputMethod final : public InputMethod {
 public:
  // The canvas is referenced for this object's lifetime because the destructor still removes
  // controllers and disconnects signals on it.
  GtkInputMethod(Window& window, GtkWidget* canvas) : window_(window), canvas_(canvas) {
    g_object_ref(canvas_);
    im_ = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(im_, canvas_);
    gtk_im_context_set_use_preedit(im_, TRUE);
    // Each handler goes through connect() so its id is kept and the destructor can disconnect it
    // before self would dangle.
    connect(G_OBJECT(im_), "commit", G_CALLBACK(+[](GtkIMContext*, const char* text, gpointer self) {
              static_cast<GtkInputMethod*>(self)->window_.input().ime_commit(text != nullptr ? text : "");
            }));
    connect(G_OBJECT(im_), "preedit-changed", G_CALLBACK(+[](GtkIMContext* im, gpointer self) {
              char* text = nullptr;
              int cursor = 0;
              gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
              static_cast<GtkInputMethod*>(self)->window_.input().ime_preedit(
                  text != nullptr ? text : "", static_cast<size_t>(std::max(cursor, 0)));
              g_free(text);
            }));
    connect(
        G_OBJECT(im_), "retrieve-surrounding", G_CALLBACK(+[](GtkIMContext* im, gpointer self) -> gboolean {
          auto s = static_cast<GtkInputMethod*>(self)->window_.input().ime_surrounding();
          // FALSE tells the context that no surrounding text is available.
          if (!s) return FALSE;
          gtk_im_context_set_surrounding_with_selection(im, s->text.data(), static_cast<int>(s->text.size()),
                                                        static_cast<int>(s->cursor),
                                                        static_cast<int>(s->anchor));
          return TRUE;
        }));
    connect(G_OBJECT(im_), "delete-surrounding",
            G_CALLBACK(+[](GtkIMContext*, int offset, int n_chars, gpointer self) -> gboolean {
              return static_cast<GtkInputMethod*>(self)->window_.input().ime_delete_surrounding(offset,
                                                                                                n_chars);
            }));

    keys_ = gtk_event_controller_key_new();
    connect(
        G_OBJECT(keys_), "key-pressed",
        G_CALLBACK(+[](GtkEventControllerKey* c, guint, guint, GdkModifierType, gpointer self) -> gboolean {
          return static_cast<GtkInputMethod*>(self)->on_key(GTK_EVENT_CONTROLLER(c));
        }));
    connect(G_OBJECT(keys_), "key-released",
            G_CALLBACK(+[](GtkEventControllerKey* c, guint, guint, GdkModifierType, gpointer self) {
              static_cast<GtkInputMethod*>(self)->on_key(GTK_EVENT_CONTROLLER(c));
            }));
    // gtk_widget_add_controller takes over the reference it is given, so an extra one is added
    // here and this object keeps its own until the destructor.
    gtk_widget_add_controller(canvas_, GTK_EVENT_CONTROLLER(g_object_ref(keys_)));

    focus_ = gtk_event_controller_focus_new();
    connect(G_OBJECT(focus_), "enter", G_CALLBACK(+[](GtkEventControllerFocus*, gpointer self) {
              gtk_im_context_focus_in(static_cast<GtkInputMethod*>(self)->im_);
            }));
    connect(G_OBJECT(focus_), "leave", G_CALLBACK(+[](GtkEventControllerFocus*, gpointer self) {
              gtk_im_context_focus_out(static_cast<GtkInputMethod*>(self)->im_);
            }));
    gtk_widget_add_controller(canvas_, GTK_EVENT_CONTROLLER(g_object_ref(focus_)));
    // When the canvas already has focus, the enter signal has already gone by, so the context is
    // focused now.
    if (gtk_widget_has_focus(canvas_)) gtk_im_context_focus_in(im_);

    // After each paint the candidate window follows the caret. The frame clock belongs to the
    // window's surface, which goes (and takes its handlers with it) when the canvas is
    // unrealized: the clock is let go then and taken again at the next realize.
    realize_ = g_signal_connect_swapped(
        canvas_, "realize",
        G_CALLBACK(+[](gpointer self) { static_cast<GtkInputMethod*>(self)->hook_frame_clock(); }), this);
    unrealize_ = g_signal_connect_swapped(
        canvas_, "unrealize",
        G_CALLBACK(+[](gpointer self) { static_cast<GtkInputMethod*>(self)->unhook_frame_clock(); }), this);
    // Also hooked now, in case the canvas is already realized and no realize signal will come.
    hook_frame_clock();
  }

  // Signal handlers are disconnected first so no callback reaches a half-destroyed object. Then
  // the controllers leave the canvas, and the context loses its client widget before its last
  // reference is dropped.
  ~GtkInputMethod() override {
    for (auto& [object, id] : handlers_) g_signal_handler_disconnect(object, id);
    g_signal_handler_disconnect(canvas_, realize_);
    g_signal_handler_disconnect(canvas_, unrealize_);
    unhook_frame_clock();
    gtk_widget_remove_controller(canvas_, GTK_EVENT_CONTROLLER(keys_));
    gtk_widget_remove_controller(canvas_, GTK_EVENT_CONTROLLER(focus_));
    g_object_unref(keys_);
    g_object_unref(focus_);
    gtk_im_context_set_client_widget(im_, nullptr);
    g_object_unref(im_);
    g_object_unref(canvas_);
  }

  bool filter_key(const KeyEvent& e) override {
    if (e.native == nullptr) return false;
    return gtk_im_context_filter_keypress(im_, static_cast<GdkEvent*>(const_cast<void*>(e.native))) != FALSE;
  }
  void reset() override { gtk_im_context_reset(im_); }
  void set_cursor_rect(const Bounds& r) override {
    // Window coordinates are the canvas's own.
    GdkRectangle rect{static_cast<int>(r.x), static_cast<int>(r.y), std::max(1, static_cast<int>(r.width)),
                      std::max(1, static_cast<int>(r.height))};
    gtk_im_context_set_cursor_location(im_, &rect);
  }

 private:
  void connect(GObject* object, const char* signal, GCallback cb) {
    handlers_.emplace_back(object, g_signal_connect(object, signal, cb, this));
  }

  gboolean on_key(GtkEventController* controller) {
    // The handler's own arguments are ignored and the full event is fetched, so key_event can read
    // the keycode, modifiers and display. A press returns whether the window handled it; the
    // release handler discards the result.
    GdkEvent* event = gtk_event_controller_get_current_event(controller);
    if (event == nullptr) return FALSE;
    KeyEvent e = key_event(event);
    return e.down ? window_.input().key_down(e) : window_.input().key_up(e);
  }

  void hook_frame_clock() {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(canvas_);
    // There is no clock before realize, and hooking the same clock again would connect a second
    // after-paint handler.
    if (clock == nullptr || clock == clock_) return;
    unhook_frame_clock();
    clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    after_paint_ =
        g_signal_connect_swapped(clock_, "after-paint", G_CALLBACK(+[](gpointer self) {
                                   static_cast<GtkInputMethod*>(self)->window_.input().frame_painted();
                                 }),
                                 this);
  }

  void unhook_frame_clock() {
    // Does nothing when no clock is held, so it can run from both unrealize and the destructor.
    if (clock_ == nullptr) return;
    g_signal_handler_disconnect(clock_, after_paint_);
    g_object_unref(clock_);
    clock_ = nullptr;
    after_paint_ = 0;
  }

  Window& window_;
  GtkWidget* canvas_;
  GtkIMContext* im_ = nullptr;
  GtkEventController* keys_ = nullptr;
  GtkEventController* focus_ = nullptr;
  GdkFrameClock* clock_ = nullptr;
  gulong after_paint_ = 0;
  gulong realize_ = 0;
  gulong unrealize_ = 0;
  std::vector<std::pair<GObject*, gulong>> handlers_;
};

}  // namespace

// The Window's input holds both objects through shared pointers, and the input method stays tied
// to this canvas.
void attach_keyboard(HostWindow& host) {
  Window& window = host.window();
  window.input().set_input_method(std::make_shared<GtkInputMethod>(window, host.canvas()));
  window.input().set_clipboard(std::make_shared<GdkTextClipboard>(gtk_widget_get_clipboard(host.canvas())));
}

}  // namespace velto::ui::gtk
