#include "ui/framework/layout.hpp"

namespace velto::ui {

int LayoutTree::hit_test(Point p) const {
  for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
    if (nodes[static_cast<size_t>(i)].visible().contains(p)) return i;
  }
  return -1;
}

}  // namespace velto::ui
