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
  const Bounds padding_box{border_box.x + w.left, border_box.y + w.top,
                           std::max(0.0f, border_box.width - w.left - w.right),
                           std::max(0.0f, border_box.height - w.top - w.bottom)};
  const Corners<float> r = fit_radii(border_box, style.corner_radii);
  return {padding_box,
          {std::max(r.top_left - std::max(w.top, w.left), 0.0f),
           std::max(r.top_right - std::max(w.top, w.right), 0.0f),
           std::max(r.bottom_right - std::max(w.bottom, w.right), 0.0f),
           std::max(r.bottom_left - std::max(w.bottom, w.left), 0.0f)}};
}

bool LayoutTree::shows(int i, Point p) const {
  const LayoutNode& n = nodes[static_cast<size_t>(i)];
  if (!n.visible().contains(p)) return false;
  // The rectangular clip is already in `visible`; only rounded corners are left to test.
  if (has_radius(n.style().corner_radii) && !border_shape(n.bounds, n.style()).contains(p)) return false;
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
  if (hit < 0 && tree.shows(i, p)) hit = i;
  return hit;
}

}  // namespace

int LayoutTree::hit_test(Point p) const {
  if (nodes.empty() || !nodes.front().reach.contains(p)) return -1;
  return hit_in(*this, 0, p);
}

}  // namespace velto::ui
