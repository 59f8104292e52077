#pragma once
// How a host window opens: its size, title, place and backdrop.

#include <optional>
#include <string>

#include "ui/framework/geometry.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui::gtk {

// The window's background material. A blurred backdrop has no equivalent here: the choice is
// kept as a recorded setting and the window stays opaque.
using ::velto::ui::WindowBackdrop;

struct WindowOptions {
  Size size{1240, 800};
  Size min_size{960, 640};
  std::string title = "Velto · ولتو";
  // Top-left corner on the screen; honoured on X11 only (Wayland does not let clients place windows).
  std::optional<Point> position;
  WindowBackdrop backdrop = WindowBackdrop::Opaque;
};

}  // namespace velto::ui::gtk
