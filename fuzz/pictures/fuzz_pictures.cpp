// Feeds arbitrary bytes, as from a chosen file or a downloaded photo, to the picture reader and
// the profile photo preparation. What opens has a positive size and the format its first bytes
// announce; a picture that decodes re-encodes to a JPEG of the asked size; the preparation gives
// either the input unchanged (a small PNG, JPEG or WebP), a JPEG within the 512-pixel box, or the
// error that fits, and refuses a picture declaring too many pixels before decoding it.
//
// Decoding is bounded: a picture that declares more than a megapixel is only opened (its
// header read), so one input never costs more than a small decode.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "api/picture/photo_preparation.hpp"
#include "api/picture/raster_picture.hpp"
#include "support/fuzz_support.hpp"

namespace {

using namespace velto;
using velto::fuzz::check;

constexpr std::size_t kMaxInputBytes = 256 * 1024;
constexpr std::int64_t kDecodeBudgetPixels = 1 << 20;
constexpr int kSmallBox = 32;

// The format the first bytes announce, for the three formats that have such a check.
std::optional<RasterFormat> announced(std::span<const std::uint8_t> bytes) {
  const auto format = photo_format_of(bytes);
  if (!format) return std::nullopt;
  switch (*format) {
    case PhotoFormat::png:
      return RasterFormat::png;
    case PhotoFormat::jpeg:
      return RasterFormat::jpeg;
    case PhotoFormat::webp:
      return RasterFormat::webp;
  }
  return std::nullopt;
}

std::expected<PreparedPhoto, PhotoError> prepare(std::span<const std::uint8_t> bytes) {
  static const std::filesystem::path file = fuzz::scratch_folder() / "chosen-photo";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    check(out.good(), "write the chosen file");
  }
  return prepare_profile_photo(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One worker thread, and no warning printed for each damaged picture.
  setenv("VIPS_CONCURRENCY", "1", 1);
  setenv("VIPS_WARNING", "0", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) return 0;
  const std::vector<std::uint8_t> bytes(data, data + size);

  auto picture = RasterPicture::open(bytes);
  if (!picture) {
    if (size > 0) {
      auto refused = prepare(bytes);
      check(!refused && refused.error() == PhotoError::unsupported_image_type,
            "what does not open is refused");
    }
    return 0;
  }
  check(picture->width() > 0 && picture->height() > 0, "an open picture has a size");
  check(picture->bytes() == bytes, "the picture keeps its bytes");
  if (auto format = announced(bytes))
    check(picture->format() == *format, "the format the first bytes announce");

  const std::int64_t pixels = static_cast<std::int64_t>(picture->width()) * picture->height();
  if (photo_has_too_many_pixels(picture->width(), picture->height())) {
    auto refused = prepare(bytes);
    check(!refused && refused.error() == PhotoError::avatar_too_large, "too many pixels are refused");
    return 0;
  }
  if (pixels > kDecodeBudgetPixels) return 0;

  const bool decodes = picture->decodes();
  auto prepared = prepare(bytes);
  if (!decodes) {
    check(!prepared && prepared.error() == PhotoError::unsupported_image_type,
          "what does not decode is refused");
    return 0;
  }

  const PixelSize small = fit_in_square(picture->width(), picture->height(), kSmallBox);
  if (auto jpeg = picture->encode_jpeg(small.width, small.height, 80)) {
    auto again = RasterPicture::open(*jpeg);
    check(again.has_value() && again->format() == RasterFormat::jpeg, "the re-encoded picture is a JPEG");
    check(again->width() == small.width && again->height() == small.height, "of the asked size");
    check(again->decodes(), "that decodes");
  }

  if (!prepared) return 0;  // a picture libvips cannot convert to sRGB, for one
  if (prepared->format == PhotoFormat::jpeg && prepared->bytes != bytes) {
    auto out = RasterPicture::open(prepared->bytes);
    check(out.has_value() && out->format() == RasterFormat::jpeg, "the prepared photo is a JPEG");
    check(out->width() <= kPhotoTargetBox && out->height() <= kPhotoTargetBox, "within the box");
    check(photo_fits_upload_limit(prepared->bytes.size()), "within the upload limit");
  } else {
    check(prepared->bytes == bytes, "a photo kept goes out byte for byte");
    check(photo_format_of(bytes) == prepared->format, "in the format it announces");
    check(photo_small_enough_to_keep(picture->width(), picture->height(), size),
          "only a small photo is kept");
  }
  return 0;
}
