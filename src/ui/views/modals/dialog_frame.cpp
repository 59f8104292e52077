#include "ui/views/modals/dialog_frame.hpp"

#include <utility>

namespace velto::ui {

Hsla dialog_backdrop_color() { return rgb(15, 16, 18, 136.0f / 255.0f); }

Element dialog_frame(const Palette& palette, DialogFrame frame, std::vector<Element> body) {
  Element card =
      div()
          .id(std::move(frame.card_id))
          .w(frame.card_width)
          .max_w(full())
          .max_h(frame.card_max_height)
          .flex_col()
          .gap(rem(0.75f))
          .padding(rem(1.25f))
          .rounded(palette.card_radius)
          .bg(palette.surface)
          .border(2)
          .border_color(palette.border_strong)
          .shadow({BoxShadow{
              .color = black().with_alpha(1.0f / 3.0f), .offset = {0, 20}, .blur = 48, .spread = -6}})
          .overflow_y_scroll()
          .stop_press_propagation()
          .children(std::move(body));
  // The veil is a column: a card taller than the room inside the veil's padding shrinks to it
  // (a scrolling box may shrink below its content) and scrolls.
  return div()
      .id(std::move(frame.backdrop_id))
      .absolute()
      .inset(px(0))
      .bg(dialog_backdrop_color())
      .flex_col()
      .center()
      .padding(rem(1))
      .on_press(std::move(frame.on_close))
      .child(std::move(card));
}

}  // namespace velto::ui
