#include "ui/framework/gtk/snapshot_paint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::ui::gtk {

GdkRGBA to_gdk(const Hsla& c) {
  Rgba r = c.to_rgba();
  return GdkRGBA{r.r, r.g, r.b, r.a};
}

graphene_rect_t to_graphene(const Bounds& b) { return GRAPHENE_RECT_INIT(b.x, b.y, b.width, b.height); }

GskRoundedRect rounded_rect(const Bounds& box, const Corners<float>& radii) {
  Corners<float> r = fit_radii(box, radii);
  GskRoundedRect out;
  graphene_rect_t rect = to_graphene(box);
  graphene_size_t tl = GRAPHENE_SIZE_INIT(r.top_left, r.top_left);
  graphene_size_t tr = GRAPHENE_SIZE_INIT(r.top_right, r.top_right);
  graphene_size_t br = GRAPHENE_SIZE_INIT(r.bottom_right, r.bottom_right);
  graphene_size_t bl = GRAPHENE_SIZE_INIT(r.bottom_left, r.bottom_left);
  gsk_rounded_rect_init(&out, &rect, &tl, &tr, &br, &bl);
  return out;
}

void push_clip(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii) {
  if (has_radius(radii)) {
    GskRoundedRect rr = rounded_rect(box, radii);
    gtk_snapshot_push_rounded_clip(s, &rr);
  } else {
    graphene_rect_t rect = to_graphene(box);
    gtk_snapshot_push_clip(s, &rect);
  }
}

void fill_box(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, const Hsla& color) {
  if (box.empty() || color.transparent()) return;
  GdkRGBA c = to_gdk(color);
  graphene_rect_t rect = to_graphene(box);
  if (has_radius(radii)) {
    GskRoundedRect rr = rounded_rect(box, radii);
    gtk_snapshot_push_rounded_clip(s, &rr);
    gtk_snapshot_append_color(s, &c, &rect);
    gtk_snapshot_pop(s);
  } else {
    gtk_snapshot_append_color(s, &c, &rect);
  }
}

void fill_box_gradient(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, float angle_degrees,
                       GradientStop from, GradientStop to) {
  if (box.empty()) return;
  // The CSS gradient line runs through the centre at the angle, long enough that the corners
  // it points away from and towards get exactly the first and last colour.
  double a = angle_degrees * M_PI / 180.0;
  double dx = std::sin(a), dy = -std::cos(a);
  double half = (std::abs(box.width * dx) + std::abs(box.height * dy)) / 2;
  Point c = box.center();
  graphene_point_t start = GRAPHENE_POINT_INIT(static_cast<float>(c.x - dx * half), static_cast<float>(c.y - dy * half));
  graphene_point_t end = GRAPHENE_POINT_INIT(static_cast<float>(c.x + dx * half), static_cast<float>(c.y + dy * half));
  float p0 = std::clamp(from.position, 0.0f, 1.0f);
  float p1 = std::clamp(to.position, p0, 1.0f);
  GskColorStop stops[2] = {{p0, to_gdk(from.color)}, {p1, to_gdk(to.color)}};
  graphene_rect_t rect = to_graphene(box);
  bool rounded = has_radius(radii);
  if (rounded) {
    GskRoundedRect rr = rounded_rect(box, radii);
    gtk_snapshot_push_rounded_clip(s, &rr);
  }
  gtk_snapshot_append_linear_gradient(s, &rect, &start, &end, stops, 2);
  if (rounded) gtk_snapshot_pop(s);
}

void stroke_border(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, const Edges<float>& widths,
                   const Hsla& color) {
  if (box.empty() || color.transparent()) return;
  auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  float w[4] = {clean(widths.top), clean(widths.right), clean(widths.bottom), clean(widths.left)};
  if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0) return;
  GskRoundedRect rr = rounded_rect(box, radii);
  GdkRGBA c = to_gdk(color);
  GdkRGBA colors[4] = {c, c, c, c};
  gtk_snapshot_append_border(s, &rr, w, colors);
}

void paint_shadows(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, std::span<const ShadowSpec> shadows) {
  if (box.empty()) return;
  GskRoundedRect rr = rounded_rect(box, radii);
  // The first shadow is the uppermost one, so paint from the last.
  for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
    if (it->color.transparent()) continue;
    GdkRGBA c = to_gdk(it->color);
    gtk_snapshot_append_outset_shadow(s, &rr, &c, it->offset.x, it->offset.y, it->spread, std::max(it->blur, 0.0f));
  }
}

bool paint_path(GtkSnapshot* s, std::span<const PathCommand> path, const PathPaint& paint) {
  if (!paint.fill && !(std::isfinite(paint.stroke_width) && paint.stroke_width > 0)) return false;
  float min_x = std::numeric_limits<float>::max(), min_y = min_x;
  float max_x = std::numeric_limits<float>::lowest(), max_y = max_x;
  bool open = false;
  int segments = 0;
  for (const PathCommand& c : path) {
    if (c.kind == PathCommand::Close) {
      if (!open) return false;
      continue;
    }
    if (!std::isfinite(c.point.x) || !std::isfinite(c.point.y)) return false;
    if (c.kind == PathCommand::MoveTo) {
      open = true;
    } else {
      if (!open) return false;
      ++segments;
    }
    min_x = std::min(min_x, c.point.x);
    min_y = std::min(min_y, c.point.y);
    max_x = std::max(max_x, c.point.x);
    max_y = std::max(max_y, c.point.y);
  }
  if (segments == 0) return false;
  if (paint.color.transparent()) return true;
  constexpr double kMiterLimit = 4;
  // A miter can reach out half the width times the limit; one more pixel for antialiasing.
  float margin = (paint.fill ? 0.0f : paint.stroke_width * static_cast<float>(kMiterLimit) / 2) + 1;
  graphene_rect_t area =
      GRAPHENE_RECT_INIT(std::floor(min_x - margin), std::floor(min_y - margin),
                         std::ceil(max_x - min_x + 2 * margin) + 1, std::ceil(max_y - min_y + 2 * margin) + 1);
  cairo_t* cr = gtk_snapshot_append_cairo(s, &area);
  cairo_set_tolerance(cr, 0.1);
  for (const PathCommand& c : path) {
    switch (c.kind) {
      case PathCommand::MoveTo: cairo_move_to(cr, c.point.x, c.point.y); break;
      case PathCommand::LineTo: cairo_line_to(cr, c.point.x, c.point.y); break;
      case PathCommand::Close: cairo_close_path(cr); break;
    }
  }
  GdkRGBA rgba = to_gdk(paint.color);
  gdk_cairo_set_source_rgba(cr, &rgba);
  if (paint.fill) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, paint.stroke_width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, kMiterLimit);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  return true;
}

void paint_texture(GtkSnapshot* s, GdkTexture* texture, const Bounds& box, const Corners<float>& radii) {
  if (texture == nullptr || box.empty()) return;
  // Cover the box keeping the picture's proportions; the overflow is clipped.
  float tw = static_cast<float>(gdk_texture_get_width(texture));
  float th = static_cast<float>(gdk_texture_get_height(texture));
  if (tw <= 0 || th <= 0) return;
  float scale = std::max(box.width / tw, box.height / th);
  Bounds drawn{box.x + (box.width - tw * scale) / 2, box.y + (box.height - th * scale) / 2, tw * scale, th * scale};
  push_clip(s, box, radii);
  graphene_rect_t rect = to_graphene(drawn);
  gtk_snapshot_append_texture(s, texture, &rect);
  gtk_snapshot_pop(s);
}

}  // namespace velto::ui::gtk
