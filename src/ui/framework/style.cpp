#include "ui/framework/style.hpp"

namespace velto::ui {

void TextStyleRefinement::apply_to(TextStyle& s) const {
  if (set_ == 0) return;
  if (set_ & kFamily) s.family = *family_;
  if (set_ & kSize) s.size = size_;
  if (set_ & kWeight) s.weight = weight_;
  if (set_ & kColor) s.color = color_;
  if (set_ & kLineHeight) s.line_height = line_height_;
  if (set_ & kAlign) s.align = align_;
  if (set_ & kEllipsis) s.ellipsis = ellipsis_;
  if (set_ & kStrikethrough) s.strikethrough = strikethrough_;
  if (set_ & kWrap) s.wrap = wrap_;
}

void Style::apply(const StyleOverride& o) {
  if (o.background) background = *o.background;
  if (o.border_color) border_color = *o.border_color;
  if (o.text_color) text.set_color(*o.text_color);
  if (o.opacity) opacity = *o.opacity;
  if (o.margin_top) margin.top = *o.margin_top;
}

}  // namespace velto::ui
