#pragma once
// The window's drawn pictures: the progress ring, the brand mark, the avatar and the two owls.
// They are geometry painted on canvases, so they stay sharp at any size and scale with their
// box. Points of a picture are given on a grid of N units across the canvas: (gx, gy) lands at
// (x + gx·s, y + gy·s) with s = canvas width / N.

#include <memory>
#include <string>

#include "ui/framework/element.hpp"
#include "ui/framework/paint.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// What the ring's paint step draws: a full track and up to three segments, fractions of a turn
// that do not overlap and add up to at most one.
struct RingData {
  Hsla track;
  Hsla first, second, third;
  float f1 = 0, f2 = 0, f3 = 0;
};

// The fractions as the ring draws them: each at least 0 (a NaN counts as 0), the first at most
// one turn, and each later one cut to what the earlier ones leave.
struct RingFractions {
  float f1 = 0, f2 = 0, f3 = 0;
};
RingFractions clamp_ring_fractions(float first, float second, float third);

// A size × size ring with its main label above its caption in the middle.
Element progress_ring(float size, float first, float second, float third, Hsla first_color, Hsla second_color,
                      Hsla third_color, Hsla track_color, std::string label, std::string caption,
                      Hsla label_color);

// Stroke thickness and radius of a ring drawn in a `width` × `height` box.
struct RingGeometry {
  float thickness = 0;
  float radius = 0;
};
RingGeometry ring_geometry(float width, float height);

void paint_ring_gauge(const RingData& ring, const Bounds& bounds, Painter& painter);

// One arc from `start` sweeping `sweep` (fractions of a turn; 0 is twelve o'clock, clockwise),
// an open polyline of 48 pieces per turn and at least 4. An arc of 0.005 turn or less is not
// drawn.
void paint_ring_arc(float start, float sweep, Point center, float radius, float thickness, Hsla color,
                    Painter& painter);

// The product's logo badge, size × size.
Element brand_mark(float size);
// Three check marks and a dot on a 64-unit grid.
void paint_logo_mark(const Bounds& bounds, Painter& painter);

// The user's avatar: the photo in a circle, or else the text (the initial) on the accent.
// A photo that is not square covers the circle and is cropped.
Element avatar_element(std::shared_ptr<const EncodedImage> image, std::string text, float size,
                       const Palette& palette);

// The text size of an avatar's initial.
float avatar_text_size(float size);

// The owl of the assistant (96-unit grid) and of the week view (80-unit grid).
void paint_mascot_illustration(const Bounds& bounds, Painter& painter);
void paint_week_illustration(const Bounds& bounds, Painter& painter);

}  // namespace velto::ui
