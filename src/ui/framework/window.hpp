#pragma once
// A window's frame cycle without any toolkit: build the element tree from the root view,
// resolve styles, lay it out, hit-test pointer input and dispatch it to listeners.
//
// The GTK host owns one Window, calls draw() when the App asks for a frame, paints the returned
// LayoutTree, and forwards pointer input to pointer_down/up/move/leave and scroll.
// Tests drive the same entry points and use the queries at the bottom.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/layout.hpp"
#include "ui/framework/text.hpp"

namespace velto::ui {

class WindowInput;

// The window's background material: opaque, or blurred where the platform offers it.
enum class WindowBackdrop : uint8_t { Opaque, Blurred };

// What the host does for the window buttons and the drag region.
class WindowControls {
 public:
  virtual ~WindowControls() = default;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual bool is_maximized() const = 0;
  virtual void close() = 0;
  // Starts moving the window with the pointer (the title bar's drag region).
  virtual void begin_move() = 0;
  // Asks for the window's background material; a host without a choice keeps its own.
  virtual void set_backdrop(WindowBackdrop) {}
};

class Window {
 public:
  Window(App& app, TextSystem& text, Size viewport);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  App& app() { return app_; }
  TextSystem& text_system() { return text_; }
  float rem_size() const { return kRemPx; }
  Size viewport() const { return viewport_; }
  void resize(Size viewport);

  // The root: called every frame to build the tree.
  void set_root(std::function<Element(Window&)> render);
  // A root view: render(V&, Window&, Context<V>&) -> Element, run inside an update of `root`.
  template <class V, class F>
  void set_root_view(Entity<V> root, F render) {
    set_root([root, render = std::move(render)](Window& w) mutable {
      return root.update([&](V& v, Context<V>& cx) { return render(v, w, cx); });
    });
  }

  // --- Frames ---
  // Builds, resolves and lays out a new frame and clears the App's frame request.
  const LayoutTree& draw();
  // The last frame (empty before the first draw).
  const LayoutTree& layout() const { return tree_; }
  void request_redraw() { app_.request_frame(); }
  // Whether a measure the last frame was laid out with has changed since (see
  // TextSystem::measure_generation): the next frame measures its texts anew, in kept subtrees
  // too. The host lays the frame out again before showing it.
  bool measures_changed() const { return text_.measure_generation() != measured_generation_; }

  // --- Pointer input (window coordinates) ---
  // Each returns true when a listener ran or interaction state changed.
  bool pointer_down(Point p, MouseButton button, Modifiers mods = {}, int click_count = 1);
  bool pointer_up(Point p, MouseButton button, Modifiers mods = {});
  bool pointer_move(Point p, Modifiers mods = {});
  bool pointer_leave();
  // Wheel or touchpad: scrolls the innermost scroll area under `p` that can move that way.
  // Positive dy scrolls content up (shows what is below); positive dx shows what lies to the
  // right, in an area that scrolls from the end too. Shift turns vertical into horizontal. A
  // plain vertical wheel over an area that scrolls only sideways moves it sideways, forward in
  // its reading order (leftward in an area that scrolls from the end). Offsets of scroll areas
  // that a frame no longer shows are forgotten: an area shown again starts at its beginning.
  // The kept offset moves at once, so several wheel events before the next frame add up; the
  // areas and their limits are those of the last frame.
  bool scroll(Point p, float dx, float dy, Modifiers mods = {});
  // Scroll areas whose content overflows show a thin bar on each axis they scroll (see
  // scroll_bars in layout.hpp). A left press on a bar takes it: on its thumb the thumb follows
  // the pointer until the release; elsewhere on the bar the thumb first jumps under the
  // pointer. A press taken by a bar reaches no listener.
  // The reading direction of the window: vertical bars stand at the left in right to left.
  void set_right_to_left(bool rtl) { right_to_left_ = rtl; }
  bool right_to_left() const { return right_to_left_; }
  // The cursor of the topmost hovered element that sets one.
  Cursor cursor() const;

  // --- Keyboard focus, key bindings, text input and clipboard (window_input.hpp) ---
  WindowInput& input();
  const WindowInput& input() const;

  // --- What the person gives the window ---
  // Asked before each press of a pointer button and each key pressed (a modifier alone aside),
  // as the host hands them over; when it says no, the input goes nowhere (the input method does
  // not see the key either). Pointer moves, releases and the wheel are not asked about. Without
  // a gate everything passes.
  void set_input_gate(std::function<bool()> gate) { input_gate_ = std::move(gate); }
  bool input_passes() const { return !input_gate_ || input_gate_(); }

  // --- Window controls (no-ops without a host) ---
  void set_controls(std::shared_ptr<WindowControls> controls) { controls_ = std::move(controls); }
  void minimize();
  void toggle_maximize();
  bool is_maximized() const;
  // A request to close the window (its close button, or the desktop's close): handed to the
  // close handler when one is set, which closes the window with close_now() when it is ready;
  // otherwise the window closes at once.
  void close();
  void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }
  // Closes the window for good.
  void close_now();
  // A handle that closes the window for good, and does nothing once the window is gone.
  std::function<void()> closer() const;
  void begin_move();
  // Asks the host for the window's background material.
  void set_backdrop(WindowBackdrop backdrop);

  // --- Queries (tests) ---
  // `id` is an element id (the first in paint order) or a full id path "a/b/c".
  const LayoutNode* find(std::string_view id) const;
  std::optional<Bounds> bounds_of(std::string_view id) const;
  // The texts of the element and everything below it as they show (a fitting text's form that
  // fits), joined by "\n".
  std::optional<std::string> text_of(std::string_view id) const;
  // The resolved style (hover and pressed applied) and text style.
  const Style* style_of(std::string_view id) const;
  std::optional<TextStyle> text_style_of(std::string_view id) const;
  // A press (and release) of `button` at the centre of the element's visible part.
  bool press(std::string_view id, MouseButton button = MouseButton::Left);
  // Moves the pointer to the centre of the element's visible part.
  bool hover(std::string_view id);
  // The ids of the node and of its ancestors with ids, joined by '/' ("" without an id).
  std::string id_path(const LayoutNode& node) const;
  // Id paths used by more than one element in the last frame.
  const std::vector<std::string>& duplicate_ids() const { return duplicate_ids_; }
  Point scroll_offset(std::string_view id_path) const;
  void set_scroll_offset(std::string_view id_path, Point offset);

 private:
  struct Impl;
  App& app_;
  TextSystem& text_;
  Size viewport_;
  std::function<Element(Window&)> render_;
  Element root_;
  LayoutTree tree_;
  std::vector<std::string> duplicate_ids_;
  std::shared_ptr<WindowControls> controls_;
  std::function<void()> close_handler_;
  std::function<bool()> input_gate_;
  bool right_to_left_ = false;
  uint64_t measured_generation_ = 0;  // the text system's when the last frame was laid out
  std::unique_ptr<Impl> impl_;
  mutable std::shared_ptr<WindowInput> input_;  // made on first use
};

// Embeds an entity's view: render(V&, Window&, Context<V>&) -> Element runs when the tree is built.
template <class V, class F>
Element view(const Entity<V>& entity, F render) {
  return view_element([entity, render = std::move(render)](Window& w) mutable {
    return entity.update([&](V& v, Context<V>& cx) { return render(v, w, cx); });
  });
}

}  // namespace velto::ui
