/*
 * Drives the X server the program's window shows on, for the tests: one shared Xlib connection
 * finds a process's top-level window by its _NET_WM_PID, reads its pixels and properties, and
 * sends pointer, wheel and key events through the XTest extension. Typing puts characters missing
 * from the keyboard map onto empty keycodes only for the length of one call, then clears them
 * again. The clipboard helpers each open a short-lived connection of their own. Apart from
 * window_of, the calls use the shared connection without checking it, so available() is the check
 * to make before any of them.
 */
#include "support/program_x11.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

namespace velto::test::x11 {

namespace {

// Other tests open and close windows on the same display: one may vanish between listing the
// windows and reading its properties. Xlib's default handler would end this process then; the
// failed call is simply answered as "not found".
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Display* display() {
  // Opened on first use and kept for the whole process. The handler is installed before the open
  // so that errors on this connection are ignored. The result is null when XOpenDisplay finds no
  // display to reach.
  static Display* d = [] {
    XSetErrorHandler(ignore_x_error);
    return XOpenDisplay(nullptr);
  }();
  return d;
}

std::optional<long> cardinal_property(Display* d, Window w, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> value;
  // Asks for one 32-bit item. Xlib returns format-32 data as an array of long, so the cast reads a
  // long even where long is 64 bits.
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && count == 1 && format == 32) {
    value = *reinterpret_cast<long*>(data);
  }
  if (data != nullptr) XFree(data);
  return value;
}

std::string utf8_property(Display* d, Window w, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  // The length is counted in 32-bit units, so up to 4096 bytes of the name are read. A property of
  // another type gives empty text.
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 8) {
    value.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return value;
}

}  // namespace

bool available() {
  Display* d = display();
  if (d == nullptr) return false;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Every input helper sends through XTest, so a display without that extension counts as
  // unavailable.
  return XTestQueryExtension(d, &event_base, &error_base, &major, &minor) != 0;
}

std::pair<int, int> screen_size() {
  Display* d = display();
  return {DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

std::optional<TopLevel> window_of(int pid) {
  Display* d = display();
  if (d == nullptr) return std::nullopt;
  Window root = DefaultRootWindow(d), parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<TopLevel> found;
  // Only the root's direct children are searched, and the first viewable one that carries the pid
  // wins. XQueryTree also writes the root back into `root`.
  if (XQueryTree(d, root, &root, &parent, &children, &count) == 0) return std::nullopt;
  for (unsigned int i = 0; i < count && !found; ++i) {
    const Window w = children[i];
    // A window without the property gives nullopt, which never equals the pid, so the window is
    // skipped.
    if (cardinal_property(d, w, "_NET_WM_PID") != pid) continue;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes) == 0 || attributes.map_state != IsViewable) continue;
    TopLevel top;
    top.window = w;
    top.width = attributes.width;
    top.height = attributes.height;
    Window ignored = 0;
    // The window's origin in root coordinates, the same space that click and wheel take.
    XTranslateCoordinates(d, w, root, 0, 0, &top.x, &top.y, &ignored);
    XSizeHints hints;
    long supplied = 0;
    // The minimum size is copied only when the hints set PMinSize. Otherwise TopLevel keeps its
    // own defaults.
    if (XGetWMNormalHints(d, w, &hints, &supplied) != 0 && (hints.flags & PMinSize) != 0) {
      top.min_width = hints.min_width;
      top.min_height = hints.min_height;
    }
    top.title = utf8_property(d, w, "_NET_WM_NAME");
    found = top;
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<Rgb> pixel(unsigned long window, int x, int y) {
  Display* d = display();
  // A 1×1 image of the window. The channels are read as 8 bits each at shifts 16, 8 and 0, so a
  // pixel value of 0x3366cc reads as {51, 102, 204}.
  XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return Rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
             static_cast<int>(p & 0xff)};
}

void click(int x, int y, int button) {
  Display* d = display();
  // Screen -1 means the pointer's current screen. Syncing after each step makes sure the press
  // lands where the pointer has already moved.
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
  XSync(d, False);
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
  XSync(d, False);
}

void activate(unsigned long window) {
  Display* d = display();
  XRaiseWindow(d, window);
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XSync(d, False);
}

void resize(unsigned long window, int width, int height) {
  Display* d = display();
  XResizeWindow(d, window, static_cast<unsigned>(std::max(width, 1)), static_cast<unsigned>(std::max(height, 1)));
  XSync(d, False);
}

void wheel(int x, int y, int notches) {
  Display* d = display();
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
  // X gives wheel up as button 4 and wheel down as button 5, so positive notches scroll down. For
  // example, -3 sends three press-and-release pairs of button 4.
  const unsigned button = notches > 0 ? 5 : 4;
  for (int i = 0; i < std::abs(notches); ++i) {
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XSync(d, False);
  }
}

namespace {

void press_keycode(Display* d, unsigned keycode, bool press) {
  XTestFakeKeyEvent(d, keycode, press ? True : False, CurrentTime);
  XSync(d, False);
}

unsigned keycode_of(Display* d, const char* keysym_name) {
  const KeySym sym = XStringToKeysym(keysym_name);
  // An unknown name, or a keysym that no keycode carries, gives 0, which the callers treat as
  // failure.
  return sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
}

// The code points of UTF-8 text; a malformed byte stands for itself.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The count of continuation bytes comes from the lead's high bits: 110xxxxx gives 1, 1110xxxx
    // gives 2, 11110xxx gives 3. A continuation byte, or 0xF8 or above, in lead position gives -1.
    const int extra = lead < 0x80         ? 0
                      : (lead >> 5) == 6  ? 1
                      : (lead >> 4) == 14 ? 2
                      : (lead >> 3) == 30 ? 3
                                          : -1;
    // A sequence that would run past the end of the text is also kept as its lone lead byte.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The mask 0x3f >> extra keeps 5, 4 or 3 payload bits of the lead. For example, C3 A9 becomes
    // ((0xC3 & 0x1f) << 6) | 0x29, which is 0xE9.
    char32_t cp = extra == 0 ? lead : lead & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Keycodes the keyboard map leaves empty, highest first.
std::vector<unsigned> spare_keycodes(Display* d) {
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(d, &min, &max);
  // Each keycode takes a row of `per` keysyms, so the row for `code` starts at (code - min) * per.
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
  std::vector<unsigned> spare;
  if (map == nullptr) return spare;
  for (int code = max; code >= min; --code) {
    const KeySym* syms = map + static_cast<ptrdiff_t>(code - min) * per;
    if (std::all_of(syms, syms + per, [](KeySym s) { return s == NoSymbol; }))
      spare.push_back(static_cast<unsigned>(code));
  }
  XFree(map);
  return spare;
}

void map_keycode(Display* d, unsigned keycode, KeySym sym) {
  // The same keysym goes on both the plain and the shifted level of the one keycode, so a held
  // Shift does not change the character typed.
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(d, static_cast<int>(keycode), 2, syms, 1);
}

// A character already on the keyboard map: its keycode and whether Shift gives it.
struct OnMap {
  unsigned keycode = 0;
  bool shift = false;
};

std::optional<OnMap> on_map(Display* d, char32_t c) {
  KeySym sym = NoSymbol;
  if (c == U'\n') {
    sym = XK_Return;
  } else if (c == U'\t') {
    sym = XK_Tab;
  } else if (c >= 0x20 && c < 0x7f) {
    sym = static_cast<KeySym>(c);  // Latin-1 keysyms are the code points
  } else {
    return std::nullopt;
  }
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return std::nullopt;
  // Level 0 of group 0 is the plain key and level 1 is the shifted key. A keysym found only on
  // other levels counts as absent, which sends type() to a spare keycode instead.
  if (XkbKeycodeToKeysym(d, code, 0, 0) == sym) return OnMap{code, false};
  if (XkbKeycodeToKeysym(d, code, 0, 1) == sym) return OnMap{code, true};
  return std::nullopt;
}

}  // namespace

bool key(std::string_view chord) {
  Display* d = display();
  std::vector<unsigned> codes;
  size_t start = 0;
  while (true) {
    // Searching from start + 1 lets a part begin with '+'. For example, "ctrl++" splits at index 4
    // into "ctrl" and "+".
    const size_t plus = chord.find('+', start + 1);  // a lone "+" names the plus key
    std::string part(
        chord.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    const bool last = plus == std::string_view::npos;
    const char* name = part.c_str();
    // Every part before the last must be a modifier, matched without regard to case. The last part
    // is an X keysym name such as "Return" or "a".
    if (!last) {
      std::transform(part.begin(), part.end(), part.begin(),
                     [](char ch) { return static_cast<char>(std::tolower(ch)); });
      name = part == "ctrl" || part == "control" ? "Control_L"
             : part == "shift"                   ? "Shift_L"
             : part == "alt"                     ? "Alt_L"
             : part == "super"                   ? "Super_L"
                                                 : nullptr;
      if (name == nullptr) return false;
    } else if (part == "+") {
      name = "plus";
    }
    const unsigned code = keycode_of(d, name);
    if (code == 0) return false;
    codes.push_back(code);
    if (last) break;
    start = plus + 1;
  }
  // The parts are pressed in order and released in reverse order, so the modifiers are held around
  // the final key.
  for (unsigned code : codes) press_keycode(d, code, true);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) press_keycode(d, *it, false);
  return true;
}

bool type(std::string_view utf8, const std::function<void()>& settle) {
  Display* d = display();
  const std::vector<char32_t> text = code_points(utf8);
  const unsigned shift = keycode_of(d, "Shift_L");
  std::vector<unsigned> spare;
  std::map<char32_t, unsigned> mapped;  // characters put on spare keycodes for this call
  bool ok = true;
  auto give_back = [&] {
    if (mapped.empty()) return;
    // settle runs before the unmapping so the program handles the typed events while the keycodes
    // still give these characters.
    settle();
    for (const auto& [c, code] : mapped) map_keycode(d, code, NoSymbol);
    XSync(d, False);
    mapped.clear();
  };
  for (char32_t c : text) {
    if (auto plain = on_map(d, c)) {
      if (plain->shift) press_keycode(d, shift, true);
      press_keycode(d, plain->keycode, true);
      press_keycode(d, plain->keycode, false);
      if (plain->shift) press_keycode(d, shift, false);
      continue;
    }
    auto found = mapped.find(c);
    if (found == mapped.end()) {
      // When the spare keycodes run out, the ones used so far are cleared and the list is built
      // again, so long text is typed in batches. The call fails only when the map has no empty
      // keycode at all.
      if (spare.empty()) {
        give_back();
        spare = spare_keycodes(d);
        if (spare.empty()) {
          ok = false;
          break;
        }
      }
      const unsigned code = spare.back();
      spare.pop_back();
      // Keysyms below 0x100 are the Latin-1 code points themselves. Any other character is keysym
      // 0x1000000 plus its code point, so U+20AC becomes 0x10020AC.
      const KeySym sym = c < 0x100 ? static_cast<KeySym>(c) : static_cast<KeySym>(0x1000000 + c);
      map_keycode(d, code, sym);
      XSync(d, False);
      found = mapped.emplace(c, code).first;
    }
    press_keycode(d, found->second, true);
    press_keycode(d, found->second, false);
  }
  // Clears the last batch's keycodes, even after a failure.
  give_back();
  return ok;
}

void forget_clipboard() {
  // Owned by a window that then goes: the selection is left with no owner.
  Display* d = XOpenDisplay(nullptr);
  // Closing the connection flushes the queued requests, so the ownership change and the window's
  // destruction reach the server before the call returns.
  if (d == nullptr) return;
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
}

std::optional<std::string> clipboard_text(int timeout_ms) {
  // A connection of its own, so the answer's events are not mixed with the shared one's.
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return std::nullopt;
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom into = XInternAtom(d, "VELTO_TEST_PASTE", False);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  std::optional<std::string> text;
  // With no owner, the call returns nullopt at once without waiting.
  if (XGetSelectionOwner(d, clipboard) != None) {
    // The owner is asked to write the text as UTF8_STRING into `into` on w. It answers with a
    // SelectionNotify event.
    XConvertSelection(d, clipboard, utf8, into, w, CurrentTime);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < until) {
      // Waits in 50 ms polls of the connection until the deadline, so a timeout of 1000 ms allows
      // about 20 polls.
      if (XPending(d) == 0) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        (void)::poll(&p, 1, 50);
        continue;
      }
      XEvent event;
      XNextEvent(d, &event);
      if (event.type != SelectionNotify || event.xselection.requestor != w) continue;
      answered = true;
      // A property of None means the owner refused the conversion, and text stays empty.
      if (event.xselection.property == None) break;
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // Reads up to 1 << 20 units of 32 bits and deletes the property as it reads, as the
      // selection protocol asks of the requestor.
      if (XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          data != nullptr && format == 8) {
        text = std::string(reinterpret_cast<char*>(data), count);
      }
      if (data != nullptr) XFree(data);
    }
  }
  // The window and the connection are released on every path, whether the answer came or the wait
  // timed out.
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return text;
}

}  // namespace velto::test::x11
