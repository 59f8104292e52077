#pragma once
// The check every profile photo passes before it is cached or shown.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/framework/element.hpp"

namespace velto::ui {

// The largest picture a profile photo may declare, in pixels.
inline constexpr int64_t kMaxProfilePhotoPixels = 16'000'000;

// The photo as an image, when its header reads, it declares at most 16 megapixels, every pixel
// decodes and it is a PNG, JPEG or WebP; otherwise null.
std::shared_ptr<const EncodedImage> checked_profile_photo(std::vector<uint8_t> bytes);

}  // namespace velto::ui
