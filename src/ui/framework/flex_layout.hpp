#pragma once
// The flexbox subset behind Window::draw(): sizes and positions of a flattened element tree.
// Internal to the framework.

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "ui/framework/element.hpp"
#include "ui/framework/text.hpp"

namespace velto::ui::detail {

// One element of the frame, in pre-order.
struct FrameNode {
  Element* element = nullptr;
  int parent = -1;
  int end = 0;
  int containing_block = -1;        // absolute nodes: the nearest relative or absolute ancestor (or the root)
  int text_style = 0;
  std::vector<int> flow_children;   // in-flow children in order
  std::vector<int> absolute_children;  // absolute descendants placed against this node

  // Results: border-box size, and position of the border box relative to the border box of the
  // parent (in-flow) or of the containing block (absolute), before scrolling and relative offsets.
  Size size;
  Point position;
  Size content_size;  // extent of in-flow and absolute children from the padding box's corner

  // Memos for one frame.
  float max_content = std::numeric_limits<float>::quiet_NaN();
  float min_content = std::numeric_limits<float>::quiet_NaN();
  struct Measured {
    float width;
    float height;
  };
  Measured measured[2] = {{-1, 0}, {-1, 0}};  // content height (with padding and border) by width
  int measured_next = 0;
};

class FlexLayout {
 public:
  FlexLayout(std::vector<FrameNode>& nodes, TextSystem& text, const std::vector<TextStyle>& text_styles, float rem)
      : nodes_(nodes), text_(text), text_styles_(text_styles), rem_(rem) {}

  // Lays out the tree rooted at node 0 in a viewport.
  void run(Size viewport);

 private:
  struct Item;
  struct Line;

  const Style& style(int i) const { return nodes_[static_cast<size_t>(i)].element->get_style(); }
  FrameNode& node(int i) { return nodes_[static_cast<size_t>(i)]; }
  float len(const Length& l, std::optional<float> base) const { return l.resolve(base, rem_).value_or(0); }
  Edges<float> padding(int i) const;
  Edges<float> margin(int i) const;
  float inset_w(int i) const;  // padding + border, horizontally
  float inset_h(int i) const;
  float clamp_w(int i, float w, std::optional<float> base) const;
  float clamp_h(int i, float h, std::optional<float> base) const;

  float max_content_width(int i);
  float min_content_width(int i);
  // Min-content of the content alone (the node's own width ignored).
  float content_min_width(int i);
  float content_max_width(int i);
  // Border-box height for a border-box width; `base` is the percent base for heights.
  float measure_height(int i, float width, std::optional<float> base, bool ignore_own_height = false);
  float content_height(int i, float width);

  // Lays the in-flow children of `i` out in its content box; returns the content's height (row)
  // or main length (column). With `arrange`, children get final sizes and positions.
  float lay_children(int i, float inner_w, std::optional<float> inner_h, bool arrange);
  void arrange(int i, float w, float h);
  void place_absolutes(int i);

  std::vector<FrameNode>& nodes_;
  TextSystem& text_;
  const std::vector<TextStyle>& text_styles_;
  float rem_;
};

}  // namespace velto::ui::detail
