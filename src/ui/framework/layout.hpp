#pragma once
// The laid-out tree a frame paints and hit-tests.
//
// Nodes are in paint order (a pre-order walk of the element tree): a later node paints above an
// earlier one. The subtree of node i is the range [i, nodes[i].end); its children are found by
// starting at i + 1 and jumping to each child's `end`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/framework/element.hpp"
#include "ui/framework/geometry.hpp"
#include "ui/framework/style.hpp"

namespace velto::ui {

struct LayoutNode {
  const Element* element = nullptr;  // valid until the next frame is built
  int parent = -1;
  int end = 0;
  uint64_t id_hash = 0;   // identifies the path of ids from the root (0: the element has no id)
  Bounds bounds;          // border box in window coordinates (scrolling applied)
  Bounds clip;            // the part that clipping ancestors leave visible (window coordinates)
  Bounds reach;           // holds the visible parts of the node and of everything below it
  int clip_owner = -1;    // the node whose overflow gives the innermost clip; -1: the window
  Point scroll_offset;    // scroll containers: how far the content is scrolled (down, and right or,
                          // for areas that scroll from the end, left)
  Size content_size;      // scroll containers: the extent of their content from the padding box's
                          // top left corner (top right for areas that scroll from the end)
  int text_style = 0;     // index into LayoutTree::text_styles
  bool hovered = false;
  bool pressed = false;
  uint8_t text_form = 0;  // text leaves: which of the element's forms fits (see text_fitting())

  const Style& style() const { return element->get_style(); }
  // A text leaf's text as it shows: the form that fits its box.
  const std::string& shown_text() const { return element->text_form(text_form); }
  // The visible part of the node: its bounds cut by the clip.
  Bounds visible() const { return bounds.intersect(clip); }
};

// A row-reverse area that scrolls horizontally is anchored at its end: it first shows its first
// item, at the right, and its horizontal offset counts how far it has scrolled leftward.
bool scrolls_from_end(FlexDirection direction, Overflow overflow_x);
inline bool scrolls_from_end(const Style& style) {
  return scrolls_from_end(style.direction, style.overflow_x);
}

// The shape of an element's border box: the box with its radii fitted to it. A point outside
// the curve of a rounded corner is not on the element, in painting and hit testing alike.
RoundedBounds border_shape(const Bounds& border_box, const Style& style);

// What an element whose overflow is not visible clips its descendants to. Clipping on one axis
// clips both (an axis left visible next to a scrolling or hidden one cannot stay open): the
// padding box, its corners rounded by the outer radii less the border widths they meet.
// Painting and hit testing both clip with this shape.
RoundedBounds overflow_clip(const Bounds& border_box, const Style& style);

// A scroll area's bar on one axis: the groove it moves along and the thumb that shows which
// part of the content is in view (window coordinates).
struct ScrollBar {
  Bounds track;
  Bounds thumb;
  bool horizontal = false;
  float max_offset = 0;  // the offset that puts the thumb at the far end of the track
};

struct ScrollBars {
  std::optional<ScrollBar> vertical;    // at the right edge, or at the left in right-to-left windows
  std::optional<ScrollBar> horizontal;  // along the bottom edge
  bool any() const { return vertical || horizontal; }
};

// How thick a drawn bar is, its gap to the area's edge, and how far beside it a press still
// takes it.
inline constexpr float kScrollBarThickness = 6;
inline constexpr float kScrollBarInset = 2;
inline constexpr float kScrollBarReach = 4;

// The bars of a scroll area on the axes it scrolls and its content overflows, none otherwise.
// The thumb's length is the visible share of the content (at least 24 px) and its place the
// node's scroll offset; an area that scrolls from the end has its thumb at the right at offset 0.
ScrollBars scroll_bars(const LayoutNode& node, bool right_to_left);

// The scroll offset on the bar's axis that puts the thumb's leading edge (top, or left) at
// `thumb_start`, clamped to the content.
float offset_for_thumb(const ScrollBar& bar, float thumb_start, bool from_end);

// A memo's subtree in a frame (see memo() in element.hpp) whose painting may be kept from frame
// to frame: nothing in it is placed against a box outside it.
struct MemoSubtree {
  int node = 0;          // its root
  uint64_t path = 0;     // the memo's id path
  bool taken = false;    // taken whole from the last frame, key unchanged
};

struct LayoutTree {
  std::vector<LayoutNode> nodes;
  std::vector<TextStyle> text_styles;  // resolved inherited text styles, shared between nodes
  std::vector<MemoSubtree> memos;      // in paint order, outer memos before those inside them
  Size viewport;
  bool right_to_left = false;  // the window reads right to left: vertical bars stand at the left

  const TextStyle& text_style(const LayoutNode& n) const { return text_styles[static_cast<size_t>(n.text_style)]; }
  // Index of the topmost node whose visible part contains `p`, or -1. Rounded corners count:
  // a point in the cut-away corner of a node or of one of its clips misses the node.
  int hit_test(Point p) const;
  // Whether `p` lies on node `i`'s visible part, rounded corners and rounded clips included.
  bool shows(int i, Point p) const;
};

}  // namespace velto::ui
