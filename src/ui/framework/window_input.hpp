#pragma once
// A window's keyboard side: focus, key bindings dispatched along the focused path, the text
// input handler of the focused field, the input method and the clipboard.
//
// Routing of a key press: while a focused field has registered its handler, the input method
// sees the key first; what it does not take goes to the bindings. A binding matches when its
// modifiers are exactly the pressed ones, its key is the pressed key (or the key's Latin
// meaning, for non-Latin layouts), and its context is empty or carried by the focused element
// or one of its ancestors. The binding whose context lies deepest wins, later bindings before
// earlier ones; its action goes to the innermost listener for its type on the focused path.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/framework/clipboard.hpp"
#include "ui/framework/focus.hpp"
#include "ui/framework/keys.hpp"
#include "ui/framework/text_input_handler.hpp"

namespace velto::ui {

class Window;

class WindowInput {
 public:
  explicit WindowInput(Window& window);
  WindowInput(const WindowInput&) = delete;
  WindowInput& operator=(const WindowInput&) = delete;

  // --- Focus ---
  void focus(const FocusHandle& handle) { focus(handle.id()); }
  void focus(FocusId id);
  void blur() { focus(FocusId{0}); }
  FocusId focused() const { return focused_; }
  bool is_focused(const FocusHandle& handle) const { return handle && handle.id() == focused_; }

  // --- Bindings and actions ---
  void set_keymap(std::shared_ptr<const Keymap> keymap);
  const Keymap& keymap() const { return *keymap_; }
  // The key contexts from the root down to the focused element in the last frame.
  std::vector<std::string> context_stack() const;
  // A key press or release from the host: the input method first, then the bindings.
  // True when either took it.
  bool key_down(const KeyEvent& event);
  bool key_up(const KeyEvent& event);
  // The bindings alone.
  bool dispatch_keystroke(const KeyEvent& event);
  // Runs the innermost listener for the action's type on the focused path (the root's path
  // when nothing has focus); false when no element listens.
  bool dispatch_action(const AnyAction& action);
  template <class A>
  bool dispatch(A action) {
    return dispatch_action(AnyAction::of(std::move(action)));
  }

  // --- Text input ---
  // Called by a focused field while it paints: its handler serves the input method until the
  // field loses focus or is no longer drawn.
  void handle_input(const FocusHandle& handle, std::shared_ptr<PlatformInputHandler> handler);
  // The handler of the focused field, or null.
  PlatformInputHandler* input_handler() const;
  void set_input_method(std::shared_ptr<InputMethod> input_method) {
    input_method_ = std::move(input_method);
  }
  InputMethod* input_method() const { return input_method_.get(); }
  // What the input method reports, passed on to the focused field's handler (ignored without one).
  void ime_commit(std::string_view text);
  void ime_preedit(std::string_view preedit, size_t cursor_chars);
  std::optional<SurroundingText> ime_surrounding();
  bool ime_delete_surrounding(int offset_chars, int n_chars);
  // After each paint: tells the input method where the caret or the composed text is.
  void frame_painted();

  // --- Clipboard ---
  void set_clipboard(std::shared_ptr<Clipboard> clipboard) { clipboard_ = std::move(clipboard); }
  // The host's clipboard (a clipboard of the process's own until one is set).
  Clipboard& clipboard();

 private:
  // Node indexes of the last frame from the focused element up to the root; empty when the
  // frame is empty.
  std::vector<int> focused_path() const;
  bool dispatch_on_path(const std::vector<int>& path, const AnyAction& action);

  Window& window_;
  FocusId focused_ = 0;
  std::shared_ptr<const Keymap> keymap_;
  FocusId handler_focus_ = 0;
  std::shared_ptr<PlatformInputHandler> handler_;
  std::shared_ptr<InputMethod> input_method_;
  std::optional<Bounds> last_cursor_rect_;
  std::shared_ptr<Clipboard> clipboard_;
};

}  // namespace velto::ui
