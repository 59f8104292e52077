#include "ui/framework/window.hpp"

namespace velto::ui {

struct Window::Impl {};

Window::Window(App& app, TextSystem& text, Size viewport)
    : app_(app), text_(text), viewport_(viewport), impl_(std::make_unique<Impl>()) {}

Window::~Window() = default;

void Window::resize(Size viewport) {
  viewport_ = viewport;
  request_redraw();
}

void Window::set_root(std::function<Element(Window&)> render) {
  render_ = std::move(render);
  request_redraw();
}

const LayoutTree& Window::draw() {
  app_.frame_drawn();
  return tree_;
}

bool Window::pointer_down(Point, MouseButton, Modifiers, int) { return false; }
bool Window::pointer_up(Point, MouseButton, Modifiers) { return false; }
bool Window::pointer_move(Point, Modifiers) { return false; }
bool Window::pointer_leave() { return false; }
bool Window::scroll(Point, float, float, Modifiers) { return false; }
Cursor Window::cursor() const { return Cursor::Default; }

void Window::minimize() { if (controls_) controls_->minimize(); }
void Window::toggle_maximize() { if (controls_) controls_->toggle_maximize(); }
bool Window::is_maximized() const { return controls_ && controls_->is_maximized(); }
void Window::close() { if (controls_) controls_->close(); }
void Window::begin_move() { if (controls_) controls_->begin_move(); }

const LayoutNode* Window::find(std::string_view) const { return nullptr; }
std::optional<Bounds> Window::bounds_of(std::string_view) const { return std::nullopt; }
std::optional<std::string> Window::text_of(std::string_view) const { return std::nullopt; }
const Style* Window::style_of(std::string_view) const { return nullptr; }
std::optional<TextStyle> Window::text_style_of(std::string_view) const { return std::nullopt; }
bool Window::press(std::string_view, MouseButton) { return false; }
bool Window::hover(std::string_view) { return false; }
Point Window::scroll_offset(std::string_view) const { return {}; }
void Window::set_scroll_offset(std::string_view, Point) {}

}  // namespace velto::ui
