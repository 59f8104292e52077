#pragma once
// Focus handles: an element that tracks a handle receives the keys while the handle has the
// window's keyboard focus. Focus moves only when the left button is pressed on such an element
// (or when code asks for it); a press anywhere else leaves it where it is.

#include <cstdint>

namespace velto::ui {

class Window;

using FocusId = uint64_t;

class FocusHandle {
 public:
  // An empty handle, which never has focus.
  FocusHandle() = default;
  // A handle with a new identity.
  static FocusHandle create();

  FocusId id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // Gives this handle the window's keyboard focus.
  void focus(Window& window) const;
  bool is_focused(const Window& window) const;

  friend bool operator==(const FocusHandle&, const FocusHandle&) = default;

 private:
  explicit FocusHandle(FocusId id) : id_(id) {}
  FocusId id_ = 0;
};

}  // namespace velto::ui
