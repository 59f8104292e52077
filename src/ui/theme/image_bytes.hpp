#pragma once
// Photos as the framework's encoded images.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/framework/element.hpp"

namespace velto::ui {

// Recognises PNG, JPEG and WebP by their first bytes and wraps the bytes, unchanged, as an
// encoded image, drawn from `decoded` when given and otherwise decoded when drawn. Anything else,
// or fewer than 3 bytes, gives null.
std::shared_ptr<const EncodedImage> image_from_bytes(std::vector<uint8_t> bytes,
                                                     std::shared_ptr<const DecodedPicture> decoded = nullptr);

}  // namespace velto::ui
