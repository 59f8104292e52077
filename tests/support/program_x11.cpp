#include "program_x11.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <vector>

namespace velto::test::x11 {

namespace {

// Other tests open and close windows on the same display: one may vanish between listing the
// windows and reading its properties. Xlib's default handler would end this process then; the
// failed call is simply answered as "not found".
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Display* display() {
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
  if (XQueryTree(d, root, &root, &parent, &children, &count) == 0) return std::nullopt;
  for (unsigned int i = 0; i < count && !found; ++i) {
    const Window w = children[i];
    if (cardinal_property(d, w, "_NET_WM_PID") != pid) continue;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes) == 0 || attributes.map_state != IsViewable) continue;
    TopLevel top;
    top.window = w;
    top.width = attributes.width;
    top.height = attributes.height;
    Window ignored = 0;
    XTranslateCoordinates(d, w, root, 0, 0, &top.x, &top.y, &ignored);
    XSizeHints hints;
    long supplied = 0;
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
  XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return Rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
             static_cast<int>(p & 0xff)};
}

void click(int x, int y) {
  Display* d = display();
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

}  // namespace velto::test::x11
