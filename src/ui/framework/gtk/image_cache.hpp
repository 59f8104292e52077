#pragma once
// Decodes encoded pictures (PNG, JPEG, WebP) into GPU-ready textures once and keeps them while
// frames use them. A picture that cannot be decoded is remembered as such and shows nothing. A
// picture that brings its decoded pixels is made a texture from those, without decoding.

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "ui/framework/element.hpp"

namespace velto::ui::gtk {

// Decodes one picture; nullptr when the bytes are not a picture of that format.
// The caller owns the returned reference.
GdkTexture* decode_image(ImageFormat format, std::span<const uint8_t> bytes);
// A texture over decoded pixels, sharing them; nullptr when their size does not add up.
// The caller owns the returned reference.
GdkTexture* texture_of_pixels(std::shared_ptr<const DecodedPicture> pixels);

class ImageCache {
 public:
  ImageCache() = default;
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The texture for the picture (borrowed, valid until end_frame drops it), or nullptr.
  GdkTexture* texture(const EncodedImage& image);
  // Drops pictures that no frame used since the previous call.
  void end_frame();
  size_t size() const { return entries_.size(); }
  // How many pictures texture() decoded from their bytes (pictures brought decoded are not counted).
  size_t decodes() const { return decodes_; }

  // While `into` is set, the key of every picture texture() hands out is added to it.
  void record_into(std::vector<uint64_t>* into) { record_ = into; }
  // Counts the recorded pictures as used this frame, as texture() would, without decoding.
  void keep(std::span<const uint64_t> keys);

 private:
  struct Entry {
    GdkTexture* texture = nullptr;  // nullptr: undecodable
    size_t length = 0;
    bool used = true;
  };
  std::unordered_map<uint64_t, Entry> entries_;
  size_t decodes_ = 0;
  std::vector<uint64_t>* record_ = nullptr;
};

}  // namespace velto::ui::gtk
