/*
 * Paints boxes, gradients, borders, shadows, clipped textures and polylines into a GtkSnapshot,
 * converting framework colours and bounds to GDK and graphene types on the way. The box painters
 * fit corner radii through rounded_rect. When a radius is set, they wrap their content in a
 * rounded clip that they pop themselves. Paths go through check_path first, which rejects
 * malformed input and computes the area a cairo node must cover; draw_path then issues the cairo
 * calls. KeptPaths reuses each path's cairo node across frames, keyed by its commands and paint,
 * and end_frame drops any entry that a frame neither painted nor kept.
 */
#include "ui/framework/gtk/snapshot_paint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::ui::gtk {

namespace {
// Used both as the cairo miter limit in draw_path and for the ink margin in check_path; changing
// one without the other would let miters be cut off at the node's edge.
constexpr double kPathMiterLimit = 4;
}  // namespace

GdkRGBA to_gdk(const Hsla& c) {
  Rgba r = c.to_rgba();
  return GdkRGBA{r.r, r.g, r.b, r.a};
}

graphene_rect_t to_graphene(const Bounds& b) { return GRAPHENE_RECT_INIT(b.x, b.y, b.width, b.height); }

GskRoundedRect rounded_rect(const Bounds& box, const Corners<float>& radii) {
  // fit_radii sizes the radii to the box first; each corner then gets a circular radius, the same
  // on both axes.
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
  // Without any radius a plain rectangular clip is pushed; either way the caller pops it.
  if (has_radius(radii)) {
    GskRoundedRect rr = rounded_rect(box, radii);
    gtk_snapshot_push_rounded_clip(s, &rr);
  } else {
    graphene_rect_t rect = to_graphene(box);
    gtk_snapshot_push_clip(s, &rect);
  }
}

void fill_box(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, const Hsla& color) {
  // Nothing is appended for an empty box or a fully transparent colour, so there is no clip to pop
  // either.
  if (box.empty() || color.transparent()) return;
  GdkRGBA c = to_gdk(color);
  graphene_rect_t rect = to_graphene(box);
  // The colour fills the whole rectangle and the rounded clip trims the corners; the clip is
  // popped at once.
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
  // Angle 0 gives the direction (0, -1), which is up; 90 gives (1, 0), which is right, since
  // screen y grows downward.
  double dx = std::sin(a), dy = -std::cos(a);
  // Half the gradient line's length. A 100 x 50 box at 90 degrees gives half = 50, so the line
  // spans the box edge to edge. At 45 degrees it gives (70.7 + 35.4) / 2, about 53.0.
  double half = (std::abs(box.width * dx) + std::abs(box.height * dy)) / 2;
  Point c = box.center();
  graphene_point_t start = GRAPHENE_POINT_INIT(static_cast<float>(c.x - dx * half), static_cast<float>(c.y - dy * half));
  graphene_point_t end = GRAPHENE_POINT_INIT(static_cast<float>(c.x + dx * half), static_cast<float>(c.y + dy * half));
  float p0 = std::clamp(from.position, 0.0f, 1.0f);
  // The second stop is clamped to at least the first so the stops stay in order: positions 0.8 and
  // 0.3 become 0.8 and 0.8.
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
  // Negative, NaN or infinite widths count as zero; when all four sides are zero, nothing is
  // appended.
  auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  float w[4] = {clean(widths.top), clean(widths.right), clean(widths.bottom), clean(widths.left)};
  if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0) return;
  // All four sides share one colour, and the widths are in top, right, bottom, left order, as GSK
  // border nodes take them.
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
    // Transparent shadows are skipped and blur is clamped to be non-negative; the offset and
    // spread pass through as given.
    gtk_snapshot_append_outset_shadow(s, &rr, &c, it->offset.x, it->offset.y, it->spread, std::max(it->blur, 0.0f));
  }
}

namespace {

enum class PathCheck : uint8_t { Broken, Invisible, Drawn };

// Checks a path as paint_path does and, for one that draws, sets where its ink can fall.
PathCheck check_path(std::span<const PathCommand> path, const PathPaint& paint, graphene_rect_t& area) {
  // A path must either fill or stroke with a finite positive width; a stroke of width 0 or NaN is
  // rejected before any command is looked at.
  if (!paint.fill && !(std::isfinite(paint.stroke_width) && paint.stroke_width > 0)) return PathCheck::Broken;
  float min_x = std::numeric_limits<float>::max(), min_y = min_x;
  float max_x = std::numeric_limits<float>::lowest(), max_y = max_x;
  bool open = false;
  int segments = 0;
  for (const PathCommand& c : path) {
    // A Close with no open subpath is malformed; a valid Close adds no point, so it is left out of
    // the bounds.
    if (c.kind == PathCommand::Close) {
      if (!open) return PathCheck::Broken;
      continue;
    }
    if (!std::isfinite(c.point.x) || !std::isfinite(c.point.y)) return PathCheck::Broken;
    if (c.kind == PathCommand::MoveTo) {
      open = true;
    } else {
      // A LineTo before any MoveTo is malformed; each LineTo after one counts as a segment.
      if (!open) return PathCheck::Broken;
      ++segments;
    }
    min_x = std::min(min_x, c.point.x);
    min_y = std::min(min_y, c.point.y);
    max_x = std::max(max_x, c.point.x);
    max_y = std::max(max_y, c.point.y);
  }
  // An empty path, or one of MoveTos only, draws nothing and is reported as broken.
  if (segments == 0) return PathCheck::Broken;
  // Transparency is tested after validity, so a malformed transparent path still fails while a
  // valid one succeeds without drawing.
  if (paint.color.transparent()) return PathCheck::Invisible;
  // A miter can reach out half the width times the limit; one more pixel for antialiasing.
  float margin = (paint.fill ? 0.0f : paint.stroke_width * static_cast<float>(kPathMiterLimit) / 2) + 1;
  // The bounds are widened by the margin and snapped outward to whole pixels. Points (10, 10) to
  // (20, 30) stroked 2 wide give margin 5 and an area of x 5, y 5, width 21, height 31; a fill
  // gets margin 1.
  area = GRAPHENE_RECT_INIT(std::floor(min_x - margin), std::floor(min_y - margin),
                            std::ceil(max_x - min_x + 2 * margin) + 1,
                            std::ceil(max_y - min_y + 2 * margin) + 1);
  return PathCheck::Drawn;
}

void draw_path(cairo_t* cr, std::span<const PathCommand> path, const PathPaint& paint) {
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
    // Non-zero winding: overlapping subpaths that run the same way stay filled instead of
    // cancelling out.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, paint.stroke_width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, kPathMiterLimit);
    cairo_stroke(cr);
  }
}

}  // namespace

bool paint_path(GtkSnapshot* s, std::span<const PathCommand> path, const PathPaint& paint) {
  graphene_rect_t area;
  switch (check_path(path, paint, area)) {
    case PathCheck::Broken: return false;
    case PathCheck::Invisible: return true;
    case PathCheck::Drawn: break;
  }
  // The cairo context draws into a node that covers only this area, so ink outside it is cut off;
  // this is why check_path adds its margin.
  cairo_t* cr = gtk_snapshot_append_cairo(s, &area);
  draw_path(cr, path, paint);
  cairo_destroy(cr);
  return true;
}

KeptPaths::~KeptPaths() {
  // Each kept entry holds one reference to its node, which is released here.
  for (auto& [key, entry] : nodes_) gsk_render_node_unref(entry.node);
}

bool KeptPaths::Key::operator==(const Key& o) const {
  // Coordinates and widths compare with exact float equality, so a path moved by a fraction of a
  // pixel is a different key.
  if (path.size() != o.path.size() || paint.fill != o.paint.fill ||
      paint.stroke_width != o.paint.stroke_width || !(paint.color == o.paint.color))
    return false;
  for (size_t i = 0; i < path.size(); ++i) {
    const PathCommand& a = path[i];
    const PathCommand& b = o.path[i];
    if (a.kind != b.kind || a.point.x != b.point.x || a.point.y != b.point.y) return false;
  }
  return true;
}

size_t KeptPaths::KeyHash::operator()(const Key& k) const {
  // Mixes in the fields that operator== compares: the fill flag, stroke width, the colour's four
  // components, and each command's kind and point.
  size_t h = std::hash<float>{}(k.paint.stroke_width) ^ (k.paint.fill ? 0x9e3779b97f4a7c15ULL : 0);
  auto mix = [&](size_t v) { h = (h ^ v) * 1099511628211ULL; };
  for (float v : {k.paint.color.h, k.paint.color.s, k.paint.color.l, k.paint.color.a})
    mix(std::hash<float>{}(v));
  for (const PathCommand& c : k.path) {
    mix(static_cast<size_t>(c.kind));
    mix(std::hash<float>{}(c.point.x));
    mix(std::hash<float>{}(c.point.y));
  }
  return h;
}

bool KeptPaths::paint(GtkSnapshot* s, std::span<const PathCommand> path, const PathPaint& paint) {
  graphene_rect_t area;
  switch (check_path(path, paint, area)) {
    case PathCheck::Broken: return false;
    case PathCheck::Invisible: return true;
    case PathCheck::Drawn: break;
  }
  // A fill has no width: it is left out of what the path is known by.
  Key key{{path.begin(), path.end()}, {paint.fill, paint.fill ? 0.0f : paint.stroke_width, paint.color}};
  // try_emplace inserts an empty entry only when the key is new; found then points at either the
  // new entry or the existing one.
  auto [found, fresh] = nodes_.try_emplace(std::move(key));
  Entry& entry = found->second;
  if (fresh) {
    entry.node = gsk_cairo_node_new(&area);
    cairo_t* cr = gsk_cairo_node_get_draw_context(entry.node);
    draw_path(cr, path, paint);
    cairo_destroy(cr);
    // by_node_ stores a pointer into nodes_. Unordered_map elements keep their address across
    // rehashing, and end_frame removes the pointer before its entry is erased.
    by_node_.emplace(entry.node, &entry);
    ++drawn_;
  }
  // Marked as used in this frame whether it is fresh or reused, so end_frame keeps it.
  entry.used = frame_;
  gtk_snapshot_append_node(s, entry.node);
  // Recording the node lets a caller pass it to keep() in a later frame and hold the entry without
  // painting the path again.
  if (record_ != nullptr) record_->push_back(entry.node);
  return true;
}

void KeptPaths::keep(std::span<const GskRenderNode* const> nodes) {
  for (const GskRenderNode* node : nodes) {
    auto it = by_node_.find(node);
    // Nodes not found, such as ones already dropped, are ignored.
    if (it != by_node_.end()) it->second->used = frame_;
  }
}

void KeptPaths::end_frame() {
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    // Entries neither painted nor kept since the last end_frame have a used value below frame_;
    // they are dropped, and the counter then advances for the next frame.
    if (it->second.used < frame_) {
      by_node_.erase(it->second.node);
      gsk_render_node_unref(it->second.node);
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  ++frame_;
}

void paint_texture(GtkSnapshot* s, GdkTexture* texture, const Bounds& box, const Corners<float>& radii) {
  if (texture == nullptr || box.empty()) return;
  // Cover the box keeping the picture's proportions; the overflow is clipped.
  float tw = static_cast<float>(gdk_texture_get_width(texture));
  float th = static_cast<float>(gdk_texture_get_height(texture));
  if (tw <= 0 || th <= 0) return;
  // Cover scaling uses the larger ratio so the box is filled in both directions. A 200 x 100
  // texture in a 100 x 100 box keeps scale 1 and is drawn 200 x 100 from box.x - 50, with the
  // sides clipped off.
  float scale = std::max(box.width / tw, box.height / th);
  Bounds drawn{box.x + (box.width - tw * scale) / 2, box.y + (box.height - th * scale) / 2, tw * scale, th * scale};
  push_clip(s, box, radii);
  graphene_rect_t rect = to_graphene(drawn);
  gtk_snapshot_append_texture(s, texture, &rect);
  gtk_snapshot_pop(s);
}

}  // namespace velto::ui::gtk
