#pragma once
// Compares two windows' last frames node by node: what a window that took subtrees from its
// last frame shows against what a window building everything afresh shows.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ui/framework/window.hpp"

namespace velto::test {

// Writes what a canvas paints.
class FramePaintLog final : public ui::Painter {
 public:
  std::ostringstream out;
  void paint_quad(const ui::Quad& q) override {
    out << "quad " << q.bounds.x << ',' << q.bounds.y << ',' << q.bounds.width << ',' << q.bounds.height
        << ' ' << q.border_color.h << ',' << q.border_color.a << ';';
  }
  void stroke_path(const ui::Path& path, const ui::Stroke& stroke, ui::Hsla color) override {
    out << "stroke " << stroke.width << ' ' << color.h << ',' << color.l;
    for (const auto& c : path.commands()) out << ' ' << c.point.x << ',' << c.point.y;
    out << ';';
  }
  void fill_path(const ui::Path& path, ui::Hsla color) override {
    out << "fill " << color.h << ',' << color.l;
    for (const auto& c : path.commands()) out << ' ' << c.point.x << ',' << c.point.y;
    out << ';';
  }
  void paint_line(const ui::ShapedLine& line, ui::Point origin, float line_height) override {
    out << "line " << line.width << ' ' << origin.x << ',' << origin.y << ' ' << line_height << ';';
  }
  void push_clip(const ui::Bounds& b) override {
    out << "clip " << b.x << ',' << b.y << ',' << b.width << ',' << b.height << ';';
  }
  void pop_clip() override { out << "pop;"; }
};

// The two frames hold the same nodes in the same order, with the same ids, texts, styles,
// places, clips, listeners, interaction state and canvas paint.
inline void expect_same_frame(const ui::Window& kept, const ui::Window& fresh, const std::string& step) {
  SCOPED_TRACE(step);
  const auto& a = kept.layout().nodes;
  const auto& b = fresh.layout().nodes;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const ui::LayoutNode& x = a[i];
    const ui::LayoutNode& y = b[i];
    const std::string at = kept.id_path(x) + " (node " + std::to_string(i) + ")";
    ASSERT_EQ(kept.id_path(x), fresh.id_path(y)) << at;
    EXPECT_EQ(x.element->kind(), y.element->kind()) << at;
    EXPECT_EQ(x.element->text_content(), y.element->text_content()) << at;
    EXPECT_TRUE(x.style() == y.style()) << at;
    EXPECT_EQ(kept.layout().text_style(x), fresh.layout().text_style(y)) << at;
    EXPECT_EQ(x.parent, y.parent) << at;
    EXPECT_EQ(x.end, y.end) << at;
    EXPECT_EQ(x.bounds, y.bounds) << at;
    EXPECT_EQ(x.clip, y.clip) << at;
    EXPECT_EQ(x.reach, y.reach) << at;
    EXPECT_EQ(x.scroll_offset, y.scroll_offset) << at;
    EXPECT_EQ(x.content_size, y.content_size) << at;
    EXPECT_EQ(x.hovered, y.hovered) << at;
    EXPECT_EQ(x.pressed, y.pressed) << at;
    ASSERT_EQ(x.element->listeners().size(), y.element->listeners().size()) << at;
    for (size_t l = 0; l < x.element->listeners().size(); ++l) {
      EXPECT_EQ(x.element->listeners()[l].kind, y.element->listeners()[l].kind) << at;
    }
    if (x.element->kind() == ui::ElementKind::Canvas) {
      FramePaintLog px, py;
      x.element->canvas_paint()(x.bounds, px);
      y.element->canvas_paint()(y.bounds, py);
      EXPECT_EQ(px.out.str(), py.out.str()) << at;
    }
  }
}

}  // namespace velto::test
