#pragma once
// The common widgets every view builds with: pills, chips, buttons and cards. Each builder
// returns a fresh element; the caller adds the press listener and places it. One builder serves
// every variant of a family: the element id and the label are taken as owned strings, so fixed
// texts and texts built at run time go through the same code and look the same.

#include <memory>
#include <string>
#include <vector>

#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// The edge a line of text starts from in the interface language: the right in Persian. The
// window's root sets it for everything below it, so a Persian sentence in a box wider than
// itself starts at the right; an element that centres its text says so itself.
inline TextAlign reading_start(Locale locale) {
  return locale == Locale::En ? TextAlign::Left : TextAlign::Right;
}

// The corner radius of a fully rounded widget.
inline constexpr float kFullyRounded = 9999;

// A small non-interactive label on a coloured capsule: no id, no border, no hover state.
Element ui_pill(std::string label, Hsla background, Hsla text_color);
// The same pill whose label gives way to its shorter forms (longest first) where its box is
// too narrow (see text_fitting()).
Element ui_pill_fitting(std::vector<std::string> forms, Hsla background, Hsla text_color);

// One selectable option in a row of alternatives; looks the same in every style.
Element ui_chip(std::string id, std::string label, bool selected, const Palette& palette);
// The same chip showing a text it shares rather than copies (see text_shared()).
Element ui_chip_shared(std::string id, std::shared_ptr<const std::string> label, bool selected,
                       const Palette& palette);

// The ordinary action button.
Element ui_button(std::string id, std::string label, const Palette& palette);

// The main action of a card, form or dialog.
Element ui_primary_button(std::string id, std::string label, const Palette& palette);

// The frame of a card: background, radius, border and shadows only; the caller adds layout,
// padding and content.
Element card_container(const Palette& palette);

// The names the views know the family members by.
inline Element ui_pill_from_string(std::string label, Hsla background, Hsla text_color) {
  return ui_pill(std::move(label), background, text_color);
}
inline Element ui_chip_owned(std::string id, std::string label, bool selected, const Palette& palette) {
  return ui_chip(std::move(id), std::move(label), selected, palette);
}
inline Element ui_chip_static(std::string id, std::string label, bool selected, const Palette& palette) {
  return ui_chip(std::move(id), std::move(label), selected, palette);
}
inline Element ui_button_static(std::string id, std::string label, const Palette& palette) {
  return ui_button(std::move(id), std::move(label), palette);
}
inline Element ui_button_owned(std::string id, std::string label, const Palette& palette) {
  return ui_button(std::move(id), std::move(label), palette);
}
inline Element ui_primary_button_static(std::string id, std::string label, const Palette& palette) {
  return ui_primary_button(std::move(id), std::move(label), palette);
}

}  // namespace velto::ui
