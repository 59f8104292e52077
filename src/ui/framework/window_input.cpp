/*
 * Implements a window's keyboard side: elements record a focus id, a key context and action
 * listeners in their key hooks, and WindowInput finds the focused element in the last laid-out
 * frame and climbs its parent links to build a path. That path supplies the context stack, decides
 * which key bindings apply, and is searched innermost-first for an action listener. A key press
 * goes to the input method first, then to the bindings, then is typed straight into the focused
 * field. The field's text handler is used only while its focus id is current and an element with
 * that id is in the frame.
 */
#include "ui/framework/window_input.hpp"

#include <algorithm>
#include <atomic>

#include "ui/framework/window.hpp"

namespace velto::ui {

// --- Focus handles and the element side ----------------------------------------------------

FocusHandle FocusHandle::create() {
  // One counter shared by every handle and safe across threads; pre-increment makes the first id
  // 1, so 0 is left to mean nothing focused, as blur and the focused_ != 0 checks rely on.
  static std::atomic<FocusId> last{0};
  return FocusHandle(++last);
}

void FocusHandle::focus(Window& window) const { window.input().focus(id_); }

bool FocusHandle::is_focused(const Window& window) const { return window.input().is_focused(*this); }

WindowInput& Window::input() {
  // Made on the first call and reused after that.
  if (!input_) input_ = std::make_shared<WindowInput>(*this);
  return *input_;
}

// Goes through the non-const overload so a const caller can also trigger the lazy creation.
const WindowInput& Window::input() const { return const_cast<Window*>(this)->input(); }

// The id stored here is what focused_path and input_handler look for in the layout; the click
// listener captures only the id, not the handle.
Element&& Element::track_focus(const FocusHandle& handle) {
  Extras& p = extras();
  // Key hooks are allocated only when an element first needs one, so key_hooks is null for most
  // elements.
  if (!p.keys) p.keys = std::make_unique<KeyHooks>();
  p.keys->focus = handle.id();
  const FocusId id = handle.id();
  return on_mouse_down(MouseButton::Left,
                       [id](const MouseEvent&, EventContext& cx) { cx.window().input().focus(id); });
}

Element&& Element::key_context(std::string context) {
  Extras& p = extras();
  if (!p.keys) p.keys = std::make_unique<KeyHooks>();
  p.keys->context = std::move(context);
  return std::move(*this);
}

Element&& Element::add_action_listener(std::type_index type,
                                       std::function<void(const void*, EventContext&)> fn) {
  Extras& p = extras();
  if (!p.keys) p.keys = std::make_unique<KeyHooks>();
  // Listeners stay in registration order, and dispatch_on_path runs only the first one of a
  // matching type on each element.
  p.keys->actions.push_back(ActionListener{type, std::move(fn)});
  return std::move(*this);
}

const KeyHooks* Element::key_hooks() const { return extras_ ? extras_->keys.get() : nullptr; }

// --- WindowInput -----------------------------------------------------------------------------

WindowInput::WindowInput(Window& window) : window_(window), keymap_(std::make_shared<Keymap>()) {}

void WindowInput::focus(FocusId id) {
  // Refocusing the same id keeps its handler, caret rect and any composition.
  if (id == focused_) return;
  // The input method commits or drops a composition in progress (it still reaches the field
  // that had focus); what it leaves composed stays in that field as plain text.
  if (input_method_) input_method_->reset();
  if (PlatformInputHandler* h = input_handler()) {
    if (h->marked_text_range()) h->unmark_text();
  }
  focused_ = id;
  // The new field registers its own handler through handle_input when it paints.
  handler_.reset();
  handler_focus_ = 0;
  // Cleared so frame_painted reports the new caret even if it sits where the old one did.
  last_cursor_rect_.reset();
  window_.request_redraw();
}

void WindowInput::set_keymap(std::shared_ptr<const Keymap> keymap) {
  // A null keymap becomes an empty one, so keymap_ is never null when dispatch dereferences it.
  keymap_ = keymap ? std::move(keymap) : std::make_shared<Keymap>();
}

std::vector<int> WindowInput::focused_path() const {
  const LayoutTree& tree = window_.layout();
  std::vector<int> path;
  if (tree.nodes.empty()) return path;
  // With no focus, or a focused id absent from this frame, the path starts at node 0.
  int start = 0;
  if (focused_ != 0) {
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
      const KeyHooks* k = tree.nodes[i].element->key_hooks();
      if (k != nullptr && k->focus == focused_) {
        start = static_cast<int>(i);
        break;
      }
    }
  }
  // Follows parent links until one is negative; a focused node 5 whose parent is 2, whose parent
  // is 0, gives {5, 2, 0}.
  for (int n = start; n >= 0; n = tree.nodes[static_cast<size_t>(n)].parent) path.push_back(n);
  return path;
}

std::vector<std::string> WindowInput::context_stack() const {
  const LayoutTree& tree = window_.layout();
  std::vector<std::string> out;
  for (int n : focused_path()) {
    const KeyHooks* k = tree.nodes[static_cast<size_t>(n)].element->key_hooks();
    if (k != nullptr && !k->context.empty()) out.push_back(k->context);
  }
  // The path runs from the focused element up, so reversing gives root-first order.
  std::reverse(out.begin(), out.end());
  return out;
}

bool WindowInput::key_down(const KeyEvent& event) {
  const bool modifier_alone = event.keystroke.key.empty() && event.text.empty();
  // A lone modifier is always dispatched; any other key counts as taken, without dispatch, when
  // the window's input gate refuses it.
  if (!modifier_alone && !window_.input_passes()) return true;
  PlatformInputHandler* handler = input_handler();
  if (handler != nullptr && input_method_ && input_method_->filter_key(event)) return true;
  if (dispatch_keystroke(event)) return true;
  // Without an input method, plain typing goes straight into the focused field.
  const Modifiers& m = event.keystroke.modifiers;
  // Fetched again because a dispatched listener may have moved focus.
  handler = input_handler();
  // Shift is allowed, so shifted text is still typed.
  if (handler != nullptr && !input_method_ && !event.text.empty() && !m.control && !m.alt && !m.super) {
    handler->replace_text_in_range(std::nullopt, event.text);
    return true;
  }
  return false;
}

bool WindowInput::key_up(const KeyEvent& event) {
  return input_handler() != nullptr && input_method_ && input_method_->filter_key(event);
}

bool WindowInput::dispatch_keystroke(const KeyEvent& event) {
  const std::vector<int> path = focused_path();
  if (path.empty()) return false;
  const LayoutTree& tree = window_.layout();
  // Depth of a binding's context on the path: 0 for the focused element, path.size() for a
  // binding without context; nothing when the path does not carry it.
  auto depth_of = [&](const std::string& context) -> std::optional<size_t> {
    // path.size() is deeper than any real context, so context-free bindings come after every
    // matching contextual one.
    if (context.empty()) return path.size();
    for (size_t d = 0; d < path.size(); ++d) {
      const KeyHooks* k = tree.nodes[static_cast<size_t>(path[d])].element->key_hooks();
      if (k != nullptr && k->context == context) return d;
    }
    return std::nullopt;
  };
  // The key as typed first; then its Latin meaning.
  for (const std::string* key : {&event.keystroke.key, &event.latin_key}) {
    if (key->empty()) continue;
    struct Candidate {
      size_t depth;
      size_t order;
    };
    std::vector<Candidate> found;
    const auto& bindings = keymap_->bindings();
    for (size_t i = 0; i < bindings.size(); ++i) {
      const KeyBinding& b = bindings[i];
      if (b.keystroke.key != *key || b.keystroke.modifiers != event.keystroke.modifiers) continue;
      if (auto d = depth_of(b.context)) found.push_back({*d, i});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
      // Example: index 2 at depth 0, index 3 and 7 at depth 1 sort as 2, 7, 3.
      return a.depth != b.depth ? a.depth < b.depth : a.order > b.order;
    });
    // A candidate whose action has no listener on the path falls through to the next.
    for (const Candidate& c : found) {
      // Copied: the listener may change the keymap.
      AnyAction action = keymap_->bindings()[c.order].action;
      if (dispatch_on_path(path, action)) return true;
    }
  }
  return false;
}

bool WindowInput::dispatch_action(const AnyAction& action) {
  return dispatch_on_path(focused_path(), action);
}

bool WindowInput::dispatch_on_path(const std::vector<int>& path, const AnyAction& action) {
  const LayoutTree& tree = window_.layout();
  // Innermost first: only the first matching listener runs, and true is returned even if it
  // ignores the action.
  for (int n : path) {
    const KeyHooks* k = tree.nodes[static_cast<size_t>(n)].element->key_hooks();
    if (k == nullptr) continue;
    for (const ActionListener& l : k->actions) {
      if (l.type != action.type()) continue;
      auto fn = l.fn;  // the element belongs to the frame, which a listener may replace
      EventContext cx(window_, window_.app());
      fn(action.get(), cx);
      return true;
    }
  }
  return false;
}

void WindowInput::handle_input(const FocusHandle& handle, std::shared_ptr<PlatformInputHandler> handler) {
  // handler_focus_ ties the handler to the focus it was registered under.
  if (!is_focused(handle)) return;
  handler_focus_ = handle.id();
  handler_ = std::move(handler);
}

PlatformInputHandler* WindowInput::input_handler() const {
  // Null once focus has moved since registration, or when nothing is focused.
  if (!handler_ || handler_focus_ != focused_ || focused_ == 0) return nullptr;
  // Only while the field is still part of the frame.
  for (const auto& node : window_.layout().nodes) {
    const KeyHooks* k = node.element->key_hooks();
    if (k != nullptr && k->focus == focused_) return handler_.get();
  }
  return nullptr;
}

void WindowInput::ime_commit(std::string_view text) {
  // Qualified to reach the free function of the same name, not this member.
  if (PlatformInputHandler* h = input_handler()) velto::ui::ime_commit(*h, text);
}

void WindowInput::ime_preedit(std::string_view preedit, size_t cursor_chars) {
  if (PlatformInputHandler* h = input_handler()) velto::ui::ime_preedit(*h, preedit, cursor_chars);
}

std::optional<SurroundingText> WindowInput::ime_surrounding() {
  PlatformInputHandler* h = input_handler();
  return h != nullptr ? velto::ui::ime_surrounding(*h) : std::nullopt;
}

bool WindowInput::ime_delete_surrounding(int offset_chars, int n_chars) {
  PlatformInputHandler* h = input_handler();
  return h != nullptr && velto::ui::ime_delete_surrounding(*h, offset_chars, n_chars);
}

void WindowInput::frame_painted() {
  PlatformInputHandler* h = input_handler();
  if (h == nullptr || !input_method_) return;
  auto rect = ime_cursor_rect(*h);
  // Sent only when the rect changes, not on every paint.
  if (!rect || rect == last_cursor_rect_) return;
  last_cursor_rect_ = rect;
  input_method_->set_cursor_rect(*rect);
}

Clipboard& WindowInput::clipboard() {
  // Made on first use and kept until set_clipboard replaces it.
  if (!clipboard_) clipboard_ = std::make_shared<FakeClipboard>(window_.app().foreground());
  return *clipboard_;
}

}  // namespace velto::ui
