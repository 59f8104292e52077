/*
 * Implements the text-style refinement and the hover/pressed overrides. Family names are interned
 * once in a process-wide set. A refinement copies onto a TextStyle only the properties whose bits
 * are set. Two refinements are equal when they set the same bits and agree on those values.
 */
#include "ui/framework/style.hpp"

#include <mutex>
#include <set>
#include <type_traits>

namespace velto::ui {

// The refinement must stay a plain bitwise copy, which is why the family is held as a pointer to
// an interned name rather than a string.
static_assert(std::is_trivially_copyable_v<TextStyleRefinement>);

const std::string* TextStyleRefinement::intern_family(std::string f) {
  // Few names are ever used; they live as long as the program (elements in statics may still
  // point at them while it ends).
  static std::mutex mutex;
  // Never deleted, so handed-out pointers stay valid through static destruction; set nodes never
  // move, so earlier pointers survive later inserts.
  static auto* names = new std::set<std::string>();
  std::lock_guard lock(mutex);
  // A repeated name returns the existing node, giving one pointer per name.
  return &*names->insert(std::move(f)).first;
}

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
  if (set_ & kWhole) s.whole = whole_;
}

bool operator==(const TextStyleRefinement& a, const TextStyleRefinement& b) {
  using R = TextStyleRefinement;
  const uint16_t set = a.set_;
  if (set != b.set_) return false;
  // Unset fields are ignored, and families compare by pointer, which interning makes equivalent to
  // comparing names.
  return (!(set & R::kFamily) || a.family_ == b.family_) && (!(set & R::kSize) || a.size_ == b.size_) &&
         (!(set & R::kWeight) || a.weight_ == b.weight_) && (!(set & R::kColor) || a.color_ == b.color_) &&
         (!(set & R::kLineHeight) || a.line_height_ == b.line_height_) &&
         (!(set & R::kAlign) || a.align_ == b.align_) &&
         (!(set & R::kEllipsis) || a.ellipsis_ == b.ellipsis_) &&
         (!(set & R::kStrikethrough) || a.strikethrough_ == b.strikethrough_) &&
         (!(set & R::kWrap) || a.wrap_ == b.wrap_) && (!(set & R::kWhole) || a.whole_ == b.whole_);
}

void Style::apply(const StyleOverride& o) {
  if (o.background) background = *o.background;
  if (o.border_color) border_color = *o.border_color;
  // Goes through set_color so the colour bit is marked and the colour is inherited by descendants.
  if (o.text_color) text.set_color(*o.text_color);
  if (o.opacity) opacity = *o.opacity;
  if (o.margin_top) margin.top = *o.margin_top;
}

}  // namespace velto::ui
