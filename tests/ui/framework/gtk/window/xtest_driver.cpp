/*
 * Drives real X input through XTEST and runs the GLib main context so GDK can deliver the
 * resulting events. Each input call gets the X display from the default GDK display and calls
 * XSync, so the server has taken the event before the caller spins the loop. The input calls
 * assume an X11 display with XTEST, which xtest_available checks.
 */
#include "xtest_driver.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>

#include <thread>

namespace velto::ui::gtk::test {
namespace {

Display* xdisplay() {
  GdkDisplay* d = gdk_display_get_default();
  if (d == nullptr || !GDK_IS_X11_DISPLAY(d)) return nullptr;
  return gdk_x11_display_get_xdisplay(d);
}

}  // namespace

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // A non-blocking iteration keeps the deadline checked; when nothing was dispatched, a 1 ms
    // sleep avoids a busy loop.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void spin_for(std::chrono::milliseconds span) {
  auto end = std::chrono::steady_clock::now() + span;
  // The extra second keeps the deadline from ending the spin before `span` has passed.
  spin_until([&] { return std::chrono::steady_clock::now() > end; }, span + std::chrono::seconds(1));
}

bool xtest_available() {
  Display* d = xdisplay();
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return d != nullptr && XTestQueryExtension(d, &event_base, &error_base, &major, &minor);
}

void xtest_move(int x, int y) {
  Display* d = xdisplay();
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  // Waits until the server has processed the fake motion.
  XSync(d, False);
}

void xtest_button(int button, bool press) {
  Display* d = xdisplay();
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), press ? True : False, CurrentTime);
  XSync(d, False);
}

void xtest_click(int button) {
  xtest_button(button, true);
  xtest_button(button, false);
}

void x_key(unsigned keycode, bool press) {
  Display* d = xdisplay();
  XTestFakeKeyEvent(d, keycode, press ? True : False, CurrentTime);
  XSync(d, False);
}

void x_lock_group(unsigned group) {
  Display* d = xdisplay();
  // Locks the group on the core keyboard, affecting later key events.
  XkbLockGroup(d, XkbUseCoreKbd, group);
  XSync(d, False);
}

}  // namespace velto::ui::gtk::test
