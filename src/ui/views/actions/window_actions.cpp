/*
 * Builds stateless listeners that reach the window through the event context. Zoom also asks for a
 * redraw, and close first stops the press from propagating further.
 */
#include "ui/views/actions/window_actions.hpp"

#include "ui/framework/window.hpp"

namespace velto::ui {

MouseListener on_window_minimize() {
  return [](const MouseEvent&, EventContext& cx) { cx.window().minimize(); };
}

MouseListener on_window_zoom() {
  return [](const MouseEvent&, EventContext& cx) {
    cx.window().toggle_maximize();
    cx.window().request_redraw();
  };
}

MouseListener on_window_close() {
  return [](const MouseEvent&, EventContext& cx) {
    cx.stop_propagation();  // the button may lie inside a drag area
    cx.window().close();
  };
}

}  // namespace velto::ui
