// Which ways of reusing a kept subtree (see memo() in element.hpp) are on. All are on; the
// environment variable VELTO_KEPT_REUSE_OFF, read once at start-up, turns some off to measure
// what each one saves or to tell whether a fault lies in one (a comma-separated list of: copy,
// paint, arrange; bench_interaction passes it on to the program it starts):
// - copy: the subtree's flattened nodes are copied from the last frame with their indices moved,
//   instead of walking its elements (turning it off turns the kept arrangement off too: only a
//   copied subtree carries its layout);
// - paint: the render node the subtree painted is appended again, instead of painting it;
// - arrange: a copied subtree given the size it had keeps its arrangement.
#pragma once

namespace velto::ui {

struct KeptReuse {
  bool copy = true;
  bool paint = true;
  bool arrange = true;
};

// The reuse paths on in this process.
const KeptReuse& kept_reuse();

}  // namespace velto::ui
