/*
 * Implements the GTK test helpers: starting GTK once without desktop buses, rendering snapshot
 * code offscreen into pixels, reading back where Pango text is painted, and checking or encoding
 * pixels. gtk_ready must run before any GTK call; render_snapshot calls it itself. painted_lines
 * finds text nodes through for_each_text_node, which adds up the translations above each node,
 * then merges the runs that share a baseline. drawn_glyphs maps glyph byte indices from the
 * isolated text it shapes back to the caller's source.
 */
#include "gtk_fixture.hpp"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "ui/framework/gtk/bidi_isolation.hpp"
#include "ui/framework/gtk/fonts.hpp"

// Under the leak checker: fontconfig keeps the fonts registered once per process in structures
// it never frees, which the checker reports at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace velto::ui::gtk::test {

bool gtk_ready() {
  // The static local is initialised once, so the environment setup, gtk_init_check and font
  // registration run at most once per process; later calls return the first result, even a false
  // one.
  static const bool ready = [] {
    // No accessibility bus and no session bus: tests must not start desktop daemons.
    g_setenv("GTK_A11Y", "none", FALSE);
    // A bus address the caller already set is kept; only a missing one is replaced.
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
      g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velto-tests-no-bus", TRUE);
    bool ok = gtk_init_check() != FALSE;
    (void)register_embedded_fonts();
    return ok;
  }();
  return ready;
}

std::vector<ShapedGlyph> drawn_glyphs(PangoTextSystem& text, std::string_view source, const TextStyle& style) {
  const std::string shown = isolate_left_to_right_runs(source);
  const TextRun run{shown.size(), style.family, style.weight, style.color, std::nullopt, false};
  ShapedLine line = text.shape_line(shown, style.size, std::span(&run, 1));
  // Bytes of the shaped text back to bytes of `source`: the isolates were added.
  std::vector<size_t> from(shown.size() + 1, source.size());
  // Walks shown one UTF-8 character at a time, with j as the position in source. A character equal
  // to the next bytes of source maps byte for byte and advances j; any other is counted as
  // inserted. If shown were a 3-byte mark followed by "ab" and source were "ab", from would be
  // {2,2,2,0,1,2}.
  for (size_t i = 0, j = 0; i < shown.size();) {
    const size_t n = static_cast<size_t>(g_utf8_next_char(shown.data() + i) - (shown.data() + i));
    const bool added = j >= source.size() || shown.compare(i, n, source.substr(j, n)) != 0;
    for (size_t k = 0; k < n; ++k) from[i + k] = added ? source.size() : j + k;
    if (!added) j += n;
    i += n;
  }
  // Clamping lets an index at or past the end of shown read the end slot instead of running out of
  // range.
  for (ShapedGlyph& g : line.glyphs) g.index = from[std::min(g.index, shown.size())];
  return line.glyphs;
}

void for_each_text_node(GskRenderNode* node, const std::function<void(GskRenderNode*, float, float)>& visit,
                        float dx, float dy) {
  if (node == nullptr) return;
  switch (gsk_render_node_get_node_type(node)) {
    case GSK_CONTAINER_NODE:
      for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i)
        for_each_text_node(gsk_container_node_get_child(node, i), visit, dx, dy);
      break;
    case GSK_TRANSFORM_NODE: {
      float tx = 0, ty = 0;
      GskTransform* t = gsk_transform_node_get_transform(node);
      // Only identity and pure translations give an offset; under a scale or rotation the children
      // keep the offset from above.
      if (gsk_transform_get_category(t) >= GSK_TRANSFORM_CATEGORY_2D_TRANSLATE)
        gsk_transform_to_translate(t, &tx, &ty);
      for_each_text_node(gsk_transform_node_get_child(node), visit, dx + tx, dy + ty);
      break;
    }
    case GSK_CLIP_NODE:
      for_each_text_node(gsk_clip_node_get_child(node), visit, dx, dy);
      break;
    case GSK_ROUNDED_CLIP_NODE:
      for_each_text_node(gsk_rounded_clip_node_get_child(node), visit, dx, dy);
      break;
    case GSK_OPACITY_NODE:
      for_each_text_node(gsk_opacity_node_get_child(node), visit, dx, dy);
      break;
    case GSK_SHADOW_NODE:
      for_each_text_node(gsk_shadow_node_get_child(node), visit, dx, dy);
      break;
    case GSK_DEBUG_NODE:
      for_each_text_node(gsk_debug_node_get_child(node), visit, dx, dy);
      break;
    case GSK_TEXT_NODE:
      visit(node, dx, dy);
      break;
    // Other node kinds are not descended into, so text beneath them is not visited.
    default:
      break;
  }
}

namespace {

}  // namespace

std::vector<PaintedLine> painted_lines(GskRenderNode* node) {
  std::vector<PaintedLine> runs;
  for_each_text_node(node, [&](GskRenderNode* text, float dx, float dy) {
    const graphene_point_t* at = gsk_text_node_get_offset(text);
    const guint n = gsk_text_node_get_num_glyphs(text);
    const PangoGlyphInfo* glyphs = gsk_text_node_get_glyphs(text, nullptr);
    float width = 0;
    // The width is the sum of the glyph advances, converted from Pango units to pixels, not the
    // ink extent.
    for (guint i = 0; i < n; ++i) width += static_cast<float>(glyphs[i].geometry.width) / PANGO_SCALE;
    runs.push_back({dy + at->y, dx + at->x, dx + at->x + width});
  });
  // Sorting puts runs of one line next to each other. Each run is then compared with the first
  // baseline of the current line: baselines 13.0 and 13.05 merge, while 13.0 and 32.5 start
  // separate lines.
  std::sort(runs.begin(), runs.end(),
            [](const PaintedLine& a, const PaintedLine& b) { return a.baseline < b.baseline; });
  std::vector<PaintedLine> lines;
  for (const PaintedLine& r : runs) {
    if (!lines.empty() && std::abs(lines.back().baseline - r.baseline) < 0.1f) {
      lines.back().left = std::min(lines.back().left, r.left);
      lines.back().right = std::max(lines.back().right, r.right);
    } else {
      lines.push_back(r);
    }
  }
  return lines;
}

std::vector<PaintedLine> painted_lines(PangoTextSystem& text, std::string_view source, const TextStyle& style,
                                       const Bounds& box) {
  GtkSnapshot* snapshot = gtk_snapshot_new();
  // The huge visible area keeps paint_text from leaving out any line as out of sight.
  text.paint_text(snapshot, source, style, box, Bounds{-100000, -100000, 200000, 200000});
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  std::vector<PaintedLine> lines = painted_lines(node);
  // The snapshot may produce no node when nothing was painted.
  if (node != nullptr) gsk_render_node_unref(node);
  return lines;
}

std::string word_just_wider_than(PangoTextSystem& text, const TextStyle& style, float width,
                                 const std::vector<std::string>& letters) {
  for (const std::string& wide : letters) {
    for (const std::string& narrow : letters) {
      std::string word;
      // Tries each pair of letters in turn. For each count of wide letters up to 39, it appends up
      // to 11 narrow letters and measures after each step. It returns the first word that lands
      // between 0.05 and 0.45 px past width. Once a word is more than half a pixel past width, the
      // narrow tail is dropped and one more wide letter is tried.
      for (int a = 1; a < 40; ++a) {
        word += wide;
        std::string tried = word;
        for (int b = 0; b < 12; ++b) {
          const float w = text.measure(tried, style, std::nullopt).width;
          if (w > width + 0.05f && w < width + 0.45f) return tried;
          if (w > width + 0.5f) break;
          tried += narrow;
        }
      }
    }
  }
  return {};
}

Pixels render_snapshot(Size size, const std::function<void(GtkSnapshot*)>& paint) {
  gtk_ready();
  GtkSnapshot* snapshot = gtk_snapshot_new();
  paint(snapshot);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  auto texture = render_node(node, size);
  if (node != nullptr) gsk_render_node_unref(node);
  // A failed render records a non-fatal test failure and returns empty Pixels, so the test goes on
  // to its own checks.
  if (!texture) {
    ADD_FAILURE() << texture.error().full_text();
    return {};
  }
  Pixels pixels = read_pixels(*texture);
  g_object_unref(*texture);
  return pixels;
}

Pixels::Rgba8 rgba8(const Hsla& c) {
  Rgba r = c.to_rgba();
  // Clamped to [0, 1] and rounded to the nearest step: 0.5 gives 127.5, which rounds to 128.
  auto ch = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {ch(r.r), ch(r.g), ch(r.b), ch(r.a)};
}

bool near(Pixels::Rgba8 a, Pixels::Rgba8 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

std::string describe(Pixels::Rgba8 c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
  return buf;
}

InkBox ink_box(const Pixels& pixels, const Bounds& area, int min_alpha) {
  InkBox box;
  // The area is clipped to the image and its float edges are truncated, so {690, 0, 710, 500} on a
  // 1400-wide image scans columns 690 to 1399.
  int x0 = std::max(0, static_cast<int>(area.x)), y0 = std::max(0, static_cast<int>(area.y));
  int x1 = std::min(pixels.width, static_cast<int>(area.right())),
      y1 = std::min(pixels.height, static_cast<int>(area.bottom()));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (pixels.at(x, y).a < min_alpha) continue;
      // -1 means nothing found yet, so the first inked pixel sets all four edges.
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.right < 0 || x > box.right) box.right = x;
      if (box.top < 0 || y < box.top) box.top = y;
      if (box.bottom < 0 || y > box.bottom) box.bottom = y;
    }
  }
  return box;
}

bool save_pixels(const Pixels& pixels, const std::string& file_name) {
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  // Rows are packed tightly at four bytes per pixel. g_bytes_new copies the data, and the texture
  // holds its own reference, so the bytes can be released right after.
  size_t stride = static_cast<size_t>(pixels.width) * 4;
  GBytes* bytes = g_bytes_new(pixels.data.data(), stride * static_cast<size_t>(pixels.height));
  GdkTexture* texture =
      gdk_memory_texture_new(pixels.width, pixels.height, GDK_MEMORY_R8G8B8A8, bytes, stride);
  g_bytes_unref(bytes);
  bool ok = gdk_texture_save_to_png(texture, output_path(file_name).c_str());
  g_object_unref(texture);
  return ok;
}

std::vector<uint8_t> png_of_rgba(const std::vector<uint8_t>& rgba, int width, int height) {
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkTexture* texture =
      gdk_memory_texture_new(width, height, GDK_MEMORY_R8G8B8A8, bytes, static_cast<size_t>(width * 4));
  g_bytes_unref(bytes);
  GBytes* png = gdk_texture_save_to_png_bytes(texture);
  g_object_unref(texture);
  gsize size = 0;
  const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(png, &size));
  std::vector<uint8_t> out(data, data + size);
  g_bytes_unref(png);
  return out;
}

std::vector<uint8_t> webp_of_color(int width, int height, Pixels::Rgba8 color) {
  std::vector<uint8_t> rgba;
  // Builds a tightly packed RGBA buffer; the encoded file is allocated by libwebp and must be
  // released with WebPFree.
  for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {color.r, color.g, color.b, color.a});
  uint8_t* out = nullptr;
  size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  std::vector<uint8_t> file(out, out + size);
  WebPFree(out);
  return file;
}

std::string output_path(const std::string& file_name) {
  // The directory comes from a compile-time macro.
  return std::string(VELTO_TEST_OUTPUT_DIR) + "/" + file_name;
}

}  // namespace velto::ui::gtk::test
