/*
 * Implements the framework Painter over a GtkSnapshot by turning each call into the snapshot_paint
 * primitives. Quads become a background and a border, and paths are converted to PathCommands and
 * drawn either fresh or through a KeptPaths cache. Text lines go to the Pango text system, and
 * clips map onto snapshot push and pop.
 */
#include "ui/framework/gtk/snapshot_painter.hpp"

#include <vector>

#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/gtk/text_system.hpp"

namespace velto::ui::gtk {
namespace {

std::vector<PathCommand> commands_of(const Path& path) {
  std::vector<PathCommand> out;
  out.reserve(path.commands().size());
  for (const Path::Command& c : path.commands()) {
    // Any op other than MoveTo or LineTo is taken as Close.
    PathCommand::Kind kind = c.op == Path::Op::MoveTo   ? PathCommand::MoveTo
                             : c.op == Path::Op::LineTo ? PathCommand::LineTo
                                                        : PathCommand::Close;
    out.push_back(PathCommand{kind, c.point});
  }
  return out;
}

}  // namespace

void paint_background(GtkSnapshot* snapshot, const Bounds& box, const Corners<float>& radii, const Background& bg) {
  // A background that is neither a solid colour nor a linear gradient paints nothing.
  if (const Hsla* solid = std::get_if<Hsla>(&bg)) {
    fill_box(snapshot, box, radii, *solid);
  } else if (const LinearGradient* g = std::get_if<LinearGradient>(&bg)) {
    fill_box_gradient(snapshot, box, radii, g->angle_deg, {g->from, g->from_position}, {g->to, g->to_position});
  }
}

void SnapshotPainter::paint_quad(const Quad& quad) {
  if (quad.background) paint_background(snapshot_, quad.bounds, quad.radii, *quad.background);
  // The border comes after the background so it sits on top; stroke_border itself skips a
  // transparent colour or all-zero widths.
  stroke_border(snapshot_, quad.bounds, quad.radii, quad.border_widths, quad.border_color);
}

void SnapshotPainter::draw(const Path& path, const PathPaint& paint) {
  auto commands = commands_of(path);
  if (kept_ != nullptr) {
    kept_->paint(snapshot_, commands, paint);
  } else {
    paint_path(snapshot_, commands, paint);
  }
}

void SnapshotPainter::stroke_path(const Path& path, const Stroke& stroke, Hsla color) {
  draw(path, PathPaint{false, stroke.width, color});
}

// The width of 0 has no effect, since check_path accepts a fill whatever its stroke width.
void SnapshotPainter::fill_path(const Path& path, Hsla color) { draw(path, PathPaint{true, 0, color}); }

void SnapshotPainter::paint_line(const ShapedLine& line, Point origin, float line_height) {
  PangoTextSystem::paint_line(snapshot_, line, origin, line_height);
}

// Canvas clips are rectangular: the empty radii make push_clip push a plain clip.
void SnapshotPainter::push_clip(const Bounds& bounds) { gtk::push_clip(snapshot_, bounds, {}); }

void SnapshotPainter::pop_clip() { gtk_snapshot_pop(snapshot_); }

}  // namespace velto::ui::gtk
