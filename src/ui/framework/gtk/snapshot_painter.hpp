#pragma once
// The canvas painter over a GtkSnapshot: what canvas paint callbacks and custom elements draw with.

#include <gtk/gtk.h>

#include "ui/framework/paint.hpp"

namespace velto::ui::gtk {

class SnapshotPainter final : public Painter {
 public:
  explicit SnapshotPainter(GtkSnapshot* snapshot) : snapshot_(snapshot) {}

  void paint_quad(const Quad& quad) override;
  void stroke_path(const Path& path, const Stroke& stroke, Hsla color) override;
  void fill_path(const Path& path, Hsla color) override;
  void paint_line(const ShapedLine& line, Point origin, float line_height) override;

 private:
  GtkSnapshot* snapshot_;
};

// A box background (solid or gradient) inside `box` with its corner radii.
void paint_background(GtkSnapshot* snapshot, const Bounds& box, const Corners<float>& radii, const Background& bg);

}  // namespace velto::ui::gtk
