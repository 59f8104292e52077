#pragma once
// The flexbox subset behind Window::draw(): sizes and positions of a flattened element tree.
// Internal to the framework.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "ui/framework/element.hpp"
#include "ui/framework/text.hpp"

namespace velto::ui::detail {

// The first form of the fitting text `e` (see text_fitting()) that fits `space` px in `style`,
// its peers' same forms included (see text_fitting_alike()); its number of forms when none does.
size_t first_fitting_form(const Element& e, TextSystem& text, const TextStyle& style, float space);

// One element of the frame, in pre-order. Kept small: layout walks them often. The style is
// read where the element keeps it (a block of its own, which stays put while the frame lives).
struct FrameNode {
  Element* element = nullptr;
  const Style* style = nullptr;  // the element's style (hover and pressed applied)
  uint64_t id_hash = 0;          // hash of the id path; 0 without an id
  int parent = -1;
  int end = 0;
  int containing_block = -1;  // absolute nodes: the nearest relative or absolute ancestor (or the root)
  int text_style = 0;
  ElementKind kind = ElementKind::Box;
  bool leaf = false;          // not a box: no children are laid out
  // A kept subtree's root (see memo() in element.hpp) whose nodes hold the layout of the frame
  // it was last laid out in: sizes and positions as its root got `size`, and its measures.
  bool kept_arrangement = false;
  uint8_t measured_next = 0;  // the memo slot the next measurement takes
  // Fitting texts squeezed by their line: the form the room they got decided (see
  // text_fitting()); without a decision the window takes the form that fits the box.
  bool text_form_decided = false;
  uint8_t text_form = 0;
  // What placing the node in the window reads of its style, next to the node.
  Position position_kind = Position::Static;
  Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;
  bool scrolls_from_end = false;  // see scrolls_from_end() in layout.hpp

  // In-flow children, and absolute descendants placed against this node, as linked lists.
  int first_flow = -1, next_flow = -1;
  int first_abs = -1, next_abs = -1;

  // Resolved once per frame.
  Edges<float> padding;
  Edges<float> margin;
  float inset_w = 0;  // padding + border, horizontally
  float inset_h = 0;

  // Results: border-box size, and position of the border box relative to the border box of the
  // parent (in-flow) or of the containing block (absolute), before scrolling and relative offsets.
  Size size;
  Point position;
  Size content_size;  // extent of the children from the padding box's corner (clipping nodes)

  // Memos for one frame.
  float max_content = std::numeric_limits<float>::quiet_NaN();
  float min_content = std::numeric_limits<float>::quiet_NaN();
  struct Measured {
    float width;
    float height;
  };
  Measured measured[2] = {{-1, 0}, {-1, 0}};  // content height (with padding and border) by width
};

// A flex item while its line is resolved.
struct FlexItem {
  int node = 0;
  float m_main_start = 0, m_main_end = 0, m_cross_start = 0, m_cross_end = 0;
  float base = 0;
  float hypo = 0;
  float min_main = 0;
  float max_main = std::numeric_limits<float>::infinity();
  float main = 0;
  float cross = 0;
  float grow = 0;
  float shrink = 1;
  float target = 0;
  Align align = Align::Stretch;
  bool cross_known = false;  // the cross size does not depend on the line
  bool stretch = false;
  bool frozen = false;

  float outer_hypo() const { return hypo + m_main_start + m_main_end; }
  float outer_main() const { return main + m_main_start + m_main_end; }
  float outer_cross() const { return cross + m_cross_start + m_cross_end; }
};

struct FlexLine {
  size_t first = 0;
  size_t count = 0;
  float cross = 0;
};

// A container's items as its last measuring pass resolved them, kept so that placing it at the
// border-box size that measuring gave takes them as they are.
struct KeptLine {
  float width = std::numeric_limits<float>::quiet_NaN();
  float height = 0;
  uint32_t first = 0;
  uint32_t count = 0;  // 0: nothing kept
};

// Scratch space of the layout passes, kept between frames so that a frame allocates nothing
// once the sizes have settled.
struct LayoutScratch {
  std::vector<FlexItem> items;  // a stack shared by the nested calls
  std::vector<FlexLine> lines;
  std::vector<FlexItem> kept_items;
  std::vector<KeptLine> kept;  // by node
};

class FlexLayout {
 public:
  FlexLayout(std::vector<FrameNode>& nodes, TextSystem& text, const std::vector<TextStyle>& text_styles,
             float rem, LayoutScratch& scratch)
      : nodes_(nodes),
        text_(text),
        text_styles_(text_styles),
        rem_(rem),
        items_(scratch.items),
        lines_(scratch.lines),
        kept_items_(scratch.kept_items),
        kept_(scratch.kept) {}

  // Lays out the tree rooted at node 0 in a viewport.
  void run(Size viewport);

 private:
  using Item = FlexItem;
  using Line = FlexLine;

  const Style& style(int i) const { return *nodes_[static_cast<size_t>(i)].style; }
  FrameNode& node(int i) { return nodes_[static_cast<size_t>(i)]; }
  float clamp_w(int i, float w, std::optional<float> base) const;
  float clamp_h(int i, float h, std::optional<float> base) const;

  float max_content_width(int i);
  float min_content_width(int i);
  // Min-content and max-content of the content alone (the node's own width ignored).
  float content_min_width(int i);
  float content_max_width(int i);
  // Border-box height for a border-box width; `base` is the percent base for heights.
  float measure_height(int i, float width, std::optional<float> base, bool ignore_own_height = false);
  float content_height(int i, float width);
  // The border-box width node `i` takes when squeezed to `room`, less than its max-content
  // width: a text with shorter forms (or a box holding only one) narrows to the form that fits,
  // so that what stands beside it stays beside it; anything else takes `room`.
  float squeezed_width(int i, float room);
  // Whether node `i` is a fitting text, or a box whose only child holds one.
  bool holds_fitting_text(int i);

  // Lays the in-flow children of `i` out in its content box; returns the content's height (row)
  // or main length (column). With `arrange`, children get final sizes and positions.
  // With `reuse_kept`, the items come from the last measuring pass (see KeptLine).
  float lay_children(int i, float inner_w, std::optional<float> inner_h, bool arrange,
                     bool reuse_kept = false);
  void arrange(int i, float w, float h);
  void place_absolutes(int i);
  // Where absolute node `a` stands, in the border box of its containing block `cb`, on the axes
  // without insets: as the only item of its parent's flex line.
  Point static_position(int a, int cb, Size size);

  std::vector<FrameNode>& nodes_;
  TextSystem& text_;
  const std::vector<TextStyle>& text_styles_;
  float rem_;
  // Scratch stacks shared by the nested calls (indices stay valid, references do not).
  std::vector<Item>& items_;
  std::vector<Line>& lines_;
  std::vector<Item>& kept_items_;
  std::vector<KeptLine>& kept_;
};

}  // namespace velto::ui::detail
