/*
 * Turns encoded picture bytes, or pixels that arrive already decoded, into GDK textures and caches
 * them by key across frames. decode_image checks each format's signature before handing the bytes
 * to libwebp or to GDK's own loaders, and texture_of_pixels wraps decoded pixels without copying
 * them. ImageCache::texture looks a picture up, building it on a miss, and marks it used.
 * end_frame then frees every entry that no texture() or keep() call marked since the previous
 * end_frame, so those calls must come between two end_frame calls.
 */
#include "ui/framework/gtk/image_cache.hpp"

#include <webp/decode.h>

#include <cstring>
#include <functional>
#include <string_view>

namespace velto::ui::gtk {
namespace {

// Input shorter than the prefix is refused before comparing, so std::equal never reads past the
// end.
bool has_prefix(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

GdkTexture* decode_webp(std::span<const uint8_t> bytes) {
  int width = 0, height = 0;
  // libwebp allocates the RGBA buffer, four bytes per pixel, and must free it itself; null means
  // the bytes did not decode.
  uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
  if (rgba == nullptr) return nullptr;
  if (width <= 0 || height <= 0) {
    WebPFree(rgba);
    return nullptr;
  }
  size_t stride = static_cast<size_t>(width) * 4;
  // g_bytes_new copies the pixels, which is why the libwebp buffer can be freed straight after. A
  // 10 by 4 picture gives a 40-byte stride and 160 bytes.
  GBytes* pixels = g_bytes_new(rgba, stride * static_cast<size_t>(height));
  WebPFree(rgba);
  GdkTexture* texture = gdk_memory_texture_new(width, height, GDK_MEMORY_R8G8B8A8, pixels, stride);
  g_bytes_unref(pixels);
  return texture;
}

// GTK decodes PNG and JPEG itself; the signature is checked first so that a picture labelled
// with the wrong format, or any other file, is refused rather than sniffed.
GdkTexture* decode_with_gdk(std::span<const uint8_t> bytes) {
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GError* error = nullptr;
  // On failure texture stays null and the error text is discarded, since callers only need decoded
  // or not.
  GdkTexture* texture = gdk_texture_new_from_bytes(data, &error);
  g_bytes_unref(data);
  if (error != nullptr) g_error_free(error);
  return texture;
}

}  // namespace

GdkTexture* texture_of_pixels(std::shared_ptr<const DecodedPicture> pixels) {
  // The buffer must hold exactly width × height × 4 bytes, so a 2 by 3 picture needs 24.
  if (!pixels || pixels->width <= 0 || pixels->height <= 0 ||
      pixels->rgba.size() != static_cast<size_t>(pixels->width) * static_cast<size_t>(pixels->height) * 4)
    return nullptr;
  const size_t stride = static_cast<size_t>(pixels->width) * 4;
  const DecodedPicture* raw = pixels.get();
  // The texture reads the pixels where they are and holds them until it goes.
  GBytes* bytes = g_bytes_new_with_free_func(
      raw->rgba.data(), raw->rgba.size(),
      [](gpointer held) { delete static_cast<std::shared_ptr<const DecodedPicture>*>(held); },
      new std::shared_ptr<const DecodedPicture>(std::move(pixels)));
  GdkTexture* texture =
      gdk_memory_texture_new(raw->width, raw->height, GDK_MEMORY_R8G8B8A8_PREMULTIPLIED, bytes, stride);
  g_bytes_unref(bytes);
  return texture;
}

GdkTexture* decode_image(ImageFormat format, std::span<const uint8_t> bytes) {
  switch (format) {
    case ImageFormat::Png:
      if (!has_prefix(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return nullptr;
      return decode_with_gdk(bytes);
    case ImageFormat::Jpeg:
      if (!has_prefix(bytes, {0xFF, 0xD8, 0xFF})) return nullptr;
      return decode_with_gdk(bytes);
    case ImageFormat::Webp:
      if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WEBP", 4) != 0)
        return nullptr;
      return decode_webp(bytes);
    case ImageFormat::Svg:
      // Drawings are painted on canvases; SVG files are not rasterised.
      return nullptr;
  }
  return nullptr;
}

ImageCache::~ImageCache() {
  for (auto& [key, e] : entries_) {
    if (e.texture != nullptr) g_object_unref(e.texture);
  }
}

GdkTexture* ImageCache::texture(const EncodedImage& image) {
  uint64_t key = image.key;
  if (key == 0) {
    std::string_view view(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size());
    // With no caller key, the key is a hash of the bytes with the format shifted into the top
    // byte, so the same bytes labelled as two formats get two entries.
    key = std::hash<std::string_view>{}(view) ^ (static_cast<uint64_t>(image.format) << 56);
  }
  if (record_ != nullptr) record_->push_back(key);
  auto it = entries_.find(key);
  // A hit also needs the same byte length. A failed decode is cached as nullptr, so bad bytes are
  // not decoded again every frame.
  if (it != entries_.end() && it->second.length == image.bytes.size()) {
    it->second.used = true;
    return it->second.texture;
  }
  if (it != entries_.end()) {
    if (it->second.texture != nullptr) g_object_unref(it->second.texture);
    entries_.erase(it);
  }
  GdkTexture* t = nullptr;
  if (image.decoded) {
    t = texture_of_pixels(image.decoded);
  } else {
    ++decodes_;
    t = decode_image(image.format, image.bytes);
  }
  entries_.emplace(key, Entry{t, image.bytes.size(), true});
  return t;
}

void ImageCache::keep(std::span<const uint64_t> keys) {
  for (uint64_t key : keys) {
    auto it = entries_.find(key);
    if (it != entries_.end()) it->second.used = true;
  }
}

// Unmarked entries are freed and marked ones are cleared for the next frame. A picture drawn in
// one frame and absent from the next is gone after the second end_frame.
void ImageCache::end_frame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.used) {
      if (it->second.texture != nullptr) g_object_unref(it->second.texture);
      it = entries_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace velto::ui::gtk
