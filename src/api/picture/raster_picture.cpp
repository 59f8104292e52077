#include "api/picture/raster_picture.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace velto {

namespace {

// libvips is set up once per process. Its operation cache is switched off, so nothing decoded for
// one picture is kept for the next, and loaders libvips itself marks as unsafe stay blocked.
bool vips_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    if (VIPS_INIT("velto") != 0) {
      vips_error_clear();
      return;
    }
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_cache_set_max_files(0);
    vips_block_untrusted_set(TRUE);
    ready = true;
  });
  return ready;
}

struct ImageUnref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

// The only loaders we let read outside bytes, by the class name libvips detects from the content.
std::optional<RasterFormat> format_of_loader(const char* loader) {
  if (loader == nullptr) return std::nullopt;
  const std::string_view name(loader);
  if (name == "VipsForeignLoadPngBuffer") return RasterFormat::png;
  if (name == "VipsForeignLoadJpegBuffer") return RasterFormat::jpeg;
  if (name == "VipsForeignLoadWebpBuffer") return RasterFormat::webp;
  if (name == "VipsForeignLoadNsgifBuffer") return RasterFormat::gif;
  if (name == "VipsForeignLoadTiffBuffer") return RasterFormat::tiff;
  return std::nullopt;
}

// A lazily decoded image over `bytes` (which must outlive it); any decoding error fails it.
ImagePtr load(const std::vector<std::uint8_t>& bytes, RasterFormat format, VipsAccess access) {
  void* data = const_cast<std::uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  VipsImage* out = nullptr;
  int rc = -1;
  switch (format) {
    case RasterFormat::png:
      rc = vips_pngload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case RasterFormat::jpeg:
      rc = vips_jpegload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case RasterFormat::webp:
      rc = vips_webpload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case RasterFormat::gif:
      rc = vips_gifload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case RasterFormat::tiff:
      rc = vips_tiffload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
  }
  if (rc != 0) {
    vips_error_clear();
    return nullptr;
  }
  return ImagePtr(out);
}

// Runs one libvips operation that makes a new image from `in`; nothing when it fails.
template <class Op>
ImagePtr step(const ImagePtr& in, Op op) {
  if (!in) return nullptr;
  VipsImage* out = nullptr;
  if (op(in.get(), &out) != 0) {
    vips_error_clear();
    return nullptr;
  }
  return ImagePtr(out);
}

}  // namespace

std::optional<RasterPicture> RasterPicture::open(std::vector<std::uint8_t> bytes) {
  if (bytes.empty() || !vips_ready()) return std::nullopt;
  const auto format = format_of_loader(vips_foreign_find_load_buffer(bytes.data(), bytes.size()));
  vips_error_clear();
  if (!format) return std::nullopt;
  int width = 0;
  int height = 0;
  {
    ImagePtr header = load(bytes, *format, VIPS_ACCESS_SEQUENTIAL);
    if (!header) return std::nullopt;
    width = vips_image_get_width(header.get());
    height = vips_image_get_height(header.get());
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  return RasterPicture(std::move(bytes), *format, width, height);
}

bool RasterPicture::decodes() const {
  if (!vips_ready()) return false;
  ImagePtr image = load(bytes_, format_, VIPS_ACCESS_SEQUENTIAL);
  if (!image) return false;
  // Averaging pulls every pixel through the decoder without holding the whole picture.
  double mean = 0;
  if (vips_avg(image.get(), &mean, nullptr) != 0) {
    vips_error_clear();
    return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> RasterPicture::encode_jpeg(int width, int height,
                                                                    int quality) const {
  if (width <= 0 || height <= 0 || !vips_ready()) return std::nullopt;
  // Shrinking streams the source top to bottom; enlarging (a source within the box) reads it
  // wherever the resampler asks, which a small picture affords.
  const VipsAccess access =
      std::max(width_, height_) > std::max(width, height) ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM;
  ImagePtr source = load(bytes_, format_, access);
  const double hscale = static_cast<double>(width) / width_;
  const double vscale = static_cast<double>(height) / height_;
  ImagePtr scaled = step(source, [&](VipsImage* in, VipsImage** out) {
    return vips_resize(in, out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LINEAR, nullptr);
  });
  ImagePtr srgb = step(scaled, [](VipsImage* in, VipsImage** out) {
    return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
  });
  if (!srgb || vips_image_get_bands(srgb.get()) < 3) return std::nullopt;
  ImagePtr rgb = step(
      srgb, [](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 3, nullptr); });
  ImagePtr eight_bit =
      step(rgb, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
  if (!eight_bit) return std::nullopt;

  void* buffer = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(eight_bit.get(), &buffer, &length, "Q", quality, "interlace", FALSE, "strip", TRUE,
                           nullptr) != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  const auto* begin = static_cast<const std::uint8_t*>(buffer);
  std::vector<std::uint8_t> jpeg(begin, begin + length);
  g_free(buffer);
  return jpeg;
}

}  // namespace velto
