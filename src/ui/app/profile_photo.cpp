#include "ui/app/profile_photo.hpp"

#include "api/picture/raster_picture.hpp"
#include "ui/theme/image_bytes.hpp"

namespace velto::ui {

std::shared_ptr<const EncodedImage> checked_profile_photo(std::vector<uint8_t> bytes) {
  auto picture = RasterPicture::open(std::move(bytes));
  if (!picture) return nullptr;
  // Size before decoding: a small file may declare a picture that would take gigabytes.
  if (static_cast<int64_t>(picture->width()) * picture->height() > kMaxProfilePhotoPixels) return nullptr;
  // GIF and TIFF open as pictures but are no photo formats: refused without decoding.
  if (picture->format() == RasterFormat::gif || picture->format() == RasterFormat::tiff) return nullptr;
  auto pixels = picture->decode_rgba(kDecodedPhotoSide, 4 * kDecodedPhotoSide);
  if (!pixels) return nullptr;
  return image_from_bytes(std::move(*picture).take_bytes(),
                          std::make_shared<const DecodedPicture>(
                              DecodedPicture{pixels->width, pixels->height, std::move(pixels->bytes)}));
}

}  // namespace velto::ui
