#pragma once
// Renders frames to textures and PNG files: GSK renders the frame's root node offscreen.
// Tests read the pixels back; reviews look at the PNG files.

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/image_cache.hpp"
#include "ui/framework/gtk/text_system.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui::gtk {

// A texture's pixels as straight (not premultiplied) 8-bit RGBA, row by row.
struct Pixels {
  struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
  };
  int width = 0;
  int height = 0;
  std::vector<Rgba8> data;

  // Transparent black outside the image.
  Rgba8 at(int x, int y) const;
  Rgba8 at(Point p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }
};
Pixels read_pixels(GdkTexture* texture);

// The render node of the window's frame (drawn now when none has been drawn); caller owns it.
GskRenderNode* frame_node(Window& window, PangoTextSystem& text, ImageCache& images);

// Renders the node over the viewport, with `renderer` when given (a realized renderer of a
// window) or else an offscreen renderer; the caller owns the returned texture.
Result<GdkTexture*> render_node(GskRenderNode* node, Size viewport, GskRenderer* renderer = nullptr);

Status save_png(GdkTexture* texture, const std::string& path);

// A framework Window with the Pango text system and no screen: builds, lays out and renders
// frames offscreen. Tests and reviews use it to look at any element tree.
class OffscreenWindow {
 public:
  OffscreenWindow(App& app, Size viewport);
  Window& window() { return window_; }
  PangoTextSystem& text_system() { return text_; }
  ImageCache& images() { return images_; }
  // Draws a new frame (and, as a window does, those that lay out again the texts whose painting
  // showed their heights otherwise) and renders it; the caller owns the texture.
  Result<GdkTexture*> render();
  // Draws a new frame as render does and returns what it paints, without rendering it; the
  // caller owns the node (null when nothing is painted). With `settle` false, one frame only,
  // whatever its painting showed of the texts' heights.
  GskRenderNode* paint(bool settle = true);
  // While on, frames are painted as the program's window paints them: memo subtrees and drawn
  // paths kept from frame to frame (see KeptSubtrees).
  void keep_painted(bool keep) { keep_ = keep; }
  // Ends a frame painted by paint(): the caches drop what no frame uses any more.
  void end_frame();
  Result<Pixels> render_pixels();
  Status save_png(const std::string& path);

 private:
  GskRenderNode* paint_one();

  PangoTextSystem text_;
  ImageCache images_;
  KeptPaths paths_;
  KeptSubtrees subtrees_;
  bool keep_ = false;
  Window window_;
};

// Builds a window of `viewport` on the Pango text system, lets `build_root` set its root, draws
// one frame and renders it; the caller owns the texture.
Result<GdkTexture*> render_tree(App& app, Size viewport, const std::function<void(Window&)>& build_root);
Status render_tree_to_png(App& app, Size viewport, const std::function<void(Window&)>& build_root,
                          const std::string& path);

}  // namespace velto::ui::gtk
