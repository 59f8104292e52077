/*
 * Implements the X11-only window calls on top of GDK's X11 backend. Each call first checks that
 * the display or surface belongs to X11, and otherwise returns nullptr, nothing, or does nothing.
 * It then reaches the Xlib display and window id through GDK. Moving and raising flush the
 * connection so that their requests are sent at once.
 */
#include "ui/framework/gtk/x11_support.hpp"

#include <gdk/x11/gdkx.h>

namespace velto::ui::gtk::x11 {

bool is_x11(GdkDisplay* display) { return display != nullptr && GDK_IS_X11_DISPLAY(display); }

GdkMonitor* primary_monitor(GdkDisplay* display) {
  if (!is_x11(display)) return nullptr;
  return gdk_x11_display_get_primary_monitor(display);
}

void move_surface(GdkSurface* surface, int x, int y) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return;
  Display* xd = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  ::Window xid = gdk_x11_surface_get_xid(surface);
  // Window managers honour a position the user (program) asked for when the hints say so.
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  if (hints != nullptr) {
    XGetWMNormalHints(xd, xid, hints, &supplied);
    // The hints are read back first, so the window's other hints, such as its minimum size, are
    // kept. USPosition and PPosition mark the position as one the program asked for.
    hints->flags |= USPosition | PPosition;
    hints->x = x;
    hints->y = y;
    XSetWMNormalHints(xd, xid, hints);
    XFree(hints);
  }
  XMoveWindow(xd, xid, x, y);
  XFlush(xd);
}

void raise_surface(GdkSurface* surface) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return;
  Display* xd = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  XRaiseWindow(xd, gdk_x11_surface_get_xid(surface));
  XFlush(xd);
}

std::optional<Rect> surface_frame(GdkSurface* surface) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return std::nullopt;
  Display* xd = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  ::Window xid = gdk_x11_surface_get_xid(surface);
  XWindowAttributes attrs;
  if (XGetWindowAttributes(xd, xid, &attrs) == 0) return std::nullopt;
  int rx = 0, ry = 0;
  ::Window child = 0;
  // The window's origin (0, 0) is translated into root-window coordinates; the child window that
  // the point lands in is not used.
  XTranslateCoordinates(xd, xid, attrs.root, 0, 0, &rx, &ry, &child);
  return Rect{rx, ry, attrs.width, attrs.height};
}

std::optional<Rect> surface_min_size(GdkSurface* surface) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return std::nullopt;
  Display* xd = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return std::nullopt;
  long supplied = 0;
  std::optional<Rect> out;
  // Only a minimum that the hints mark with PMinSize is reported, with x and y left at 0.
  if (XGetWMNormalHints(xd, gdk_x11_surface_get_xid(surface), hints, &supplied) != 0 && (hints->flags & PMinSize))
    out = Rect{0, 0, hints->min_width, hints->min_height};
  XFree(hints);
  return out;
}

}  // namespace velto::ui::gtk::x11
