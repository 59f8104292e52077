#pragma once
// Turns a chosen picture file into the profile photo the service stores: a small PNG, JPEG or
// WebP goes out byte for byte, anything else is scaled to fit 512 x 512 and re-encoded as JPEG.
// The limits are small pure functions so that their edges can be tested without such files.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// The three failures, each an error code the service speaks too.
enum class PhotoError { invalid_image_data, unsupported_image_type, avatar_too_large };
std::string_view photo_error_code(PhotoError error);

// The formats a photo goes out in.
enum class PhotoFormat { png, jpeg, webp };
std::string_view photo_mime_type(PhotoFormat format);

struct PreparedPhoto {
  std::vector<std::uint8_t> bytes;
  PhotoFormat format = PhotoFormat::jpeg;
};

inline constexpr std::uint64_t kPhotoFileLimitBytes = 50'000'000;
inline constexpr std::uint64_t kPhotoPixelLimit = 100'000'000;
inline constexpr int kPhotoKeepLimitPixels = 640;
inline constexpr std::uint64_t kPhotoKeepLimitBytes = 1'350'000;
inline constexpr int kPhotoTargetBox = 512;
inline constexpr int kPhotoJpegQuality = 86;
inline constexpr std::uint64_t kPhotoUploadLimitBytes = 1'500'000;

// A chosen file too big to read at all.
bool photo_file_too_large(std::uint64_t file_bytes);
// A picture too big to decode, by the size its header declares.
bool photo_has_too_many_pixels(std::int64_t width, std::int64_t height);
// Whether a decoded picture of this size, from a file of this size, may go out unchanged (its
// format must also be one of the three photo formats).
bool photo_small_enough_to_keep(std::int64_t width, std::int64_t height, std::uint64_t file_bytes);
// Whether a re-encoded photo is small enough to upload.
bool photo_fits_upload_limit(std::uint64_t jpeg_bytes);
// The photo format the first bytes announce (PNG, then JPEG, then WebP), if any.
std::optional<PhotoFormat> photo_format_of(std::span<const std::uint8_t> bytes);

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
// The size that fits a `box` x `box` square with the same aspect ratio, enlarging a smaller
// picture; each side is rounded half away from zero and is at least 1.
PixelSize fit_in_square(std::int64_t width, std::int64_t height, int box);

// Reads, checks and, when needed, re-encodes the picture at `path`.
std::expected<PreparedPhoto, PhotoError> prepare_profile_photo(const std::filesystem::path& path);

// "data:<mime>;base64,<standard Base64 with padding>".
std::string photo_data_url(const PreparedPhoto& photo);

}  // namespace velto
