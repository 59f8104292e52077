#pragma once
// The frame every dialog sits in: a dark veil over the whole window with the dialog's card
// centred on it. A press on the veil outside the card closes the dialog; presses inside the
// card stay inside it.

#include <string>
#include <vector>

#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

struct DialogFrame {
  std::string backdrop_id;  // the veil ("busy-modal-backdrop")
  std::string card_id;      // the card; its scroll offset is kept by this id
  Length card_width;
  // The card never grows past this, nor past the window less the veil's padding; beyond that it
  // scrolls. Children of the card that clip their own content should not shrink (`no_shrink`).
  Length card_max_height = auto_length();
  MouseListener on_close;  // runs on a press on the veil outside the card
};

// The veil, positioned absolutely over its containing block (the window's root), holding the
// card with `body` as its children, one below the other.
Element dialog_frame(const Palette& palette, DialogFrame frame, std::vector<Element> body);

// The veil's colour: RGB 15, 16, 18 at alpha 136/255, the same in every theme.
Hsla dialog_backdrop_color();

}  // namespace velto::ui
