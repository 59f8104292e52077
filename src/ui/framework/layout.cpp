/*
 * Works out the shapes that painting and hit testing share: the rounded border box, the
 * padding-box clip, and scroll bar tracks and thumbs placed from a node's scroll offset and
 * content size. Hit testing walks the flat paint-order tree. It skips subtrees whose reach misses
 * the point and lets later children win.
 */
#include "ui/framework/layout.hpp"

#include <algorithm>

namespace velto::ui {

bool scrolls_from_end(FlexDirection direction, Overflow overflow_x) {
  return direction == FlexDirection::RowReverse && overflow_x == Overflow::Scroll;
}

RoundedBounds border_shape(const Bounds& border_box, const Style& style) {
  return {border_box, fit_radii(border_box, style.corner_radii)};
}

RoundedBounds overflow_clip(const Bounds& border_box, const Style& style) {
  const Edges<float>& w = style.border_widths;
  // Each side of the padding box is floored at 0, so borders wider than the box leave an empty box
  // rather than a negative size.
  const Bounds padding_box{border_box.x + w.left, border_box.y + w.top,
                           std::max(0.0f, border_box.width - w.left - w.right),
                           std::max(0.0f, border_box.height - w.top - w.bottom)};
  const Corners<float> r = fit_radii(border_box, style.corner_radii);
  // Each inner radius is the outer one less the wider of the two borders its corner meets, floored
  // at 0. An outer radius of 10 with a top border of 2 and a left border of 4 leaves 6.
  return {padding_box,
          {std::max(r.top_left - std::max(w.top, w.left), 0.0f),
           std::max(r.top_right - std::max(w.top, w.right), 0.0f),
           std::max(r.bottom_right - std::max(w.bottom, w.right), 0.0f),
           std::max(r.bottom_left - std::max(w.bottom, w.left), 0.0f)}};
}

ScrollBars scroll_bars(const LayoutNode& node, bool right_to_left) {
  ScrollBars bars;
  const Style& s = node.style();
  const bool scroll_x = s.overflow_x == Overflow::Scroll, scroll_y = s.overflow_y == Overflow::Scroll;
  if (!scroll_x && !scroll_y) return bars;
  const Bounds view = overflow_clip(node.bounds, s).rect;
  const float max_x = std::max(0.0f, node.content_size.width - view.width);
  const float max_y = std::max(0.0f, node.content_size.height - view.height);
  // Less than a pixel to scroll is rounding, not content out of view.
  const bool across = scroll_x && max_x >= 1;
  const bool down = scroll_y && max_y >= 1;
  constexpr float kMinThumb = 24;
  const float room = kScrollBarThickness + kScrollBarInset;
  if (down) {
    ScrollBar bar;
    const float x = right_to_left ? view.x + kScrollBarInset : view.right() - room;
    bar.track = {x, view.y + kScrollBarInset, kScrollBarThickness,
                 std::max(0.0f, view.height - 2 * kScrollBarInset - (across ? room : 0))};
    // The thumb is the share of the track that the view is of the content, clamped to between
    // kMinThumb and the whole track. A 400 px track over content four times the view's height
    // gives 100 px.
    const float length = std::min(bar.track.height, std::max(kMinThumb, bar.track.height * view.height /
                                                                            node.content_size.height));
    // max_y is at least 1 here, so the division is defined.
    const float at = std::clamp(node.scroll_offset.y / max_y, 0.0f, 1.0f);
    bar.thumb = {x, bar.track.y + (bar.track.height - length) * at, kScrollBarThickness, length};
    bar.max_offset = max_y;
    bars.vertical = bar;
  }
  if (across) {
    ScrollBar bar;
    bar.horizontal = true;
    const float y = view.bottom() - room;
    // In right-to-left windows the vertical bar stands at the left, so the horizontal track starts
    // past its room.
    const float left = view.x + kScrollBarInset + (down && right_to_left ? room : 0);
    bar.track = {left, y, std::max(0.0f, view.width - 2 * kScrollBarInset - (down ? room : 0)), kScrollBarThickness};
    const float length =
        std::min(bar.track.width, std::max(kMinThumb, bar.track.width * view.width / node.content_size.width));
    float at = std::clamp(node.scroll_offset.x / max_x, 0.0f, 1.0f);
    // An area anchored at its end shows its thumb at the right at offset 0, so the fraction is
    // mirrored.
    if (scrolls_from_end(s)) at = 1 - at;
    bar.thumb = {bar.track.x + (bar.track.width - length) * at, y, length, kScrollBarThickness};
    bar.max_offset = max_x;
    bars.horizontal = bar;
  }
  return bars;
}

float offset_for_thumb(const ScrollBar& bar, float thumb_start, bool from_end) {
  const float free = bar.horizontal ? bar.track.width - bar.thumb.width : bar.track.height - bar.thumb.height;
  if (free <= 0) return 0;
  float at = std::clamp((thumb_start - (bar.horizontal ? bar.track.x : bar.track.y)) / free, 0.0f, 1.0f);
  // Mirrored as in scroll_bars, so the offset counts from the right for an area that scrolls from
  // the end.
  if (bar.horizontal && from_end) at = 1 - at;
  return at * bar.max_offset;
}

bool LayoutTree::shows(int i, Point p) const {
  const LayoutNode& n = nodes[static_cast<size_t>(i)];
  if (!n.visible().contains(p)) return false;
  // The rectangular clip is already in `visible`; only rounded corners are left to test.
  if (has_radius(n.style().corner_radii) && !border_shape(n.bounds, n.style()).contains(p)) return false;
  // Walks each clip owner up the chain; a point in the cut-away corner of any rounded clip is
  // hidden.
  for (int c = n.clip_owner; c >= 0; c = nodes[static_cast<size_t>(c)].clip_owner) {
    const LayoutNode& owner = nodes[static_cast<size_t>(c)];
    if (has_radius(owner.style().corner_radii) && !overflow_clip(owner.bounds, owner.style()).contains(p))
      return false;
  }
  return true;
}

namespace {

// The topmost node of the subtree of `i` that shows at `p`, or -1. A later child paints above
// an earlier one, so the last child with a hit wins; subtrees that cannot hold the point are
// skipped whole.
int hit_in(const LayoutTree& tree, int i, Point p) {
  const std::vector<LayoutNode>& nodes = tree.nodes;
  const LayoutNode& n = nodes[static_cast<size_t>(i)];
  int hit = -1;
  for (int c = i + 1; c < n.end; c = nodes[static_cast<size_t>(c)].end) {
    if (!nodes[static_cast<size_t>(c)].reach.contains(p)) continue;
    if (int h = hit_in(tree, c, p); h >= 0) hit = h;
  }
  // The node itself counts only where no descendant shows, because its descendants paint above it.
  if (hit < 0 && tree.shows(i, p)) hit = i;
  return hit;
}

}  // namespace

int LayoutTree::hit_test(Point p) const {
  if (nodes.empty() || !nodes.front().reach.contains(p)) return -1;
  return hit_in(*this, 0, p);
}

}  // namespace velto::ui
