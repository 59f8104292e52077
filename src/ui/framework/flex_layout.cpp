#include "ui/framework/flex_layout.hpp"

#include <algorithm>

namespace velto::ui::detail {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

bool is_row(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
bool is_reverse(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }

bool is_leaf(const Element& e) { return e.kind() != ElementKind::Box; }

}  // namespace

struct FlexLayout::Item {
  int node = 0;
  float m_main_start = 0, m_main_end = 0, m_cross_start = 0, m_cross_end = 0;
  float base = 0;
  float hypo = 0;
  float min_main = 0;
  float max_main = kInf;
  float main = 0;
  float cross = 0;
  bool cross_known = false;  // the cross size does not depend on the line
  bool stretch = false;
  Align align = Align::Stretch;
  bool frozen = false;
  float target = 0;

  float outer_hypo() const { return hypo + m_main_start + m_main_end; }
  float outer_main() const { return main + m_main_start + m_main_end; }
  float outer_cross() const { return cross + m_cross_start + m_cross_end; }
};

struct FlexLayout::Line {
  size_t first = 0;
  size_t count = 0;
  float cross = 0;
};

Edges<float> FlexLayout::padding(int i) const {
  const auto& p = style(i).padding;
  return {len(p.top, std::nullopt), len(p.right, std::nullopt), len(p.bottom, std::nullopt), len(p.left, std::nullopt)};
}

Edges<float> FlexLayout::margin(int i) const {
  const auto& m = style(i).margin;
  return {len(m.top, std::nullopt), len(m.right, std::nullopt), len(m.bottom, std::nullopt), len(m.left, std::nullopt)};
}

float FlexLayout::inset_w(int i) const {
  const Style& s = style(i);
  return len(s.padding.left, std::nullopt) + len(s.padding.right, std::nullopt) + s.border_widths.left + s.border_widths.right;
}

float FlexLayout::inset_h(int i) const {
  const Style& s = style(i);
  return len(s.padding.top, std::nullopt) + len(s.padding.bottom, std::nullopt) + s.border_widths.top + s.border_widths.bottom;
}

float FlexLayout::clamp_w(int i, float w, std::optional<float> base) const {
  const Style& s = style(i);
  if (auto mx = s.max_width.resolve(base, rem_)) w = std::min(w, *mx);
  if (auto mn = s.min_width.resolve(base, rem_)) w = std::max(w, *mn);
  return std::max(w, inset_w(i));
}

float FlexLayout::clamp_h(int i, float h, std::optional<float> base) const {
  const Style& s = style(i);
  if (auto mx = s.max_height.resolve(base, rem_)) h = std::min(h, *mx);
  if (auto mn = s.min_height.resolve(base, rem_)) h = std::max(h, *mn);
  return std::max(h, inset_h(i));
}

// --- Intrinsic widths ---------------------------------------------------------------------

float FlexLayout::content_max_width(int i) {
  const Element& e = *node(i).element;
  float inner = 0;
  if (e.kind() == ElementKind::Text) {
    inner = text_.measure(e.text_content(), text_styles_[static_cast<size_t>(node(i).text_style)], std::nullopt).width;
  } else if (!is_leaf(e)) {
    const Style& s = style(i);
    bool row = is_row(s.direction);
    float gap = len(row ? s.column_gap : s.row_gap, std::nullopt);
    size_t n = 0;
    for (int c : node(i).flow_children) {
      Edges<float> m = margin(c);
      float w = max_content_width(c) + m.left + m.right;
      inner = row ? inner + w : std::max(inner, w);
      ++n;
    }
    if (row && n > 1) inner += gap * static_cast<float>(n - 1);
  }
  return inner + inset_w(i);
}

float FlexLayout::content_min_width(int i) {
  const Element& e = *node(i).element;
  float inner = 0;
  if (e.kind() == ElementKind::Text) {
    const TextStyle& ts = text_styles_[static_cast<size_t>(node(i).text_style)];
    if (ts.ellipsis) {
      inner = 0;
    } else if (ts.wrap) {
      inner = text_.min_content_width(e.text_content(), ts);
    } else {
      inner = text_.measure(e.text_content(), ts, std::nullopt).width;
    }
  } else if (!is_leaf(e)) {
    const Style& s = style(i);
    bool row = is_row(s.direction) && !s.wrap;
    float gap = len(is_row(s.direction) ? s.column_gap : s.row_gap, std::nullopt);
    size_t n = 0;
    for (int c : node(i).flow_children) {
      Edges<float> m = margin(c);
      const Style& cs = style(c);
      // A clipping child contributes only its own minimum width.
      float w = cs.clips() && cs.width.is_auto() ? len(cs.min_width, std::nullopt) + 0 : min_content_width(c);
      w += m.left + m.right;
      inner = row ? inner + w : std::max(inner, w);
      ++n;
    }
    if (row && n > 1) inner += gap * static_cast<float>(n - 1);
  }
  return inner + inset_w(i);
}

float FlexLayout::max_content_width(int i) {
  FrameNode& n = node(i);
  if (!std::isnan(n.max_content)) return n.max_content;
  const Style& s = style(i);
  auto fixed = s.width.unit == Length::Unit::Percent ? std::nullopt : s.width.resolve(std::nullopt, rem_);
  float w = fixed ? *fixed : content_max_width(i);
  n.max_content = clamp_w(i, w, std::nullopt);
  return n.max_content;
}

float FlexLayout::min_content_width(int i) {
  FrameNode& n = node(i);
  if (!std::isnan(n.min_content)) return n.min_content;
  const Style& s = style(i);
  auto fixed = s.width.unit == Length::Unit::Percent ? std::nullopt : s.width.resolve(std::nullopt, rem_);
  float w = fixed ? *fixed : content_min_width(i);
  n.min_content = clamp_w(i, w, std::nullopt);
  return n.min_content;
}

// --- Heights ------------------------------------------------------------------------------

float FlexLayout::content_height(int i, float width) {
  FrameNode& n = node(i);
  for (const auto& m : n.measured) {
    if (m.width == width) return m.height;
  }
  const Element& e = *n.element;
  float inner_w = std::max(0.0f, width - inset_w(i));
  float inner = 0;
  if (e.kind() == ElementKind::Text) {
    const TextStyle& ts = text_styles_[static_cast<size_t>(n.text_style)];
    std::optional<float> wrap = (ts.wrap && !ts.ellipsis) ? std::optional<float>(inner_w) : std::nullopt;
    inner = text_.measure(e.text_content(), ts, wrap).height;
  } else if (!is_leaf(e)) {
    inner = lay_children(i, inner_w, std::nullopt, false);
  }
  float h = inner + inset_h(i);
  FrameNode& again = node(i);
  again.measured[again.measured_next] = {width, h};
  again.measured_next ^= 1;
  return h;
}

float FlexLayout::measure_height(int i, float width, std::optional<float> base, bool ignore_own_height) {
  const Style& s = style(i);
  if (!ignore_own_height) {
    if (auto h = s.height.resolve(base, rem_)) return clamp_h(i, *h, base);
  }
  float h = content_height(i, width);
  return ignore_own_height ? h : clamp_h(i, h, base);
}

// --- Flex lines ---------------------------------------------------------------------------

float FlexLayout::lay_children(int i, float inner_w, std::optional<float> inner_h, bool arrange_mode) {
  const Style& s = style(i);
  const auto& kids = node(i).flow_children;
  if (kids.empty()) return 0;
  const bool row = is_row(s.direction);
  const float main_gap = len(row ? s.column_gap : s.row_gap, row ? std::optional<float>(inner_w) : inner_h);
  const float cross_gap = len(row ? s.row_gap : s.column_gap, row ? inner_h : std::optional<float>(inner_w));
  const std::optional<float> main_size = row ? std::optional<float>(inner_w) : inner_h;
  const std::optional<float> cross_size = row ? inner_h : std::optional<float>(inner_w);
  const std::optional<float> base_w = inner_w;
  const std::optional<float> base_h = inner_h;

  std::vector<Item> items;
  items.reserve(kids.size());
  for (int c : kids) {
    const Style& cs = style(c);
    Item it;
    it.node = c;
    Edges<float> m = margin(c);
    it.m_main_start = row ? m.left : m.top;
    it.m_main_end = row ? m.right : m.bottom;
    it.m_cross_start = row ? m.top : m.left;
    it.m_cross_end = row ? m.bottom : m.right;
    it.align = cs.align_self.value_or(s.align_items);
    const Length& cross_len = row ? cs.height : cs.width;
    it.stretch = it.align == Align::Stretch && cross_len.is_auto();

    if (!row) {
      // Column: the width comes first (height depends on it).
      float avail = std::max(0.0f, inner_w - it.m_cross_start - it.m_cross_end);
      if (auto w = cs.width.resolve(base_w, rem_)) {
        it.cross = clamp_w(c, *w, base_w);
      } else if (it.stretch) {
        it.cross = clamp_w(c, avail, base_w);
      } else {
        it.cross = clamp_w(c, std::min(max_content_width(c), std::max(min_content_width(c), avail)), base_w);
      }
      it.cross_known = true;
    }

    // Flex base size.
    std::optional<float> basis = cs.basis.resolve(main_size, rem_);
    std::optional<float> own_main = row ? cs.width.resolve(base_w, rem_) : cs.height.resolve(base_h, rem_);
    if (basis) {
      it.base = *basis;
    } else if (own_main) {
      it.base = *own_main;
    } else {
      it.base = row ? max_content_width(c) : measure_height(c, it.cross, base_h, true);
    }

    // Minimum and maximum main sizes.
    const Length& min_len = row ? cs.min_width : cs.min_height;
    const Length& max_len = row ? cs.max_width : cs.max_height;
    if (auto mn = min_len.resolve(row ? base_w : base_h, rem_)) {
      it.min_main = *mn;
    } else if (cs.clips()) {
      it.min_main = 0;
    } else {
      float content_min = row ? content_min_width(c) : measure_height(c, it.cross, base_h, true);
      it.min_main = own_main ? std::min(*own_main, content_min) : content_min;
    }
    it.min_main = std::max(it.min_main, row ? inset_w(c) : inset_h(c));
    if (auto mx = max_len.resolve(row ? base_w : base_h, rem_)) it.max_main = std::max(*mx, it.min_main);
    it.hypo = std::clamp(it.base, it.min_main, it.max_main);
    it.main = it.hypo;
    items.push_back(it);
  }

  // Lines.
  std::vector<Line> lines;
  if (s.wrap && main_size) {
    Line cur{0, 0, 0};
    float used = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      float add = items[k].outer_hypo() + (cur.count > 0 ? main_gap : 0);
      if (cur.count > 0 && used + add > *main_size + 0.01f) {
        lines.push_back(cur);
        cur = {k, 0, 0};
        used = 0;
        add = items[k].outer_hypo();
      }
      used += add;
      ++cur.count;
    }
    lines.push_back(cur);
  } else {
    lines.push_back({0, items.size(), 0});
  }

  // Resolve flexible lengths per line.
  if (main_size) {
    for (const Line& line : lines) {
      float gaps = main_gap * static_cast<float>(line.count > 0 ? line.count - 1 : 0);
      float avail = *main_size - gaps;
      float sum_hypo = 0;
      for (size_t k = line.first; k < line.first + line.count; ++k) {
        avail -= items[k].m_main_start + items[k].m_main_end;
        sum_hypo += items[k].hypo;
      }
      const bool growing = sum_hypo < avail;
      for (size_t k = line.first; k < line.first + line.count; ++k) {
        Item& it = items[k];
        float factor = growing ? style(it.node).grow : style(it.node).shrink;
        it.frozen = factor == 0 || (growing && it.base > it.hypo) || (!growing && it.base < it.hypo);
        it.main = it.hypo;
      }
      for (int round = 0; round < 64; ++round) {
        float used = 0, factors = 0;
        size_t unfrozen = 0;
        for (size_t k = line.first; k < line.first + line.count; ++k) {
          const Item& it = items[k];
          if (it.frozen) {
            used += it.main;
          } else {
            used += it.base;
            factors += growing ? style(it.node).grow : style(it.node).shrink * it.base;
            ++unfrozen;
          }
        }
        if (unfrozen == 0) break;
        float free = avail - used;
        if (growing) {
          float sum_grow = factors;
          if (sum_grow < 1 && sum_grow > 0) free = std::min(free, free * sum_grow);
        }
        float total_violation = 0;
        for (size_t k = line.first; k < line.first + line.count; ++k) {
          Item& it = items[k];
          if (it.frozen) continue;
          float share = 0;
          if (factors > 0) {
            share = growing ? free * style(it.node).grow / factors : free * style(it.node).shrink * it.base / factors;
          }
          it.target = it.base + share;
          total_violation += std::clamp(it.target, it.min_main, it.max_main) - it.target;
        }
        for (size_t k = line.first; k < line.first + line.count; ++k) {
          Item& it = items[k];
          if (it.frozen) continue;
          float clamped = std::clamp(it.target, it.min_main, it.max_main);
          bool freeze = total_violation == 0 || (total_violation > 0 && clamped > it.target) ||
                        (total_violation < 0 && clamped < it.target);
          it.main = clamped;
          if (freeze) it.frozen = true;
        }
        if (total_violation == 0) break;
      }
    }
  }

  // Cross sizes and line cross sizes.
  const bool single_line_definite = lines.size() == 1 && cross_size.has_value() && !s.wrap;
  for (Line& line : lines) {
    float line_cross = 0;
    for (size_t k = line.first; k < line.first + line.count; ++k) {
      Item& it = items[k];
      if (row) {
        if (auto h = style(it.node).height.resolve(base_h, rem_)) {
          it.cross = clamp_h(it.node, *h, base_h);
          it.cross_known = true;
        } else if (it.stretch && single_line_definite) {
          it.cross = clamp_h(it.node, std::max(0.0f, *cross_size - it.m_cross_start - it.m_cross_end), base_h);
          it.cross_known = true;
        } else {
          it.cross = measure_height(it.node, it.main, base_h);
        }
      }
      line_cross = std::max(line_cross, it.outer_cross());
    }
    line.cross = single_line_definite ? *cross_size : line_cross;
    // Stretched items fill the line.
    for (size_t k = line.first; k < line.first + line.count; ++k) {
      Item& it = items[k];
      if (it.stretch && !it.cross_known) {
        float target = std::max(0.0f, line.cross - it.m_cross_start - it.m_cross_end);
        it.cross = row ? clamp_h(it.node, target, base_h) : clamp_w(it.node, target, base_w);
      }
    }
  }

  float content_cross = 0;
  for (size_t l = 0; l < lines.size(); ++l) content_cross += lines[l].cross + (l > 0 ? cross_gap : 0);
  float content_main = 0;
  for (const Line& line : lines) {
    float m = main_gap * static_cast<float>(line.count > 0 ? line.count - 1 : 0);
    for (size_t k = line.first; k < line.first + line.count; ++k) m += items[k].outer_main();
    content_main = std::max(content_main, m);
  }

  if (arrange_mode) {
    const Edges<float> pad = padding(i);
    const Edges<float>& border = s.border_widths;
    const float origin_x = border.left + pad.left;
    const float origin_y = border.top + pad.top;
    const float container_main = main_size.value_or(content_main);
    const bool reverse = is_reverse(s.direction);
    float cross_pos = 0;
    for (const Line& line : lines) {
      float used = main_gap * static_cast<float>(line.count > 0 ? line.count - 1 : 0);
      for (size_t k = line.first; k < line.first + line.count; ++k) used += items[k].outer_main();
      float remaining = container_main - used;
      float pos = 0, between = main_gap;
      switch (s.justify) {
        case Justify::Start: break;
        case Justify::End: pos = remaining; break;
        case Justify::Center: pos = remaining / 2; break;
        case Justify::SpaceBetween:
          if (line.count > 1 && remaining > 0) between += remaining / static_cast<float>(line.count - 1);
          break;
        case Justify::SpaceAround:
          if (remaining > 0) {
            float each = remaining / static_cast<float>(line.count);
            pos = each / 2;
            between += each;
          }
          break;
      }
      for (size_t k = line.first; k < line.first + line.count; ++k) {
        Item& it = items[k];
        float main_start = pos + it.m_main_start;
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
        FrameNode& cn = node(it.node);
        if (row) {
          cn.position = {origin_x + main_start, origin_y + cross_start};
          arrange(it.node, it.main, it.cross);
        } else {
          cn.position = {origin_x + cross_start, origin_y + main_start};
          arrange(it.node, it.cross, it.main);
        }
        pos += it.outer_main() + between;
      }
      cross_pos += line.cross + cross_gap;
    }
  }
  return row ? content_cross : content_main;
}

// --- Arranging ----------------------------------------------------------------------------

void FlexLayout::arrange(int i, float w, float h) {
  FrameNode& n = node(i);
  n.size = {w, h};
  const Element& e = *n.element;
  if (!is_leaf(e) && !n.flow_children.empty()) {
    float inner_w = std::max(0.0f, w - inset_w(i));
    float inner_h = std::max(0.0f, h - inset_h(i));
    lay_children(i, inner_w, inner_h, true);
  }
  place_absolutes(i);
  // Content extent, for scrolling.
  const Style& s = style(i);
  if (s.clips()) {
    const Edges<float> pad = padding(i);
    float right = 0, bottom = 0;
    auto extend = [&](int c) {
      const FrameNode& cn = node(c);
      Edges<float> m = margin(c);
      right = std::max(right, cn.position.x - s.border_widths.left + cn.size.width + m.right);
      bottom = std::max(bottom, cn.position.y - s.border_widths.top + cn.size.height + m.bottom);
    };
    for (int c : node(i).flow_children) extend(c);
    for (int c : node(i).absolute_children) extend(c);
    node(i).content_size = {right + pad.right, bottom + pad.bottom};
  }
}

void FlexLayout::place_absolutes(int i) {
  const FrameNode& cb = node(i);
  const Style& cbs = style(i);
  const float pb_w = std::max(0.0f, cb.size.width - cbs.border_widths.left - cbs.border_widths.right);
  const float pb_h = std::max(0.0f, cb.size.height - cbs.border_widths.top - cbs.border_widths.bottom);
  const std::vector<int> absolutes = cb.absolute_children;
  for (int a : absolutes) {
    const Style& s = style(a);
    Edges<float> m = margin(a);
    auto left = s.inset.left.resolve(pb_w, rem_);
    auto right = s.inset.right.resolve(pb_w, rem_);
    auto top = s.inset.top.resolve(pb_h, rem_);
    auto bottom = s.inset.bottom.resolve(pb_h, rem_);
    float w;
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
    float x = left ? *left + m.left : right ? pb_w - *right - m.right - w : m.left;
    float y = top ? *top + m.top : bottom ? pb_h - *bottom - m.bottom - h : m.top;
    node(a).position = {cbs.border_widths.left + x, cbs.border_widths.top + y};
    arrange(a, w, h);
  }
}

void FlexLayout::run(Size viewport) {
  if (nodes_.empty()) return;
  const Style& s = style(0);
  float w = s.width.resolve(viewport.width, rem_).value_or(viewport.width);
  w = clamp_w(0, w, viewport.width);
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
