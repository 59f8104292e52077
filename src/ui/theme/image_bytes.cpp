/*
 * Recognises an image format from the first bytes of a buffer and wraps the bytes as the
 * framework's encoded image, or gives null when no format matches.
 */
#include "ui/theme/image_bytes.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace velto::ui {
namespace {

bool starts_with(std::span<const uint8_t> bytes, std::size_t offset, std::span<const uint8_t> magic) {
  // The length test comes first, so a short buffer is rejected rather than read past its end.
  return bytes.size() >= offset + magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin() + offset);
}

std::optional<ImageFormat> sniff(std::span<const uint8_t> bytes) {
  static constexpr std::array<uint8_t, 8> kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  static constexpr std::array<uint8_t, 3> kJpeg = {0xFF, 0xD8, 0xFF};
  static constexpr std::array<uint8_t, 4> kRiff = {'R', 'I', 'F', 'F'};
  static constexpr std::array<uint8_t, 4> kWebp = {'W', 'E', 'B', 'P'};
  if (starts_with(bytes, 0, kPng)) return ImageFormat::Png;
  if (starts_with(bytes, 0, kJpeg)) return ImageFormat::Jpeg;
  // WebP must match at offset 0 and again at offset 8, so it needs at least 12 bytes.
  if (starts_with(bytes, 0, kRiff) && starts_with(bytes, 8, kWebp)) return ImageFormat::Webp;
  return std::nullopt;
}

}  // namespace

std::shared_ptr<const EncodedImage> image_from_bytes(std::vector<uint8_t> bytes,
                                                     std::shared_ptr<const DecodedPicture> decoded) {
  std::optional<ImageFormat> format = sniff(bytes);
  if (!format) return nullptr;
  return make_image(*format, std::move(bytes), std::move(decoded));
}

}  // namespace velto::ui
