#pragma once
// The check every profile photo passes before it is cached or shown.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/framework/element.hpp"

namespace velto::ui {

// The largest picture a profile photo may declare, in pixels.
inline constexpr int64_t kMaxProfilePhotoPixels = 16'000'000;

// The photo is kept decoded shrunk until its shorter side is at most this many pixels (the
// avatar circle covers a square, and its largest shows sharp on a screen of three times the
// density) and its longer side at most four times as many.
inline constexpr int kDecodedPhotoSide = 256;

// The photo as an image, when its header reads, it declares at most 16 megapixels, every pixel
// decodes and it is a PNG, JPEG or WebP; otherwise null. The check decodes it, off the UI thread:
// the image carries those pixels, shrunk, so the window draws it without decoding it again.
std::shared_ptr<const EncodedImage> checked_profile_photo(std::vector<uint8_t> bytes);

}  // namespace velto::ui
