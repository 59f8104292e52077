/*
 * Reads a picture file under a size cap, then checks the pixel count its header declares before
 * decoding anything. It then either keeps the bytes as they are or has RasterPicture resize the
 * picture and re-encode it as JPEG. The limits are applied in order: the file size while reading,
 * the pixel count from the header, the keep limits, and finally the upload limit on the re-encoded
 * JPEG. photo_data_url turns the prepared result into a Base64 data URL.
 */
#include "api/picture/photo_preparation.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "api/picture/raster_picture.hpp"

namespace velto {

namespace {

// The whole regular file at `path`, refused unread when it is over the file limit.
std::expected<std::vector<std::uint8_t>, PhotoError> read_photo_file(const std::filesystem::path& path) {
  // Not blocking on open: a named pipe in place of a file must not hold the thread.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // Every failure to open maps to invalid_image_data, so a missing file and an unreadable one look
  // the same to the caller.
  if (fd < 0) return std::unexpected(PhotoError::invalid_image_data);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Anything that is not a regular file, such as a directory or a device, is refused before a
  // single byte is read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return std::unexpected(PhotoError::invalid_image_data);
  if (photo_file_too_large(static_cast<std::uint64_t>(info.st_size))) {
    return std::unexpected(PhotoError::avatar_too_large);
  }
  std::vector<std::uint8_t> bytes;
  // st_size serves only as a capacity hint; the loop reads until end of file.
  bytes.reserve(static_cast<size_t>(info.st_size));
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // Any other read error, including EAGAIN from the non-blocking descriptor, refuses the file.
    if (got < 0) return std::unexpected(PhotoError::invalid_image_data);
    if (got == 0) break;
    // A file that grew since it was measured is held to the same limit.
    if (photo_file_too_large(bytes.size() + static_cast<size_t>(got))) {
      return std::unexpected(PhotoError::avatar_too_large);
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  if (sodium_init() < 0) std::abort();  // a broken library: nothing sensible to send
  // The encoded length leaves room for a terminating zero, which the resize below drops; 3 bytes
  // give 4 characters plus the zero, so the capacity is 5.
  const size_t capacity = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string text(capacity, '\0');
  sodium_bin2base64(text.data(), capacity, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(capacity - 1);  // the terminating zero
  return text;
}

}  // namespace

std::string_view photo_error_code(PhotoError error) {
  switch (error) {
    case PhotoError::invalid_image_data:
      return "invalid_image_data";
    case PhotoError::unsupported_image_type:
      return "unsupported_image_type";
    case PhotoError::avatar_too_large:
      return "avatar_too_large";
  }
  return "invalid_image_data";
}

std::string_view photo_mime_type(PhotoFormat format) {
  switch (format) {
    case PhotoFormat::png:
      return "image/png";
    case PhotoFormat::jpeg:
      return "image/jpeg";
    case PhotoFormat::webp:
      return "image/webp";
  }
  return "image/jpeg";
}

bool photo_file_too_large(std::uint64_t file_bytes) { return file_bytes > kPhotoFileLimitBytes; }

bool photo_has_too_many_pixels(std::int64_t width, std::int64_t height) {
  // A non-positive side never counts as too many pixels. Otherwise the integer division is exact
  // for this test: with height 10000, width 10001 exceeds 100'000'000 / 10000 = 10000 and is
  // refused, while 10000 x 10000 passes.
  if (width <= 0 || height <= 0) return false;
  // width * height > limit, without overflowing
  return width > static_cast<std::int64_t>(kPhotoPixelLimit) / height;
}

bool photo_small_enough_to_keep(std::int64_t width, std::int64_t height, std::uint64_t file_bytes) {
  return width <= kPhotoKeepLimitPixels && height <= kPhotoKeepLimitPixels &&
         file_bytes <= kPhotoKeepLimitBytes;
}

bool photo_fits_upload_limit(std::uint64_t jpeg_bytes) { return jpeg_bytes <= kPhotoUploadLimitBytes; }

std::optional<PhotoFormat> photo_format_of(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  auto starts_with = [&](std::span<const std::uint8_t> prefix, size_t at = 0) {
    return bytes.size() >= at + prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin() + at);
  };
  if (starts_with(kPng)) return PhotoFormat::png;
  if (starts_with(kJpeg)) return PhotoFormat::jpeg;
  static constexpr std::uint8_t kRiff[] = {'R', 'I', 'F', 'F'};
  static constexpr std::uint8_t kWebp[] = {'W', 'E', 'B', 'P'};
  // WebP needs both markers, the second at offset 8, and starts_with checks the length first, so
  // short input simply fails.
  if (starts_with(kRiff) && starts_with(kWebp, 8)) return PhotoFormat::webp;
  return std::nullopt;
}

PixelSize fit_in_square(std::int64_t width, std::int64_t height, int box) {
  if (width <= 0 || height <= 0 || box <= 0) return {};
  // Taking the smaller ratio keeps the whole picture inside the box: 2000 x 1000 in a box of 512
  // gives a factor of 0.256, so 512 x 256.
  const double factor = std::min(static_cast<double>(box) / static_cast<double>(width),
                                 static_cast<double>(box) / static_cast<double>(height));
  auto side = [&](std::int64_t length) {
    const double scaled = std::round(static_cast<double>(length) * factor);  // halves away from zero
    // The clamp keeps a thin side at 1 pixel or more: 10000 x 5 in a box of 512 scales the short
    // side to 0.256, which rounds to 0 and is clamped to 1.
    return static_cast<int>(std::clamp(scaled, 1.0, static_cast<double>(box)));
  };
  return {side(width), side(height)};
}

std::expected<PreparedPhoto, PhotoError> prepare_profile_photo(const std::filesystem::path& path) {
  auto bytes = read_photo_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  const std::uint64_t file_bytes = bytes->size();
  // The format is taken from the bytes before they move into the picture; only PNG, JPEG or WebP
  // can be kept, so GIF or TIFF is always re-encoded.
  const auto kept_format = photo_format_of(*bytes);

  // The header alone tells the size; nothing is decoded before the pixel limit is checked.
  auto picture = RasterPicture::open(std::move(*bytes));
  if (!picture) return std::unexpected(PhotoError::unsupported_image_type);
  if (photo_has_too_many_pixels(picture->width(), picture->height())) {
    return std::unexpected(PhotoError::avatar_too_large);
  }
  // Only this step decodes every pixel, so a truncated or corrupt body is refused here rather than
  // during the JPEG encode.
  if (!picture->decodes()) return std::unexpected(PhotoError::unsupported_image_type);

  // A 600 x 400 PNG of 800'000 bytes goes out unchanged, while the same picture at 700 x 400, or
  // at more than 1'350'000 bytes, is re-encoded.
  if (kept_format && photo_small_enough_to_keep(picture->width(), picture->height(), file_bytes)) {
    return PreparedPhoto{std::move(*picture).take_bytes(), *kept_format};
  }
  const PixelSize target = fit_in_square(picture->width(), picture->height(), kPhotoTargetBox);
  auto jpeg = picture->encode_jpeg(target.width, target.height, kPhotoJpegQuality);
  if (!jpeg) return std::unexpected(PhotoError::invalid_image_data);
  if (!photo_fits_upload_limit(jpeg->size())) return std::unexpected(PhotoError::avatar_too_large);
  return PreparedPhoto{std::move(*jpeg), PhotoFormat::jpeg};
}

std::string photo_data_url(const PreparedPhoto& photo) {
  std::string url = "data:";
  url += photo_mime_type(photo.format);
  url += ";base64,";
  url += base64(photo.bytes);
  return url;
}

}  // namespace velto
