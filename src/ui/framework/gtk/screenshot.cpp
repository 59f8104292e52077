/*
 * Turns a window's frame into pixels without a screen. A frame is painted into a GtkSnapshot as a
 * render node, GSK renders that node into a texture, and the texture is either read back as
 * straight RGBA or saved as a PNG. OffscreenWindow owns the text system, the image cache and the
 * kept path and subtree caches that the painter needs. Its render() runs paint, then render_node,
 * then end_frame, in that order. Each function that returns a node or a texture hands its
 * reference to the caller, who must unref it.
 */
#include "ui/framework/gtk/screenshot.hpp"

#include <cmath>

#include "ui/framework/gtk/element_painter.hpp"

namespace velto::ui::gtk {

Pixels::Rgba8 Pixels::at(int x, int y) const {
  // Out-of-range coordinates, including any on an empty image, give the zeroed Rgba8 (transparent
  // black) instead of reading outside data.
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Row-major index: pixel (3, 2) of a 10-wide image is data[2 * 10 + 3], which is data[23].
  return data[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

Pixels read_pixels(GdkTexture* texture) {
  Pixels out;
  if (texture == nullptr) return out;
  out.width = gdk_texture_get_width(texture);
  out.height = gdk_texture_get_height(texture);
  size_t stride = static_cast<size_t>(out.width) * 4;
  std::vector<uint8_t> raw(stride * static_cast<size_t>(out.height));
  // Cairo's format: native-endian premultiplied ARGB in 32-bit words.
  gdk_texture_download(texture, raw.data(), stride);
  out.data.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (size_t i = 0; i < out.data.size(); ++i) {
    // The four bytes are assembled low byte first into one 32-bit word, so alpha is the top byte
    // with red, green and blue below it.
    uint32_t word = static_cast<uint32_t>(raw[i * 4]) | static_cast<uint32_t>(raw[i * 4 + 1]) << 8 |
                    static_cast<uint32_t>(raw[i * 4 + 2]) << 16 | static_cast<uint32_t>(raw[i * 4 + 3]) << 24;
    uint8_t a = static_cast<uint8_t>(word >> 24);
    auto unpremultiply = [a](uint32_t c) -> uint8_t {
      if (a == 0) return 0;
      // Undoes premultiplication with rounding: a = 128 and a stored c = 64 give (64*255 + 64) /
      // 128 = 128. The min caps a channel that exceeds alpha, and a = 0 yields 0 instead of
      // dividing by zero.
      return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    };
    out.data[i] = {unpremultiply((word >> 16) & 0xFF), unpremultiply((word >> 8) & 0xFF),
                   unpremultiply(word & 0xFF), a};
  }
  return out;
}

GskRenderNode* frame_node(Window& window, PangoTextSystem& text, ImageCache& images) {
  // A window never drawn has no layout nodes, so it is drawn once first; a window already drawn is
  // painted as it stands.
  if (window.layout().nodes.empty()) window.draw();
  GtkSnapshot* snapshot = gtk_snapshot_new();
  paint_frame(snapshot, window, text, images);
  return gtk_snapshot_free_to_node(snapshot);
}

Result<GdkTexture*> render_node(GskRenderNode* node, Size viewport, GskRenderer* renderer) {
  // The viewport is rounded up to whole pixels: 99.2 x 40.5 renders as 100 x 41.
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, std::ceil(viewport.width), std::ceil(viewport.height));
  if (area.size.width <= 0 || area.size.height <= 0) return fail("cannot render an empty viewport");
  if (node == nullptr) {
    // An empty frame: a transparent texture of the viewport's size.
    GdkRGBA clear{0, 0, 0, 0};
    node = gsk_color_node_new(&clear, &area);
  } else {
    // Takes a reference of its own so that both branches end with exactly one reference to drop
    // after rendering, leaving the caller's reference untouched.
    gsk_render_node_ref(node);
  }
  GskRenderer* own = nullptr;
  if (renderer == nullptr) {
    // With no renderer given, a cairo renderer is made and realized without a surface, then torn
    // down after this single render.
    own = gsk_cairo_renderer_new();
    GError* error = nullptr;
    if (!gsk_renderer_realize(own, nullptr, &error)) {
      std::string text = error != nullptr ? error->message : "unknown error";
      if (error != nullptr) g_error_free(error);
      g_object_unref(own);
      gsk_render_node_unref(node);
      return fail("cannot start the offscreen renderer: " + text);
    }
    renderer = own;
  }
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
  gsk_render_node_unref(node);
  if (own != nullptr) {
    gsk_renderer_unrealize(own);
    g_object_unref(own);
  }
  if (texture == nullptr) return fail("the renderer produced no image");
  return texture;
}

Status save_png(GdkTexture* texture, const std::string& path) {
  if (texture == nullptr) return fail("no image to save");
  if (!gdk_texture_save_to_png(texture, path.c_str())) return fail("cannot write " + path);
  return {};
}

// window_ is declared after text_, so the text system already exists when it is handed to the
// window, and it outlives the window on destruction.
OffscreenWindow::OffscreenWindow(App& app, Size viewport) : window_(app, text_, viewport) {}

GskRenderNode* OffscreenWindow::paint_one() {
  window_.draw();
  GtkSnapshot* snapshot = gtk_snapshot_new();
  // Kept paths and subtrees are passed only while keep_painted(true) is on; otherwise every path
  // and subtree is painted anew.
  paint_frame(snapshot, window_, text_, images_, keep_ ? &paths_ : nullptr, keep_ ? &subtrees_ : nullptr);
  return gtk_snapshot_free_to_node(snapshot);
}

void OffscreenWindow::end_frame() {
  text_.end_frame();
  images_.end_frame();
  paths_.end_frame();
  subtrees_.end_frame();
}

GskRenderNode* OffscreenWindow::paint(bool settle) {
  GskRenderNode* node = paint_one();
  // As the window would: texts whose painting showed their heights otherwise are laid out again
  // (a frame or two settles it).
  for (int again = 0; settle && again < 3 && window_.measures_changed(); ++again) {
    if (node != nullptr) gsk_render_node_unref(node);
    end_frame();
    node = paint_one();
  }
  return node;
}

Result<GdkTexture*> OffscreenWindow::render() {
  GskRenderNode* node = paint();
  auto texture = render_node(node, window_.viewport());
  if (node != nullptr) gsk_render_node_unref(node);
  end_frame();
  return texture;
}

Result<Pixels> OffscreenWindow::render_pixels() {
  auto texture = render();
  if (!texture) return std::unexpected(texture.error());
  Pixels p = read_pixels(*texture);
  g_object_unref(*texture);
  return p;
}

Status OffscreenWindow::save_png(const std::string& path) {
  auto texture = render();
  if (!texture) return std::unexpected(texture.error());
  Status saved = gtk::save_png(*texture, path);
  g_object_unref(*texture);
  return saved;
}

Result<GdkTexture*> render_tree(App& app, Size viewport, const std::function<void(Window&)>& build_root) {
  // The offscreen window lives only for this call; the returned texture belongs to the caller and
  // outlives it.
  OffscreenWindow offscreen(app, viewport);
  build_root(offscreen.window());
  return offscreen.render();
}

Status render_tree_to_png(App& app, Size viewport, const std::function<void(Window&)>& build_root,
                          const std::string& path) {
  auto texture = render_tree(app, viewport, build_root);
  if (!texture) return std::unexpected(texture.error());
  Status saved = save_png(*texture, path);
  g_object_unref(*texture);
  return saved;
}

}  // namespace velto::ui::gtk
