#include "ui/framework/style.hpp"

namespace velto::ui {

void TextStyleRefinement::apply_to(TextStyle& s) const {
  if (family) s.family = *family;
  if (size) s.size = *size;
  if (weight) s.weight = *weight;
  if (color) s.color = *color;
  if (line_height) s.line_height = *line_height;
  if (align) s.align = *align;
  if (ellipsis) s.ellipsis = *ellipsis;
  if (strikethrough) s.strikethrough = *strikethrough;
  if (wrap) s.wrap = *wrap;
}

void Style::apply(const StyleOverride& o) {
  if (o.background) background = *o.background;
  if (o.border_color) border_color = *o.border_color;
  if (o.text_color) text.color = *o.text_color;
  if (o.opacity) opacity = *o.opacity;
  if (o.margin_top) margin.top = *o.margin_top;
}

}  // namespace velto::ui
