#include "ui/framework/gtk/element_painter.hpp"

#include <algorithm>
#include <vector>

#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/gtk/snapshot_painter.hpp"

namespace velto::ui::gtk {
namespace {

constexpr float kUnbounded = 1e7f;

float resolve_px(const Length& l, float base) { return l.resolve(base).value_or(0.0f); }

Bounds inset(const Bounds& b, float top, float right, float bottom, float left) {
  return {b.x + left, b.y + top, std::max(b.width - left - right, 0.0f), std::max(b.height - top - bottom, 0.0f)};
}

Bounds padding_box(const LayoutNode& n, const Style& s) {
  const Edges<float>& w = s.border_widths;
  return inset(n.bounds, w.top, w.right, w.bottom, w.left);
}

Bounds content_box(const LayoutNode& n, const Style& s) {
  Bounds p = padding_box(n, s);
  float base = n.bounds.width;
  return inset(p, resolve_px(s.padding.top, base), resolve_px(s.padding.right, base), resolve_px(s.padding.bottom, base),
               resolve_px(s.padding.left, base));
}

// Radii of the padding box: the outer radii less the border widths they meet.
Corners<float> inner_radii(const Bounds& box, const Style& s) {
  Corners<float> r = fit_radii(box, s.corner_radii);
  const Edges<float>& w = s.border_widths;
  return {std::max(r.top_left - std::max(w.top, w.left), 0.0f), std::max(r.top_right - std::max(w.top, w.right), 0.0f),
          std::max(r.bottom_right - std::max(w.bottom, w.right), 0.0f),
          std::max(r.bottom_left - std::max(w.bottom, w.left), 0.0f)};
}

// Overflow clips at the padding box; an axis left visible stays open.
void push_overflow_clip(GtkSnapshot* snapshot, const LayoutNode& n, const Style& s) {
  Bounds p = padding_box(n, s);
  bool clip_x = s.overflow_x != Overflow::Visible;
  bool clip_y = s.overflow_y != Overflow::Visible;
  if (clip_x && clip_y) {
    push_clip(snapshot, p, inner_radii(n.bounds, s));
    return;
  }
  Bounds r = p;
  if (!clip_x) r = {-kUnbounded, p.y, 2 * kUnbounded, p.height};
  if (!clip_y) r = {p.x, -kUnbounded, p.width, 2 * kUnbounded};
  push_clip(snapshot, r, {});
}

void paint_content(GtkSnapshot* snapshot, const LayoutTree& tree, const LayoutNode& n, const Style& s, Window& window,
                   PangoTextSystem& text, ImageCache& images) {
  const Element& e = *n.element;
  switch (e.kind()) {
    case ElementKind::Text: {
      TextStyle ts = tree.text_style(n);
      text.paint_text(snapshot, e.text_content(), ts, content_box(n, s));
      break;
    }
    case ElementKind::Canvas:
      if (e.canvas_paint()) {
        SnapshotPainter painter(snapshot);
        e.canvas_paint()(n.bounds, painter);
      }
      break;
    case ElementKind::Image:
      if (e.image_source()) {
        GdkTexture* t = images.texture(*e.image_source());
        paint_texture(snapshot, t, padding_box(n, s), inner_radii(n.bounds, s));
      }
      break;
    case ElementKind::Custom:
      if (e.custom_element()) {
        SnapshotPainter painter(snapshot);
        e.custom_element()->paint(n.bounds, painter, window);
      }
      break;
    case ElementKind::Box:
    case ElementKind::View:
      break;
  }
}

}  // namespace

Style painted_style(const LayoutNode& node) {
  Style s = node.style();
  if (node.hovered && node.element->hover_style() != nullptr) s.apply(*node.element->hover_style());
  if (node.pressed && node.element->active_style() != nullptr) s.apply(*node.element->active_style());
  return s;
}

void paint_frame(GtkSnapshot* snapshot, Window& window, PangoTextSystem& text, ImageCache& images) {
  // Custom elements had their prepaint step when the frame was drawn.
  const LayoutTree& tree = window.layout();

  struct Open {
    int end;
    int pops;
  };
  std::vector<Open> open;
  const int count = static_cast<int>(tree.nodes.size());
  for (int i = 0; i < count; ++i) {
    while (!open.empty() && open.back().end <= i) {
      for (int k = 0; k < open.back().pops; ++k) gtk_snapshot_pop(snapshot);
      open.pop_back();
    }
    const LayoutNode& n = tree.nodes[static_cast<size_t>(i)];
    if (n.element == nullptr) continue;
    Style s = painted_style(n);
    int pops = 0;
    if (s.opacity <= 0) {
      // Nothing of the subtree shows: skip to its end.
      i = std::max(n.end, i + 1) - 1;
      continue;
    }
    if (s.opacity < 1) {
      gtk_snapshot_push_opacity(snapshot, s.opacity);
      ++pops;
    }
    if (!s.shadows.empty()) {
      std::vector<ShadowSpec> shadows;
      for (const BoxShadow& b : s.shadows) shadows.push_back({b.color, b.offset, b.blur, b.spread});
      paint_shadows(snapshot, n.bounds, s.corner_radii, shadows);
    }
    if (s.background) paint_background(snapshot, n.bounds, s.corner_radii, *s.background);
    stroke_border(snapshot, n.bounds, s.corner_radii, s.border_widths, s.border_color);
    paint_content(snapshot, tree, n, s, window, text, images);
    if (s.clips() && n.end > i + 1) {
      push_overflow_clip(snapshot, n, s);
      ++pops;
    }
    if (pops > 0) {
      if (n.end > i + 1) {
        open.push_back({n.end, pops});
      } else {
        for (int k = 0; k < pops; ++k) gtk_snapshot_pop(snapshot);
      }
    }
  }
  while (!open.empty()) {
    for (int k = 0; k < open.back().pops; ++k) gtk_snapshot_pop(snapshot);
    open.pop_back();
  }
}

const char* cursor_name(Cursor cursor) {
  switch (cursor) {
    case Cursor::Pointer: return "pointer";
    case Cursor::Text: return "text";
    case Cursor::Default: break;
  }
  return "default";
}

}  // namespace velto::ui::gtk
