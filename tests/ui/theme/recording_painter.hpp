#pragma once
// A Painter that records what it is asked to paint, in order.

#include <string>
#include <vector>

#include "ui/framework/paint.hpp"

namespace velto::ui::test {

struct PaintCall {
  enum class Kind { Quad, Stroke, Fill, Line };
  Kind kind;
  Quad quad;        // Quad
  Path path;        // Stroke, Fill
  float width = 0;  // Stroke
  Hsla color;       // Stroke, Fill
};

class RecordingPainter final : public Painter {
 public:
  void paint_quad(const Quad& quad) override { calls.push_back({PaintCall::Kind::Quad, quad, {}, 0, {}}); }
  void stroke_path(const Path& path, const Stroke& stroke, Hsla color) override {
    calls.push_back({PaintCall::Kind::Stroke, {}, path, stroke.width, color});
  }
  void fill_path(const Path& path, Hsla color) override {
    calls.push_back({PaintCall::Kind::Fill, {}, path, 0, color});
  }
  void paint_line(const ShapedLine&, Point, float) override {
    calls.push_back({PaintCall::Kind::Line, {}, {}, 0, {}});
  }
  void push_clip(const Bounds&) override {}
  void pop_clip() override {}

  std::vector<PaintCall> calls;
};

}  // namespace velto::ui::test
