#include "ui/framework/shown_band.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/framework/window.hpp"

namespace velto::ui {

std::optional<ShownBand> shown_band(const Window& window, std::string_view element_id) {
  const LayoutNode* node = window.find(element_id);
  if (node == nullptr) return std::nullopt;
  const LayoutTree& tree = window.layout();
  std::vector<const LayoutNode*> chain;  // the ancestors, innermost first
  for (int p = node->parent; p >= 0; p = tree.nodes[static_cast<size_t>(p)].parent) {
    chain.push_back(&tree.nodes[static_cast<size_t>(p)]);
  }
  // From the window inward: a clipping ancestor cuts the band where its box stands now, that is
  // moved up by the scrolling done since the last frame in the areas around it.
  float top = 0, bottom = window.viewport().height;
  float moved = 0;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const LayoutNode& a = **it;
    const Style& s = a.style();
    if (s.clips()) {
      top = std::max(top, a.bounds.y + s.border_widths.top - moved);
      bottom = std::min(bottom, a.bounds.y + a.bounds.height - s.border_widths.bottom - moved);
    }
    if (s.overflow_y == Overflow::Scroll && a.id_hash != 0) {
      // The kept offset as the next layout will clamp it (to the content the last frame had).
      const float view = a.bounds.height - s.border_widths.top - s.border_widths.bottom;
      const float furthest = std::max(0.0f, a.content_size.height - view);
      const float kept = std::clamp(window.scroll_offset(window.id_path(a)).y, 0.0f, furthest);
      moved += kept - a.scroll_offset.y;
    }
  }
  const float element_top = node->bounds.y - moved;
  ShownBand band{top - element_top, bottom - element_top};
  band.top = std::max(band.top, 0.0f);
  band.bottom = std::min(band.bottom, node->bounds.height);
  if (band.bottom < band.top) band.bottom = band.top;
  return band;
}

RowSpan rows_to_build(size_t count, std::optional<ShownBand> band, float pitch, float min_pitch, float margin,
                      float unknown_height) {
  const ShownBand b = band.value_or(ShownBand{0, unknown_height});
  const float from = std::max(0.0f, b.top - margin);
  const float to = b.bottom + margin;
  size_t first = static_cast<size_t>(std::floor(from / pitch));
  first = std::min(first, count);
  // The rows from `first` on stand from first × pitch; each is at least `min_pitch` high.
  const float cover = to - static_cast<float>(first) * pitch;
  const auto needed = static_cast<size_t>(std::ceil(std::max(0.0f, cover) / min_pitch)) + 1;
  return {first, std::min(count, first + needed)};
}

}  // namespace velto::ui
