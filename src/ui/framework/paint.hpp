#pragma once
// What canvases and custom elements paint with: quads, paths and shaped lines.

#include <functional>
#include <optional>
#include <vector>

#include "ui/framework/color.hpp"
#include "ui/framework/geometry.hpp"
#include "ui/framework/style.hpp"
#include "ui/framework/text.hpp"

namespace velto::ui {

struct Quad {
  Bounds bounds;
  Corners<float> radii;
  std::optional<Background> background;
  Edges<float> border_widths;
  Hsla border_color = transparent_black();
};

// A path of straight segments: move to, line to, close.
class Path {
 public:
  enum class Op : uint8_t { MoveTo, LineTo, Close };
  struct Command {
    Op op;
    Point point;
  };

  Path& move_to(Point p) { commands_.push_back({Op::MoveTo, p}); return *this; }
  Path& line_to(Point p) { commands_.push_back({Op::LineTo, p}); return *this; }
  Path& close() { commands_.push_back({Op::Close, {}}); return *this; }
  const std::vector<Command>& commands() const { return commands_; }
  // A path can be built when it starts with a move and has at least one segment.
  bool buildable() const;

 private:
  std::vector<Command> commands_;
};

// Stroke: butt caps, miter joins, miter limit 4, tolerance 0.1.
struct Stroke {
  float width = 1;
};

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void paint_quad(const Quad& quad) = 0;
  // A path that cannot be built is skipped.
  virtual void stroke_path(const Path& path, const Stroke& stroke, Hsla color) = 0;
  // Non-zero fill rule.
  virtual void fill_path(const Path& path, Hsla color) = 0;
  // The line with its top left corner at `origin`, vertically centred in `line_height`.
  virtual void paint_line(const ShapedLine& line, Point origin, float line_height) = 0;
  // What is painted until the matching pop_clip() shows only inside `bounds`.
  virtual void push_clip(const Bounds& bounds) = 0;
  virtual void pop_clip() = 0;
};

// Paints a canvas element inside its bounds (window coordinates).
using CanvasPaint = std::function<void(const Bounds& bounds, Painter& painter)>;

}  // namespace velto::ui
