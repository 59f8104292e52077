#pragma once
// Which part of an element shows in the window, asked while the next frame is being built, so
// that a long list can build only the rows that can show and stand-ins of the same height for
// the others.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace velto::ui {

class Window;

// A vertical stretch of an element's box, in its own coordinates (0 is its top border edge).
struct ShownBand {
  float top = 0;
  float bottom = 0;
  bool empty() const { return bottom <= top; }
  friend bool operator==(const ShownBand&, const ShownBand&) = default;
};

// The stretch of element `element_id` that shows now: its place in the last frame, moved by how
// far every scrolling area around it has scrolled since (wheel events move the kept offsets at
// once, before the next frame), cut by the boxes of its clipping ancestors and the window. It
// may be empty (the element lies wholly outside the view). None when the last frame had no
// element of that id (the first frame, or an element that just appeared).
std::optional<ShownBand> shown_band(const Window& window, std::string_view element_id);

// What views are handed to ask it (an empty function answers none for every element).
using ShownBandOf = std::function<std::optional<ShownBand>(std::string_view element_id)>;

// The rows of a list whose rows are about `pitch` high each (gap included) and at least
// `min_pitch`, of which `band` shows (none: the list's top part, `unknown_height` high):
// `first` is the first row to build and `end` one past the last; the rows before `first` and
// after `end` are left out, each counted at `pitch`. Rows reaching into `margin` above or below
// the band are built too, so that small shifts of the layout before the next frame stay covered.
struct RowSpan {
  size_t first = 0;
  size_t end = 0;
};
RowSpan rows_to_build(size_t count, std::optional<ShownBand> band, float pitch, float min_pitch, float margin,
                      float unknown_height);

}  // namespace velto::ui
