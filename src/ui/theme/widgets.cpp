/*
 * Builds the pills, chips, buttons and card frames that views share, each as a new div styled by
 * chained setters from a Palette. Two private box builders hold all the styling of pills and of
 * chips. The owned, fitting and shared label variants therefore differ only in the child they add.
 * The buttons and the card frame test the style with playful() and switch border widths, border
 * colours and press offsets between the playful style and the rest.
 */
#include "ui/theme/widgets.hpp"

#include <utility>

namespace velto::ui {

namespace {
// True only for ThemeStyle::Playful; every other style takes the thin-border branch in the
// builders below.
bool playful(const Palette& p) { return p.style == ThemeStyle::Playful; }
}  // namespace

// Labels of pills, chips and buttons stay on one line: in a tight row the text beside them
// wraps instead.
namespace {

// Holds the whole pill look except its label, so ui_pill and ui_pill_fitting give identical boxes.
Element pill_box(Hsla background, Hsla text_color) {
  return div()
      .rounded(kFullyRounded)
      .padding({px(2), rem(0.5), px(2), rem(0.5)})
      .bg(background)
      .text_color(text_color)
      .text_size(11)
      .font_weight(700)
      .nowrap();
}

}  // namespace

Element ui_pill(std::string label, Hsla background, Hsla text_color) {
  return pill_box(background, text_color).child(text(std::move(label)));
}

Element ui_pill_fitting(std::vector<std::string> forms, Hsla background, Hsla text_color) {
  return pill_box(background, text_color).child(text_fitting(std::move(forms)));
}

namespace {

// On hover a selected chip keeps its accent fill, and only an unselected one turns accent_soft; a
// selected chip's border takes the fill's colour, so it shows no separate outline.
Element chip_box(std::string id, bool selected, const Palette& palette) {
  const Hsla fill = selected ? palette.accent : palette.surface_alt;
  return div()
      .id(std::move(id))
      .flex_row()
      .center()
      .gap(rem(0.25))
      .padding({rem(0.25), rem(0.75), rem(0.25), rem(0.75)})
      .rounded(kFullyRounded)
      .border(1)
      .border_color(selected ? palette.accent : palette.border)
      .bg(fill)
      .text_color(selected ? palette.on_accent : palette.text_secondary)
      .text_size(12)
      .font_weight(700)
      .cursor_pointer()
      .hover({.background = selected ? palette.accent : palette.accent_soft})
      .nowrap();
}

}  // namespace

Element ui_chip(std::string id, std::string label, bool selected, const Palette& palette) {
  return chip_box(std::move(id), selected, palette).child(text(std::move(label)));
}

Element ui_chip_shared(std::string id, std::shared_ptr<const std::string> label, bool selected,
                       const Palette& palette) {
  return chip_box(std::move(id), selected, palette).child(text_shared(std::move(label)));
}

// In the playful style the border is drawn in shadow with one edge 3 instead of 2. A press dims to
// 0.9 and adds a top margin of 1 px there, or 0.5 px in other styles.
Element ui_button(std::string id, std::string label, const Palette& palette) {
  const bool p = playful(palette);
  return div()
      .id(std::move(id))
      .flex_row()
      .center()
      .gap(rem(0.375))
      .padding({rem(0.375), rem(0.75), rem(0.375), rem(0.75)})
      .rounded(palette.control_radius)
      .bg(palette.surface)
      .border(p ? Edges<float>{2, 2, 3, 2} : Edges<float>::all(1))
      .border_color(p ? palette.shadow : palette.border_strong)
      .text_color(palette.text)
      .text_size(12.5f)
      .font_weight(600)
      .cursor_pointer()
      .hover({.background = palette.surface_alt})
      .active({.opacity = 0.9f, .margin_top = px(p ? 1.0f : 0.5f)})
      .nowrap()
      .child(text(std::move(label)));
}

// Only the playful style gets the 4 px accent_pressed bottom edge; when() passes the element
// through unchanged otherwise. Hover raises the accent's lightness by 0.04 but never past 0.95: a
// lightness of 0.93 gives 0.95, not 0.97.
Element ui_primary_button(std::string id, std::string label, const Palette& palette) {
  const bool p = playful(palette);
  return div()
      .id(std::move(id))
      .flex_row()
      .center()
      .gap(rem(0.375))
      .padding({rem(0.375), rem(0.875), rem(0.375), rem(0.875)})
      .rounded(palette.control_radius)
      .bg(palette.accent)
      .when(p, [&](Element e) { return std::move(e).border_bottom(4).border_color(palette.accent_pressed); })
      .text_color(palette.on_accent)
      .text_size(13)
      .font_weight(700)
      .cursor_pointer()
      .hover({.background = with_lightness_shift(palette.accent, 0.04f, 0.95f)})
      .active({.opacity = 0.92f, .margin_top = px(p ? 2.0f : 1.0f)})
      .nowrap()
      .child(text(std::move(label)));
}

// The shadows come from card_shadows() for the same palette, so they follow its style and mode;
// playful pairs them with a 2 px border_strong outline, and other styles with a 1 px border.
Element card_container(const Palette& palette) {
  const bool p = playful(palette);
  return div()
      .bg(palette.surface)
      .rounded(palette.card_radius)
      .shadow(card_shadows(palette))
      .border(p ? 2.0f : 1.0f)
      .border_color(p ? palette.border_strong : palette.border);
}

}  // namespace velto::ui
