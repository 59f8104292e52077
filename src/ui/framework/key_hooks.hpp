#pragma once
// What an element carries for the keyboard: the focus handle it tracks, its key context and
// its action listeners (see Element::track_focus, key_context and on_action).

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "ui/framework/focus.hpp"

namespace velto::ui {

class EventContext;

struct ActionListener {
  std::type_index type;
  // Receives the action as a pointer to its type.
  std::function<void(const void* action, EventContext& cx)> fn;
};

struct KeyHooks {
  FocusId focus = 0;  // 0: tracks no handle
  std::string context;
  std::vector<ActionListener> actions;
};

}  // namespace velto::ui
