#pragma once
// Raster pictures held in memory: recognise, read the header, decode, re-encode as JPEG.
//
// Only PNG, JPEG, WebP, GIF and TIFF are read; drawings (SVG), documents (PDF) and whatever else
// the image library could open through other loaders are refused as "not a picture".
// Every operation starts from the bytes again and keeps no decoded pixels between calls.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velto {

enum class RasterFormat { png, jpeg, webp, gif, tiff };

// Decoded pixels: rows of 8-bit red, green, blue and alpha, the colours premultiplied by the
// alpha, `width * 4` bytes a row, top row first.
struct RgbaPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;
};

class RasterPicture {
 public:
  // Takes the bytes over and reads the header only (no pixel is decoded). Nothing when the bytes
  // are not one of the five formats or their header cannot be read.
  static std::optional<RasterPicture> open(std::vector<std::uint8_t> bytes);

  RasterPicture(RasterPicture&&) noexcept = default;
  RasterPicture& operator=(RasterPicture&&) noexcept = default;
  RasterPicture(const RasterPicture&) = delete;
  RasterPicture& operator=(const RasterPicture&) = delete;

  RasterFormat format() const { return format_; }
  // The size the header declares (for GIF and TIFF: the first page).
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take_bytes() && { return std::move(bytes_); }

  // Decodes every pixel; false on any decoding error, a truncated file included.
  bool decodes() const;

  // Decodes every pixel (nothing on any decoding error, as decodes() fails) and shrinks the
  // picture by one factor, never enlarging it, until its shorter side is at most `short_side` and
  // its longer at most `long_side` (neither below one pixel); in sRGB, opaque when it has no
  // alpha channel.
  std::optional<RgbaPixels> decode_rgba(int short_side, int long_side) const;

  // Scales to exactly `width` x `height` (area resampling, separate horizontal and vertical
  // factors), converts to sRGB, keeps the first three bands (an alpha channel is dropped, not
  // blended), casts to 8 bits and encodes a baseline JPEG of `quality` without metadata.
  // Nothing when decoding or encoding fails.
  std::optional<std::vector<std::uint8_t>> encode_jpeg(int width, int height, int quality) const;

 private:
  RasterPicture(std::vector<std::uint8_t> bytes, RasterFormat format, int width, int height)
      : bytes_(std::move(bytes)), format_(format), width_(width), height_(height) {}

  std::vector<std::uint8_t> bytes_;
  RasterFormat format_;
  int width_;
  int height_;
};

}  // namespace velto
