#pragma once
// The few X11 calls GTK 4 does not offer. Kept apart because Xlib's macros clash with our names.
// Every function does nothing (or answers nothing) on other display servers.

#include <gtk/gtk.h>

#include <optional>

namespace velto::ui::gtk::x11 {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

bool is_x11(GdkDisplay* display);
// The monitor X11 marks primary, or nothing.
GdkMonitor* primary_monitor(GdkDisplay* display);
// Moves a realized toplevel surface to a root-window position.
void move_surface(GdkSurface* surface, int x, int y);
// Puts the surface above its siblings.
void raise_surface(GdkSurface* surface);
// The surface's position on the root window and its size, as the X server reports them.
std::optional<Rect> surface_frame(GdkSurface* surface);
// The minimum size the surface advertises to window managers.
std::optional<Rect> surface_min_size(GdkSurface* surface);

}  // namespace velto::ui::gtk::x11
