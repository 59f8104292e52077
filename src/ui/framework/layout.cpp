#include "ui/framework/layout.hpp"

namespace velto::ui {

namespace {

// The topmost node of the subtree of `i` whose visible part holds `p`, or -1. A later child
// paints above an earlier one, so the last child with a hit wins; subtrees that cannot hold
// the point are skipped whole.
int hit_in(const std::vector<LayoutNode>& nodes, int i, Point p) {
  const LayoutNode& n = nodes[static_cast<size_t>(i)];
  int hit = -1;
  for (int c = i + 1; c < n.end; c = nodes[static_cast<size_t>(c)].end) {
    if (!nodes[static_cast<size_t>(c)].reach.contains(p)) continue;
    if (int h = hit_in(nodes, c, p); h >= 0) hit = h;
  }
  if (hit < 0 && n.visible().contains(p)) hit = i;
  return hit;
}

}  // namespace

int LayoutTree::hit_test(Point p) const {
  if (nodes.empty() || !nodes.front().reach.contains(p)) return -1;
  return hit_in(nodes, 0, p);
}

}  // namespace velto::ui
