#pragma once
// Painting primitives over GtkSnapshot: filled and gradient boxes, borders, shadows, clips,
// paths and textures. The element painter and the canvas painter are built from these.

#include <gtk/gtk.h>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "ui/framework/color.hpp"
#include "ui/framework/geometry.hpp"

namespace velto::ui::gtk {

GdkRGBA to_gdk(const Hsla& c);
graphene_rect_t to_graphene(const Bounds& b);

// Radii are fitted to the box first (fit_radii).
GskRoundedRect rounded_rect(const Bounds& box, const Corners<float>& radii);

void fill_box(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, const Hsla& color);

// A two-stop linear gradient at a CSS angle in degrees (0 points up, 90 right, 180 down); the
// stop positions are fractions of the gradient line.
struct GradientStop {
  Hsla color;
  float position = 0;
};
void fill_box_gradient(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, float angle_degrees,
                       GradientStop from, GradientStop to);

// Border widths per side, inside the box, in one colour.
void stroke_border(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, const Edges<float>& widths,
                   const Hsla& color);

struct ShadowSpec {
  Hsla color;
  Point offset;
  float blur = 0;
  float spread = 0;
};
// Outer shadows, painted only outside the box outline; the first listed ends on top.
void paint_shadows(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii, std::span<const ShadowSpec> shadows);

// Clips; each push is matched by gtk_snapshot_pop.
void push_clip(GtkSnapshot* s, const Bounds& box, const Corners<float>& radii);

// A polyline or polygon made of move-to, line-to and close commands.
struct PathCommand {
  enum Kind { MoveTo, LineTo, Close } kind = MoveTo;
  Point point;
};
struct PathPaint {
  bool fill = false;  // fill with the non-zero rule, else stroke
  float stroke_width = 1;
  Hsla color;
};
// Draws the path through a cairo node (butt caps, miter joins, miter limit 4, tolerance 0.1).
// Returns false, drawing nothing, when the path cannot be built: no segment, a coordinate or
// width that is not finite, a stroke width that is not positive, or a line before any move.
bool paint_path(GtkSnapshot* s, std::span<const PathCommand> path, const PathPaint& paint);

// Drawn paths kept from frame to frame: a path painted again with the same commands and paint
// appends the node it was drawn as before. GTK counts a drawn (cairo) node that is a new object
// as changed all over, so a path drawn anew each frame would be painted again in every frame;
// the kept one it sees at once as unchanged. Pixels are the same as paint_path's.
class KeptPaths {
 public:
  KeptPaths() = default;
  ~KeptPaths();
  KeptPaths(const KeptPaths&) = delete;
  KeptPaths& operator=(const KeptPaths&) = delete;

  // As paint_path, appending the kept node when there is one.
  bool paint(GtkSnapshot* s, std::span<const PathCommand> path, const PathPaint& paint);
  // Call after each frame: drops the paths the frame did not paint.
  void end_frame();
  size_t size() const { return nodes_.size(); }
  // How many paths were drawn anew, in all.
  size_t drawn() const { return drawn_; }

  // While `into` is set, the node of every path paint() appends is added to it.
  void record_into(std::vector<const GskRenderNode*>* into) { record_ = into; }
  // Counts the recorded paths as painted this frame. Their nodes must still be alive (held by
  // the node they were appended to), so that none stands for another path.
  void keep(std::span<const GskRenderNode* const> nodes);

 private:
  struct Key {
    std::vector<PathCommand> path;
    PathPaint paint;
    bool operator==(const Key& o) const;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    GskRenderNode* node = nullptr;  // a path that draws nothing is not kept
    uint64_t used = 0;
  };
  std::unordered_map<Key, Entry, KeyHash> nodes_;
  std::unordered_map<const GskRenderNode*, Entry*> by_node_;
  uint64_t frame_ = 1;
  size_t drawn_ = 0;
  std::vector<const GskRenderNode*>* record_ = nullptr;
};

void paint_texture(GtkSnapshot* s, GdkTexture* texture, const Bounds& box, const Corners<float>& radii);

}  // namespace velto::ui::gtk
