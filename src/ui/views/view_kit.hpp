#pragma once
// Small pieces every view builds with: a row that mirrors in Persian, a plain text label and a
// press listener that runs one operation of the state.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/text.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::ui {

// A row whose children run right to left in Persian.
inline Element mirrored_row(bool persian) {
  return div().direction(persian ? FlexDirection::RowReverse : FlexDirection::Row);
}

// The edge a one-line label of a person's text starts from: the edge of the text's own
// direction (a Persian title at the right in the English interface, an English one at the left
// in the Persian interface), or the interface's where the text has no strong letter. A wrapped
// text finds its edge itself; a line cut with "…" keeps to the edge it is given.
inline TextAlign own_start(std::string_view text, bool persian) {
  switch (text_direction(text)) {
    case TextDirection::RightToLeft:
      return TextAlign::Right;
    case TextDirection::LeftToRight:
      return TextAlign::Left;
    default:
      return persian ? TextAlign::Right : TextAlign::Left;
  }
}

// The weekday names as fitting texts change form together (text_fitting_alike()): by ISO
// weekday less one, each its full name then its short one, in the interface language.
std::shared_ptr<const std::vector<std::vector<std::string>>> weekday_names(bool english);

inline Element label(std::string_view s, float size, int weight, Hsla color) {
  return text(std::string(s)).text_size(size).font_weight(weight).text_color(color);
}

// A text field, drawn by its own input.
inline Element input_field(const Entity<TextInput>& input) { return view(input, text_input_render); }

// Runs `op(app, cx)` on the state when pressed; nothing once the state is gone.
template <class Op>
MouseListener run_op(WeakEntity<VeltoApp> self, Op op) {
  return [self = std::move(self), op = std::move(op)](const MouseEvent&, EventContext&) mutable {
    self.update([&](VeltoApp& app, AppContext& cx) { op(app, cx); });
  };
}

}  // namespace velto::ui
