#pragma once
// Keystrokes and the keymap.
//
// A binding ties a keystroke ("ctrl-a", "shift-left", "enter") to an action in a key context.
// Bindings are registered once at launch; a key press matches them against the contexts of the
// focused element and its ancestors, with exactly the binding's modifiers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "ui/framework/actions.hpp"
#include "ui/framework/element.hpp"

namespace velto::ui {

struct Keystroke {
  Modifiers modifiers;
  // Lower-case key name: a character ("a", "1", "/") or a named key ("backspace", "delete",
  // "left", "right", "up", "down", "home", "end", "enter", "tab", "escape", "space",
  // "pageup", "pagedown", "insert", "f1".."f12").
  std::string key;

  // Modifiers joined to the key by '-', in any order: "ctrl", "shift", "alt", "super"
  // ("cmd" and "win" are read as "super"). Nothing for an empty key, an unknown or a repeated
  // modifier.
  static std::optional<Keystroke> parse(std::string_view text);
  // The written form, modifiers in the order ctrl, alt, shift, super.
  std::string to_string() const;

  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// A key press or release as the host reports it.
struct KeyEvent {
  Keystroke keystroke;  // the key as the active layout gives it
  // The key's meaning in a Latin layout when the active one gives something else ("a" for the
  // Persian letter on the same key), so that ctrl-a works whatever the layout; else empty.
  std::string latin_key;
  std::string text;  // what the key types without an input method (may be empty)
  bool down = true;
  const void* native = nullptr;  // the host's own event, for its input method
};

struct KeyBinding {
  Keystroke keystroke;
  std::string context;  // empty: the binding holds everywhere
  AnyAction action;
};

class Keymap {
 public:
  // Binds `keystroke` to an action of type A in `context`.
  template <class A>
  Status bind(std::string_view keystroke, std::string_view context, A action = A{}) {
    auto k = Keystroke::parse(keystroke);
    if (!k) return fail("not a keystroke: \"" + std::string(keystroke) + "\"");
    add(KeyBinding{std::move(*k), std::string(context), AnyAction::of(std::move(action))});
    return {};
  }
  void add(KeyBinding binding) { bindings_.push_back(std::move(binding)); }
  const std::vector<KeyBinding>& bindings() const { return bindings_; }
  void clear() { bindings_.clear(); }

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace velto::ui
