/*
 * Computes a flexbox layout over an array of frame nodes linked through first_flow/next_flow and
 * first_abs/next_abs indices. run sizes the root and calls arrange. arrange stores each node's
 * size, lays out its flow children with lay_children in arrange mode, places its absolutely
 * positioned children, and records a scroll extent for clipping boxes. lay_children also runs in
 * measuring mode from content_height, and intrinsic widths and heights are cached per node. Items
 * and lines sit on shared stacks. A measuring pass may keep its items, so arranging at the same
 * size reuses them.
 */
#include "ui/framework/flex_layout.hpp"

#include <algorithm>
#include <limits>

#include "ui/framework/layout.hpp"

namespace velto::ui::detail {

namespace {

bool is_row(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
bool is_reverse(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }

// A text leaf's text; one held by a shared buffer is handed to the text system with it.
const std::string& leaf_text(TextSystem& system, const Element& e) {
  if (const auto& shared = e.shared_text()) system.share_text(shared);
  return e.text_content();
}

}  // namespace

// Max is applied before min, so min wins when the two conflict, and the result never drops below
// the node's inset_w. Example: w 300, max 200 and min 250 give 250.
float FlexLayout::clamp_w(int i, float w, std::optional<float> base) const {
  const Style& s = style(i);
  if (!s.max_width.is_auto()) {
    if (auto mx = s.max_width.resolve(base, rem_)) w = std::min(w, *mx);
  }
  if (!s.min_width.is_auto()) {
    if (auto mn = s.min_width.resolve(base, rem_)) w = std::max(w, *mn);
  }
  return std::max(w, nodes_[static_cast<size_t>(i)].inset_w);
}

float FlexLayout::clamp_h(int i, float h, std::optional<float> base) const {
  const Style& s = style(i);
  if (!s.max_height.is_auto()) {
    if (auto mx = s.max_height.resolve(base, rem_)) h = std::min(h, *mx);
  }
  if (!s.min_height.is_auto()) {
    if (auto mn = s.min_height.resolve(base, rem_)) h = std::max(h, *mn);
  }
  return std::max(h, nodes_[static_cast<size_t>(i)].inset_h);
}

// --- Intrinsic widths ---------------------------------------------------------------------

float FlexLayout::content_max_width(int i) {
  // Rows add up the children's max-content widths plus margins, with one column gap between each
  // pair. Columns take the widest child. Example: row children of 40, 50 and 60 with gap 10 give
  // 170, before this node's inset_w is added.
  const FrameNode& n = node(i);
  float inner = 0;
  if (n.kind == ElementKind::Text) {
    const TextStyle& ts = text_styles_[static_cast<size_t>(n.text_style)];
    inner = text_.measure(leaf_text(text_, *n.element), ts, std::nullopt).width;
    // Labels that change form together ask for the width of the widest of them.
    if (const auto* peers = n.element->text_form_peers()) {
      for (const auto& peer : *peers) {
        if (!peer.empty()) inner = std::max(inner, text_.measure(peer.front(), ts, std::nullopt).width);
      }
    }
  } else if (!n.leaf) {
    const Style& s = style(i);
    bool row = is_row(s.direction);
    float gap = s.column_gap.resolve(std::nullopt, rem_).value_or(0);
    if (!row) gap = 0;
    size_t count = 0;
    for (int c = n.first_flow; c >= 0; c = node(c).next_flow) {
      float w = max_content_width(c) + node(c).margin.left + node(c).margin.right;
      inner = row ? inner + w : std::max(inner, w);
      ++count;
    }
    if (count > 1) inner += gap * static_cast<float>(count - 1);
  }
  return inner + node(i).inset_w;
}

// Like content_max_width but with minimum widths. A wrapping row counts as a column here, since
// each child may end up on a line of its own.
float FlexLayout::content_min_width(int i) {
  const FrameNode& n = node(i);
  float inner = 0;
  if (n.kind == ElementKind::Text) {
    const TextStyle& ts = text_styles_[static_cast<size_t>(n.text_style)];
    // A text cut with "…" (or giving way to a shorter form) can shrink to nothing.
    if (ts.ellipsis || n.element->text_forms() > 1) {
      inner = 0;
    } else if (ts.wrap) {
      inner = text_.min_content_width(leaf_text(text_, *n.element), ts);
    } else {
      inner = text_.measure(leaf_text(text_, *n.element), ts, std::nullopt).width;
    }
  } else if (!n.leaf) {
    const Style& s = style(i);
    bool row = is_row(s.direction) && !s.wrap;
    float gap = row ? s.column_gap.resolve(std::nullopt, rem_).value_or(0) : 0;
    size_t count = 0;
    for (int c = n.first_flow; c >= 0; c = node(c).next_flow) {
      const Style& cs = style(c);
      // A clipping child of automatic width contributes only its own minimum.
      float w = cs.clips() && cs.width.is_auto() ? cs.min_width.resolve(std::nullopt, rem_).value_or(0) : min_content_width(c);
      w += node(c).margin.left + node(c).margin.right;
      inner = row ? inner + w : std::max(inner, w);
      ++count;
    }
    if (count > 1) inner += gap * static_cast<float>(count - 1);
  }
  return inner + node(i).inset_w;
}

float FlexLayout::max_content_width(int i) {
  // NaN in max_content marks an unset entry. Once a value is stored, it is returned as is.
  if (!std::isnan(node(i).max_content)) return node(i).max_content;
  const Style& s = style(i);
  // A percentage width has no base while intrinsic sizes are measured, so it is treated as
  // automatic and the content decides.
  auto fixed = s.width.unit == Length::Unit::Percent ? std::nullopt : s.width.resolve(std::nullopt, rem_);
  float w = clamp_w(i, fixed ? *fixed : content_max_width(i), std::nullopt);
  node(i).max_content = w;
  return w;
}

float FlexLayout::min_content_width(int i) {
  if (!std::isnan(node(i).min_content)) return node(i).min_content;
  const Style& s = style(i);
  auto fixed = s.width.unit == Length::Unit::Percent ? std::nullopt : s.width.resolve(std::nullopt, rem_);
  float w = clamp_w(i, fixed ? *fixed : content_min_width(i), std::nullopt);
  node(i).min_content = w;
  return w;
}

// Returns the first form index k at which this text and every non-empty peer fit in space, where a
// peer with fewer forms uses its last. Returns text_forms() when no form fits. Example: forms 120,
// 80 and 40 wide with space 90 give 1.
size_t first_fitting_form(const Element& e, TextSystem& text, const TextStyle& style, float space) {
  const size_t forms = e.text_forms();
  const auto* peers = e.text_form_peers();
  auto fits = [&](const std::string& t) { return text.measure(t, style, std::nullopt).width <= space; };
  for (size_t k = 0; k < forms; ++k) {
    if (!fits(e.text_form(k))) continue;
    bool all = true;
    if (peers != nullptr) {
      for (const auto& peer : *peers) {
        if (!peer.empty() && !fits(peer[std::min(k, peer.size() - 1)])) {
          all = false;
          break;
        }
      }
    }
    if (all) return k;
  }
  return forms;
}

// True for a text with more than one form that is reached from i through boxes, each of which has
// exactly one flow child.
bool FlexLayout::holds_fitting_text(int i) {
  for (;;) {
    const FrameNode& n = node(i);
    if (n.kind == ElementKind::Text) return n.element->text_forms() > 1;
    if (n.kind != ElementKind::Box || n.first_flow < 0 || node(n.first_flow).next_flow >= 0) return false;
    i = n.first_flow;
  }
}

// Picks and records the text form for the width room, and returns the width that form needs,
// clamped and never above room. A box with one flow child passes room down to that child, less the
// box's inset and the child's margins.
float FlexLayout::squeezed_width(int i, float room) {
  const FrameNode& n = node(i);
  float inner = 0;
  if (n.kind == ElementKind::Text) {
    const size_t forms = n.element->text_forms();
    if (forms < 2) return room;
    const TextStyle& ts = text_styles_[static_cast<size_t>(n.text_style)];
    const float space = room - n.inset_w + 0.5f;  // the painters' slack
    const size_t k = first_fitting_form(*n.element, text_, ts, space);
    FrameNode& decided = node(i);
    decided.text_form_decided = true;
    // The stored index is the fitting form, or the last form when none fits, capped at 255 so it
    // fits in a byte.
    decided.text_form = static_cast<uint8_t>(std::min<size_t>(std::min(k, forms - 1), 255));
    if (k >= forms) return room;  // the last form, cut where it must be
    inner = text_.measure(n.element->text_form(k), ts, std::nullopt).width;
  } else if (n.kind == ElementKind::Box && n.first_flow >= 0 && node(n.first_flow).next_flow < 0) {
    const FrameNode& c = node(n.first_flow);
    const float margins = c.margin.left + c.margin.right;
    inner = squeezed_width(n.first_flow, room - n.inset_w - margins) + margins;
  } else {
    return room;
  }
  return std::min(room, clamp_w(i, inner + n.inset_w, std::nullopt));
}

// --- Heights ------------------------------------------------------------------------------

float FlexLayout::content_height(int i, float width) {
  {
    const FrameNode& n = node(i);
    // Two widths are cached per node, and a hit needs exactly the same width.
    for (const auto& m : n.measured) {
      if (m.width == width) return m.height;
    }
  }
  const FrameNode& n = node(i);
  float inner_w = std::max(0.0f, width - n.inset_w);
  float inner = 0;
  if (n.kind == ElementKind::Text) {
    const TextStyle& ts = text_styles_[static_cast<size_t>(n.text_style)];
    // Texts that may be cut or switch form are measured on one line. Other texts wrap at the inner
    // width.
    const bool one_line = ts.ellipsis || !ts.wrap || n.element->text_forms() > 1;
    std::optional<float> wrap = one_line ? std::nullopt : std::optional<float>(inner_w);
    inner = text_.measure(leaf_text(text_, *n.element), ts, wrap).height;
  } else if (!n.leaf) {
    inner = lay_children(i, inner_w, std::nullopt, false);
  }
  FrameNode& again = node(i);
  float h = inner + again.inset_h;
  // When the measuring pass kept its items, the size they were measured for is recorded here, so
  // arrange can tell whether they still apply.
  if (KeptLine& kept = kept_[static_cast<size_t>(i)]; !n.leaf && kept.count > 0) {
    kept.width = width;
    kept.height = h;
  }
  again.measured[again.measured_next] = {width, h};
  // Alternates between the two cache slots, overwriting the older entry.
  again.measured_next ^= 1;
  return h;
}

// ignore_own_height skips both the style's height and the clamping, which gives the content height
// used as a flex base size.
float FlexLayout::measure_height(int i, float width, std::optional<float> base, bool ignore_own_height) {
  const Style& s = style(i);
  if (!ignore_own_height && !s.height.is_auto()) {
    if (auto h = s.height.resolve(base, rem_)) return clamp_h(i, *h, base);
  }
  float h = content_height(i, width);
  return ignore_own_height ? h : clamp_h(i, h, base);
}

// --- Flex lines ---------------------------------------------------------------------------

float FlexLayout::lay_children(int i, float inner_w, std::optional<float> inner_h, bool arrange_mode,
                               bool reuse_kept) {
  if (node(i).first_flow < 0) return 0;
  const Style& s = style(i);
  const bool row = is_row(s.direction);
  const float main_gap = (row ? s.column_gap : s.row_gap).resolve(row ? std::optional<float>(inner_w) : inner_h, rem_).value_or(0);
  const float cross_gap = (row ? s.row_gap : s.column_gap).resolve(row ? inner_h : std::optional<float>(inner_w), rem_).value_or(0);
  const std::optional<float> main_size = row ? std::optional<float>(inner_w) : inner_h;
  const std::optional<float> cross_size = row ? inner_h : std::optional<float>(inner_w);
  const std::optional<float> base_w = inner_w;
  const std::optional<float> base_h = inner_h;

  // Items go on a shared stack: nested calls push above them and pop back before returning.
  const size_t ib = items_.size();
  // Placing a single-line container at the size that measuring gave it resolves its items as
  // measuring did, unless a percentage reads the container's height (measuring has none).
  const bool reuse = arrange_mode && reuse_kept && inner_h;
  // Measured items may be reused only when the container does not wrap and no gap or child height
  // depends on a percentage. The loop clears the flag at the first child that breaks this.
  bool height_free =
      !s.wrap && s.row_gap.unit != Length::Unit::Percent && s.column_gap.unit != Length::Unit::Percent;
  // When reusing, the loop starts at -1 and builds no items.
  for (int c = reuse ? -1 : node(i).first_flow; c >= 0; c = node(c).next_flow) {
    const Style& cs = style(c);
    const FrameNode& cn = node(c);
    // Worked out in locals and stored field by field at the end: building the item on the
    // stack and copying it whole stalls on the stores just made.
    const float m_main_start = row ? cn.margin.left : cn.margin.top;
    const float m_main_end = row ? cn.margin.right : cn.margin.bottom;
    const float m_cross_start = row ? cn.margin.top : cn.margin.left;
    const float m_cross_end = row ? cn.margin.bottom : cn.margin.right;
    const Align align = cs.align_self.value_or(s.align_items);
    const Length& cross_len = row ? cs.height : cs.width;
    const bool stretch = align == Align::Stretch && cross_len.is_auto();

    float cross = 0;
    if (!row) {
      // Column: the width comes first (the height depends on it).
      float avail = std::max(0.0f, inner_w - m_cross_start - m_cross_end);
      if (auto w = cs.width.resolve(base_w, rem_)) {
        cross = clamp_w(c, *w, base_w);
      } else if (stretch) {
        cross = clamp_w(c, avail, base_w);
      } else {
        // Fit content: the available width, kept between the child's min-content and max-content
        // widths.
        cross = clamp_w(c, std::min(max_content_width(c), std::max(min_content_width(c), avail)), base_w);
        if (holds_fitting_text(c)) cross = squeezed_width(c, cross);
      }
    }

    // Flex base size.
    std::optional<float> basis = cs.basis.is_auto() ? std::nullopt : cs.basis.resolve(main_size, rem_);
    std::optional<float> own_main = row ? cs.width.resolve(base_w, rem_) : cs.height.resolve(base_h, rem_);
    std::optional<float> content_main;  // measured once, shared by the base and the minimum
    auto content = [&]() {
      if (!content_main) content_main = row ? max_content_width(c) : measure_height(c, cross, base_h, true);
      return *content_main;
    };
    // The base size uses the basis first, then the child's own main size, then its content size.
    float base;
    if (basis) {
      base = *basis;
    } else if (own_main) {
      base = *own_main;
    } else {
      base = content();
    }

    // Minimum and maximum main sizes.
    const Length& min_len = row ? cs.min_width : cs.min_height;
    const Length& max_len = row ? cs.max_width : cs.max_height;
    const float inset = row ? node(c).inset_w : node(c).inset_h;
    // An automatic minimum is 0 for a clipping child. Otherwise it is the content minimum, capped
    // at the child's own main size. In every case it is at least the inset.
    float min_main;
    if (auto mn = min_len.resolve(row ? base_w : base_h, rem_)) {
      min_main = *mn;
    } else if (cs.clips()) {
      min_main = 0;
    } else {
      float content_min = row ? content_min_width(c) : content();
      min_main = own_main ? std::min(*own_main, content_min) : content_min;
    }
    min_main = std::max(min_main, inset);
    float max_main = std::numeric_limits<float>::infinity();
    // The maximum is raised to at least the minimum, so the clamp below always gets a valid range.
    if (auto mx = max_len.resolve(row ? base_w : base_h, rem_)) max_main = std::max(*mx, min_main);
    const float hypo = std::clamp(base, min_main, max_main);
    height_free = height_free && cs.height.unit != Length::Unit::Percent &&
                  cs.min_height.unit != Length::Unit::Percent &&
                  cs.max_height.unit != Length::Unit::Percent &&
                  (row || cs.basis.unit != Length::Unit::Percent);

    Item& it = items_.emplace_back();
    it.node = c;
    it.m_main_start = m_main_start;
    it.m_main_end = m_main_end;
    it.m_cross_start = m_cross_start;
    it.m_cross_end = m_cross_end;
    it.base = base;
    it.hypo = hypo;
    it.min_main = min_main;
    it.max_main = max_main;
    it.main = hypo;
    it.cross = cross;
    it.grow = cs.grow;
    it.shrink = cs.shrink;
    it.align = align;
    it.cross_known = !row;
    it.stretch = stretch;
  }
  // Reused items are read where measuring kept them, and only read: arranging the children may
  // measure others, which adds to the kept items (so they are reached by index).
  std::vector<Item>& source = reuse ? kept_items_ : items_;
  const size_t first = reuse ? kept_[static_cast<size_t>(i)].first : ib;
  const size_t count = reuse ? kept_[static_cast<size_t>(i)].count : items_.size() - ib;
  auto I = [&](size_t k) -> Item& { return source[first + k]; };

  // Lines.
  const size_t lb = lines_.size();
  // A new line starts when the next item's outer size plus a gap would pass the main size by more
  // than 0.01. Example: main 100, gap 10 and items 40 each: used goes 40, then 90, and the third
  // item (140) starts a second line.
  if (s.wrap && main_size) {
    Line cur{0, 0, 0};
    float used = 0;
    for (size_t k = 0; k < count; ++k) {
      float add = I(k).outer_hypo() + (cur.count > 0 ? main_gap : 0);
      if (cur.count > 0 && used + add > *main_size + 0.01f) {
        lines_.push_back(cur);
        cur = {k, 0, 0};
        used = 0;
        add = I(k).outer_hypo();
      }
      used += add;
      ++cur.count;
    }
    lines_.push_back(cur);
  } else {
    lines_.push_back({0, count, 0});
  }
  const size_t line_count = lines_.size() - lb;
  auto L = [&](size_t k) -> Line& { return lines_[lb + k]; };

  // Resolve flexible lengths per line.
  if (main_size && !reuse) {
    for (size_t l = 0; l < line_count; ++l) {
      const Line line = L(l);
      // avail is what the items' own sizes may take: the main size less the gaps and the margins.
      float avail = *main_size - main_gap * static_cast<float>(line.count > 0 ? line.count - 1 : 0);
      float sum_hypo = 0;
      for (size_t k = line.first; k < line.first + line.count; ++k) {
        avail -= I(k).m_main_start + I(k).m_main_end;
        sum_hypo += I(k).hypo;
      }
      if (sum_hypo == avail) continue;
      const bool growing = sum_hypo < avail;
      bool any_flexible = false;
      for (size_t k = line.first; k < line.first + line.count; ++k) {
        Item& it = I(k);
        float factor = growing ? it.grow : it.shrink;
        // Items that cannot flex start frozen at hypo. So do items whose min or max already pulled
        // hypo away from base in the direction of the change.
        it.frozen = factor == 0 || (growing && it.base > it.hypo) || (!growing && it.base < it.hypo);
        it.main = it.hypo;
        any_flexible = any_flexible || !it.frozen;
      }
      if (!any_flexible) continue;
      for (int round = 0; round < 64; ++round) {
        float used = 0, factors = 0;
        size_t unfrozen = 0;
        for (size_t k = line.first; k < line.first + line.count; ++k) {
          const Item& it = I(k);
          if (it.frozen) {
            used += it.main;
          } else {
            used += it.base;
            // When shrinking, each factor is weighted by the item's base size, so larger items
            // give up more.
            factors += growing ? it.grow : it.shrink * it.base;
            ++unfrozen;
          }
        }
        if (unfrozen == 0) break;
        float free = avail - used;
        // Factors that sum to less than 1 hand out only that fraction of the free space. Example:
        // one item with grow 0.5 and 100 free grows by 50.
        if (growing && factors > 0 && factors < 1) free *= factors;
        float total_violation = 0;
        for (size_t k = line.first; k < line.first + line.count; ++k) {
          Item& it = I(k);
          if (it.frozen) continue;
          float share = 0;
          if (factors > 0) share = growing ? free * it.grow / factors : free * it.shrink * it.base / factors;
          it.target = it.base + share;
          total_violation += std::clamp(it.target, it.min_main, it.max_main) - it.target;
        }
        for (size_t k = line.first; k < line.first + line.count; ++k) {
          Item& it = I(k);
          if (it.frozen) continue;
          float clamped = std::clamp(it.target, it.min_main, it.max_main);
          // A positive total means minimums won, so items clamped upward freeze. A negative total
          // freezes items clamped downward. Zero ends the rounds, which are capped at 64.
          bool freeze = total_violation == 0 || (total_violation > 0 && clamped > it.target) ||
                        (total_violation < 0 && clamped < it.target);
          it.main = clamped;
          if (freeze) it.frozen = true;
        }
        if (total_violation == 0) break;
      }
    }
  }
  // A text with shorter forms takes the width of the form that fits the room it got; what it
  // leaves goes to the line's free space, so the form stays next to what follows it.
  if (main_size && !reuse && row) {
    // Only items without a grow factor are squeezed, and the chosen form's width is not allowed
    // below the item's minimum.
    for (size_t k = 0; k < count; ++k) {
      Item& it = I(k);
      if (it.grow == 0 && holds_fitting_text(it.node)) {
        it.main = std::max(it.min_main, squeezed_width(it.node, it.main));
      }
    }
  }

  // Cross sizes and line cross sizes.
  const bool single_line_definite = line_count == 1 && cross_size.has_value() && !s.wrap;
  for (size_t l = 0; l < line_count; ++l) {
    const Line line = L(l);
    if (reuse) {
      // Reused items keep their cross sizes, and their single line takes the given inner size.
      L(l).cross = row ? *inner_h : inner_w;
      break;
    }
    float line_cross = 0;
    for (size_t k = line.first; k < line.first + line.count; ++k) {
      if (row) {
        const int c = I(k).node;
        float cross;
        bool known = false;
        if (auto h = style(c).height.resolve(base_h, rem_)) {
          cross = clamp_h(c, *h, base_h);
          known = true;
        } else if (I(k).stretch && single_line_definite) {
          cross = clamp_h(c, std::max(0.0f, *cross_size - I(k).m_cross_start - I(k).m_cross_end), base_h);
          known = true;
        } else {
          // Otherwise the height is measured at the main size just resolved.
          cross = measure_height(c, I(k).main, base_h);
        }
        I(k).cross = cross;
        I(k).cross_known = known;
      }
      line_cross = std::max(line_cross, I(k).outer_cross());
    }
    L(l).cross = single_line_definite ? *cross_size : line_cross;
    // Stretched items fill the line.
    for (size_t k = line.first; k < line.first + line.count; ++k) {
      Item& it = I(k);
      if (it.stretch && !it.cross_known) {
        float target = std::max(0.0f, L(l).cross - it.m_cross_start - it.m_cross_end);
        it.cross = row ? clamp_h(it.node, target, base_h) : clamp_w(it.node, target, base_w);
      }
    }
  }

  float content_cross = 0;
  float content_main = 0;  // the longest line: what a column returns, and what an indefinite main size is
  // A measuring row needs only its cross size. Line main lengths are summed only for columns, and
  // for arranging when the main size is indefinite.
  const bool need_main = !row || (arrange_mode && !main_size);
  for (size_t l = 0; l < line_count; ++l) {
    content_cross += L(l).cross + (l > 0 ? cross_gap : 0);
    if (!need_main) continue;
    float m = main_gap * static_cast<float>(L(l).count > 0 ? L(l).count - 1 : 0);
    for (size_t k = L(l).first; k < L(l).first + L(l).count; ++k) m += I(k).outer_main();
    content_main = std::max(content_main, m);
  }

  if (arrange_mode) {
    const FrameNode& self = node(i);
    const float origin_x = s.border_widths.left + self.padding.left;
    const float origin_y = s.border_widths.top + self.padding.top;
    const float container_main = main_size.value_or(content_main);
    const bool reverse = is_reverse(s.direction);
    float cross_pos = 0;
    for (size_t l = 0; l < line_count; ++l) {
      const Line line = L(l);
      float used = main_gap * static_cast<float>(line.count > 0 ? line.count - 1 : 0);
      for (size_t k = line.first; k < line.first + line.count; ++k) used += I(k).outer_main();
      float remaining = container_main - used;
      float pos = 0, between = main_gap;
      switch (s.justify) {
        case Justify::Start: break;
        case Justify::End: pos = remaining; break;
        case Justify::Center: pos = remaining / 2; break;
        case Justify::SpaceBetween:
          // Example: 60 left over among 4 items adds 20 to each gap.
          if (line.count > 1 && remaining > 0) between += remaining / static_cast<float>(line.count - 1);
          break;
        case Justify::SpaceAround:
          if (remaining > 0) {
            // Example: 60 left over among 3 items gives 20 to each, with half of that before the
            // first item.
            float each = remaining / static_cast<float>(line.count);
            pos = each / 2;
            between += each;
          }
          break;
      }
      for (size_t k = line.first; k < line.first + line.count; ++k) {
        const Item it = I(k);  // a copy: arranging the child reuses the stack above us
        float main_start = pos + it.m_main_start;
        // Reverse directions mirror the position within the container's main size.
        if (reverse) main_start = container_main - main_start - it.main;
        float free_cross = line.cross - it.outer_cross();
        float cross_off = 0;
        switch (it.align) {
          case Align::Start:
          case Align::Stretch: break;
          case Align::Center: cross_off = free_cross / 2; break;
          case Align::End: cross_off = free_cross; break;
        }
        float cross_start = cross_pos + cross_off + it.m_cross_start;
        if (row) {
          node(it.node).position = {origin_x + main_start, origin_y + cross_start};
          arrange(it.node, it.main, it.cross);
        } else {
          node(it.node).position = {origin_x + cross_start, origin_y + main_start};
          arrange(it.node, it.cross, it.main);
        }
        pos += it.outer_main() + between;
      }
      cross_pos += line.cross + cross_gap;
    }
  }
  const float content = row ? content_cross : content_main;
  if (!arrange_mode) {
    // content_height() adds the size this was measured for.
    KeptLine& kept = kept_[static_cast<size_t>(i)];
    // The kept entry is reset on every measuring pass. It is filled only when nothing laid out
    // here depends on the container's height.
    kept = {};
    if (height_free) {
      kept.first = static_cast<uint32_t>(kept_items_.size());
      kept.count = static_cast<uint32_t>(count);
      kept_items_.insert(kept_items_.end(), items_.begin() + static_cast<std::ptrdiff_t>(ib), items_.end());
    }
  }
  // Shrinking back to the entry sizes returns both stacks to the caller as they were.
  items_.resize(ib);
  lines_.resize(lb);
  return content;
}

// --- Arranging ----------------------------------------------------------------------------

void FlexLayout::arrange(int i, float w, float h) {
  // A kept subtree given the size it had: its arrangement is the one kept (the root's position
  // is its parent's to give).
  if (node(i).kept_arrangement && node(i).size == Size{w, h}) return;
  node(i).size = {w, h};
  if (!node(i).leaf && node(i).first_flow >= 0) {
    float inner_w = std::max(0.0f, w - node(i).inset_w);
    float inner_h = std::max(0.0f, h - node(i).inset_h);
    const KeptLine& kept = kept_[static_cast<size_t>(i)];
    // Kept items are reused only when this size matches the one they were measured for.
    lay_children(i, inner_w, inner_h, true, kept.count > 0 && kept.width == w && kept.height == h);
  }
  place_absolutes(i);
  // Content extent, for scrolling.
  const Style& s = style(i);
  if (s.clips()) {
    // From the padding box's left edge, or leftward from its right edge for an area that
    // scrolls from the end.
    float left = 0, right = 0, bottom = 0;
    auto extend = [&](int c) {
      const FrameNode& cn = node(c);
      // left goes negative for children that reach past the padding box's start. right and bottom
      // take the farthest outer edges.
      left = std::min(left, cn.position.x - s.border_widths.left - cn.margin.left - node(i).padding.left);
      right = std::max(right, cn.position.x - s.border_widths.left + cn.size.width + cn.margin.right);
      bottom = std::max(bottom, cn.position.y - s.border_widths.top + cn.size.height + cn.margin.bottom);
    };
    for (int c = node(i).first_flow; c >= 0; c = node(c).next_flow) extend(c);
    for (int c = node(i).first_abs; c >= 0; c = node(c).next_abs) extend(c);
    const float padding_box_w = std::max(0.0f, w - s.border_widths.left - s.border_widths.right);
    const float width =
        scrolls_from_end(s.direction, s.overflow_x) ? padding_box_w - left : right + node(i).padding.right;
    node(i).content_size = {width, bottom + node(i).padding.bottom};
  }
}

Point FlexLayout::static_position(int a, int cb, Size size) {
  // Where the parent's alignment would put the element as its only flex item, in the parent's
  // border box; an automatic or stretched cross alignment starts the line.
  const int p = node(a).parent;
  const FrameNode& pn = node(p);
  const Style& ps = *pn.style;
  const Edges<float>& m = node(a).margin;
  const bool row = is_row(ps.direction);
  const float content_w = std::max(0.0f, pn.size.width - pn.inset_w);
  const float content_h = std::max(0.0f, pn.size.height - pn.inset_h);
  // On each axis, the free space is the parent's content size less the element's margin box.
  const float free_main =
      row ? content_w - size.width - m.left - m.right : content_h - size.height - m.top - m.bottom;
  const float free_cross =
      row ? content_h - size.height - m.top - m.bottom : content_w - size.width - m.left - m.right;
  float main = 0;
  // With a single item, SpaceBetween places it as Start would, and SpaceAround places it as Center
  // would.
  switch (ps.justify) {
    case Justify::Start:
    case Justify::SpaceBetween:
      break;
    case Justify::End:
      main = free_main;
      break;
    case Justify::Center:
    case Justify::SpaceAround:
      main = free_main / 2;
      break;
  }
  if (is_reverse(ps.direction)) main = free_main - main;
  float cross = 0;
  switch (node(a).style->align_self.value_or(ps.align_items)) {
    case Align::Start:
    case Align::Stretch:
      break;
    case Align::Center:
      cross = free_cross / 2;
      break;
    case Align::End:
      cross = free_cross;
      break;
  }
  Point at{ps.border_widths.left + pn.padding.left + m.left + (row ? main : cross),
           ps.border_widths.top + pn.padding.top + m.top + (row ? cross : main)};
  // From the parent's border box to the containing block's: the boxes between are in flow.
  for (int up = p; up != cb && up >= 0; up = node(up).parent) {
    at.x += node(up).position.x;
    at.y += node(up).position.y;
  }
  return at;
}

void FlexLayout::place_absolutes(int i) {
  if (node(i).first_abs < 0) return;
  const Style& cbs = style(i);
  // Insets and sizes resolve against the containing block's padding box.
  const float pb_w = std::max(0.0f, node(i).size.width - cbs.border_widths.left - cbs.border_widths.right);
  const float pb_h = std::max(0.0f, node(i).size.height - cbs.border_widths.top - cbs.border_widths.bottom);
  for (int a = node(i).first_abs; a >= 0; a = node(a).next_abs) {
    const Style& s = style(a);
    const Edges<float> m = node(a).margin;
    const Edges<Length>& inset = node(a).style->inset;
    auto left = inset.left.resolve(pb_w, rem_);
    auto right = inset.right.resolve(pb_w, rem_);
    auto top = inset.top.resolve(pb_h, rem_);
    auto bottom = inset.bottom.resolve(pb_h, rem_);
    float w;
    // Width is the style's own value if set. Otherwise it is what both horizontal insets leave, or
    // else fit content within the space the insets allow.
    if (auto ew = s.width.resolve(pb_w, rem_)) {
      w = *ew;
    } else if (left && right) {
      w = pb_w - *left - *right - m.left - m.right;
    } else {
      float avail = pb_w - left.value_or(0) - right.value_or(0) - m.left - m.right;
      w = std::min(max_content_width(a), std::max(min_content_width(a), avail));
    }
    w = clamp_w(a, w, pb_w);
    float h;
    if (auto eh = s.height.resolve(pb_h, rem_)) {
      h = clamp_h(a, *eh, pb_h);
    } else if (top && bottom) {
      h = clamp_h(a, pb_h - *top - *bottom - m.top - m.bottom, pb_h);
    } else {
      h = measure_height(a, w, pb_h);
    }
    float x = 0, y = 0;
    // A left inset wins over a right one. A right inset alone places the element's far edge.
    if (left || right) {
      x = cbs.border_widths.left + (left ? *left + m.left : pb_w - *right - m.right - w);
    }
    if (top || bottom) {
      y = cbs.border_widths.top + (top ? *top + m.top : pb_h - *bottom - m.bottom - h);
    }
    // Without insets on an axis the element keeps its static position on it.
    if (!(left || right) || !(top || bottom)) {
      const Point at = static_position(a, i, {w, h});
      if (!(left || right)) x = at.x;
      if (!(top || bottom)) y = at.y;
    }
    node(a).position = {x, y};
    arrange(a, w, h);
  }
}

void FlexLayout::run(Size viewport) {
  // Kept items are cleared at the start of each run, so nothing carries over between runs.
  kept_items_.clear();
  kept_.assign(nodes_.size(), KeptLine{});
  if (nodes_.empty()) return;
  const Style& s = style(0);
  // The root width comes from its style or the viewport. The height comes from its style or is
  // measured at that width.
  float w = clamp_w(0, s.width.resolve(viewport.width, rem_).value_or(viewport.width), viewport.width);
  float h;
  if (auto eh = s.height.resolve(viewport.height, rem_)) {
    h = clamp_h(0, *eh, viewport.height);
  } else {
    h = measure_height(0, w, viewport.height);
  }
  node(0).position = {0, 0};
  arrange(0, w, h);
}

}  // namespace velto::ui::detail
