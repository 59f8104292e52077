#pragma once
// The canvas painter over a GtkSnapshot: what canvas paint callbacks and custom elements draw with.

#include <gtk/gtk.h>

#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/paint.hpp"

namespace velto::ui::gtk {

class SnapshotPainter final : public Painter {
 public:
  // Paths are drawn through `kept` when given (see KeptPaths).
  explicit SnapshotPainter(GtkSnapshot* snapshot, KeptPaths* kept = nullptr)
      : snapshot_(snapshot), kept_(kept) {}

  void paint_quad(const Quad& quad) override;
  void stroke_path(const Path& path, const Stroke& stroke, Hsla color) override;
  void fill_path(const Path& path, Hsla color) override;
  void paint_line(const ShapedLine& line, Point origin, float line_height) override;
  void push_clip(const Bounds& bounds) override;
  void pop_clip() override;

 private:
  void draw(const Path& path, const PathPaint& paint);

  GtkSnapshot* snapshot_;
  KeptPaths* kept_;
};

// A box background (solid or gradient) inside `box` with its corner radii.
void paint_background(GtkSnapshot* snapshot, const Bounds& box, const Corners<float>& radii, const Background& bg);

}  // namespace velto::ui::gtk
