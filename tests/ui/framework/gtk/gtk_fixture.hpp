#pragma once
// Shared helpers of the GTK host tests: GTK start-up, offscreen rendering of snapshot code and
// pixel checks.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/framework/color.hpp"
#include "ui/framework/geometry.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/gtk/text_system.hpp"

namespace velto::ui::gtk::test {

// Starts GTK once (false without a display) and registers the embedded fonts.
bool gtk_ready();

// Paints with `paint` into a snapshot and renders it offscreen over (0, 0, size).
Pixels render_snapshot(Size size, const std::function<void(GtkSnapshot*)>& paint);

// The 8-bit colour of an opaque HSLA colour.
Pixels::Rgba8 rgba8(const Hsla& c);
// Every channel within `tolerance`.
bool near(Pixels::Rgba8 a, Pixels::Rgba8 b, int tolerance = 3);
std::string describe(Pixels::Rgba8 c);

// Columns and rows of the area holding any pixel of at least `min_alpha`.
struct InkBox {
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; -1 when nothing is inked
  bool empty() const { return left < 0; }
};
InkBox ink_box(const Pixels& pixels, const Bounds& area, int min_alpha = 64);

// A PNG file of `width` × `height` RGBA pixels, four bytes each, rows top to bottom.
std::vector<uint8_t> png_of_rgba(const std::vector<uint8_t>& rgba, int width, int height);

// A lossless WebP file of one colour.
std::vector<uint8_t> webp_of_color(int width, int height, Pixels::Rgba8 color);

// The glyphs of `source` on one line as paint_text draws it in `style` (Latin runs inside
// right-to-left text isolated), shaped by shape_line: in drawn order, each with the byte of
// `source` it draws (source.size() for an isolate added for drawing).
std::vector<ShapedGlyph> drawn_glyphs(PangoTextSystem& text, std::string_view source, const TextStyle& style);

// The lines of text a snapshot's text nodes draw: runs on one baseline (within a tenth of a
// pixel) make a line, from the leftmost run's start to the rightmost run's end; top to bottom.
struct PaintedLine {
  float baseline = 0;
  float left = 0, right = 0;
};
std::vector<PaintedLine> painted_lines(GskRenderNode* node);
// Calls `visit` with every text node under `node` and the offset of the translations above it.
void for_each_text_node(GskRenderNode* node, const std::function<void(GskRenderNode*, float, float)>& visit,
                        float dx = 0, float dy = 0);
// The lines paint_text draws of `text` in `box` (with everything in sight).
std::vector<PaintedLine> painted_lines(PangoTextSystem& text, std::string_view source, const TextStyle& style,
                                       const Bounds& box);

// A word of `letters` (one of them repeated, then another) whose natural width in `style` lies
// just past `width`, by less than half a pixel: a box `width` wide breaks it, one half a pixel
// wider does not. Empty when none is found.
std::string word_just_wider_than(PangoTextSystem& text, const TextStyle& style, float width,
                                 const std::vector<std::string>& letters);

std::string output_path(const std::string& file_name);
// Writes the pixels as a PNG next to the test binary, for people to look at.
bool save_pixels(const Pixels& pixels, const std::string& file_name);

}  // namespace velto::ui::gtk::test
