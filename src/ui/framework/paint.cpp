/*
 * Decides whether a path opens with a move and contains a line segment; a close alone does not
 * count.
 */
#include "ui/framework/paint.hpp"

namespace velto::ui {

bool Path::buildable() const {
  if (commands_.empty() || commands_.front().op != Op::MoveTo) return false;
  for (const auto& c : commands_) {
    if (c.op == Op::LineTo) return true;
  }
  return false;
}

}  // namespace velto::ui
