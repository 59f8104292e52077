#include "api/picture/raster_picture.hpp"

#include <dlfcn.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/library_symbols.hpp"

namespace velto {

namespace {

// libvips, opened on the first picture: the library and everything it links (some fifty
// libraries for formats we never read) would otherwise load with the program and slow every
// start. The calls we make, looked up once.
struct Vips {
  decltype(&::vips_version) version;
  decltype(&::vips_init) init;
  decltype(&::vips_error_clear) error_clear;
  decltype(&::vips_cache_set_max) cache_set_max;
  decltype(&::vips_cache_set_max_mem) cache_set_max_mem;
  decltype(&::vips_cache_set_max_files) cache_set_max_files;
  decltype(&::vips_block_untrusted_set) block_untrusted_set;
  decltype(&::vips_foreign_find_load_buffer) find_load_buffer;
  decltype(&::vips_pngload_buffer) pngload_buffer;
  decltype(&::vips_jpegload_buffer) jpegload_buffer;
  decltype(&::vips_webpload_buffer) webpload_buffer;
  decltype(&::vips_gifload_buffer) gifload_buffer;
  decltype(&::vips_tiffload_buffer) tiffload_buffer;
  decltype(&::vips_image_get_width) image_get_width;
  decltype(&::vips_image_get_height) image_get_height;
  decltype(&::vips_image_get_bands) image_get_bands;
  decltype(&::vips_avg) avg;
  decltype(&::vips_resize) resize;
  decltype(&::vips_colourspace) colourspace;
  decltype(&::vips_extract_band) extract_band;
  decltype(&::vips_cast_uchar) cast_uchar;
  decltype(&::vips_jpegsave_buffer) jpegsave_buffer;
  decltype(&::vips_bandjoin_const1) bandjoin_const1;
  decltype(&::vips_premultiply) premultiply;
  decltype(&::vips_image_write_to_memory) write_to_memory;
};

// libvips is set up once per process. Its operation cache is switched off, so nothing decoded for
// one picture is kept for the next, and loaders libvips itself marks as unsafe stay blocked. None
// when the library cannot be opened, lacks a call we make, or has another ABI than the headers
// we were built with: then no picture opens.
const Vips* vips() {
  static std::once_flag once;
  static Vips v{};
  static bool ready = false;
  std::call_once(once, [] {
    void* library = dlopen(VELTO_VIPS_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    const bool found = look_up(library, "vips_version", v.version) && look_up(library, "vips_init", v.init) &&
                       look_up(library, "vips_error_clear", v.error_clear) &&
                       look_up(library, "vips_cache_set_max", v.cache_set_max) &&
                       look_up(library, "vips_cache_set_max_mem", v.cache_set_max_mem) &&
                       look_up(library, "vips_cache_set_max_files", v.cache_set_max_files) &&
                       look_up(library, "vips_block_untrusted_set", v.block_untrusted_set) &&
                       look_up(library, "vips_foreign_find_load_buffer", v.find_load_buffer) &&
                       look_up(library, "vips_pngload_buffer", v.pngload_buffer) &&
                       look_up(library, "vips_jpegload_buffer", v.jpegload_buffer) &&
                       look_up(library, "vips_webpload_buffer", v.webpload_buffer) &&
                       look_up(library, "vips_gifload_buffer", v.gifload_buffer) &&
                       look_up(library, "vips_tiffload_buffer", v.tiffload_buffer) &&
                       look_up(library, "vips_image_get_width", v.image_get_width) &&
                       look_up(library, "vips_image_get_height", v.image_get_height) &&
                       look_up(library, "vips_image_get_bands", v.image_get_bands) &&
                       look_up(library, "vips_avg", v.avg) && look_up(library, "vips_resize", v.resize) &&
                       look_up(library, "vips_colourspace", v.colourspace) &&
                       look_up(library, "vips_extract_band", v.extract_band) &&
                       look_up(library, "vips_cast_uchar", v.cast_uchar) &&
                       look_up(library, "vips_jpegsave_buffer", v.jpegsave_buffer) &&
                       look_up(library, "vips_bandjoin_const1", v.bandjoin_const1) &&
                       look_up(library, "vips_premultiply", v.premultiply) &&
                       look_up(library, "vips_image_write_to_memory", v.write_to_memory);
    // The library stays open for the life of the process: libvips cannot be shut down and
    // started again.
    if (!found || v.version(3) - v.version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE) return;
    if (v.init("velto") != 0) {
      v.error_clear();
      return;
    }
    v.cache_set_max(0);
    v.cache_set_max_mem(0);
    v.cache_set_max_files(0);
    v.block_untrusted_set(TRUE);
    ready = true;
  });
  return ready ? &v : nullptr;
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
ImagePtr load(const Vips& v, const std::vector<std::uint8_t>& bytes, RasterFormat format, VipsAccess access) {
  void* data = const_cast<std::uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  VipsImage* out = nullptr;
  int rc = -1;
  switch (format) {
    case RasterFormat::png:
      rc = v.pngload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case RasterFormat::jpeg:
      rc = v.jpegload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case RasterFormat::webp:
      rc = v.webpload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case RasterFormat::gif:
      rc = v.gifload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case RasterFormat::tiff:
      rc = v.tiffload_buffer(data, size, &out, "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
      break;
  }
  if (rc != 0) {
    v.error_clear();
    return nullptr;
  }
  return ImagePtr(out);
}

// Runs one libvips operation that makes a new image from `in`; nothing when it fails.
template <class Op>
ImagePtr step(const Vips& v, const ImagePtr& in, Op op) {
  if (!in) return nullptr;
  VipsImage* out = nullptr;
  if (op(in.get(), &out) != 0) {
    v.error_clear();
    return nullptr;
  }
  return ImagePtr(out);
}

}  // namespace

std::optional<RasterPicture> RasterPicture::open(std::vector<std::uint8_t> bytes) {
  const Vips* v = bytes.empty() ? nullptr : vips();
  if (v == nullptr) return std::nullopt;
  const auto format = format_of_loader(v->find_load_buffer(bytes.data(), bytes.size()));
  v->error_clear();
  if (!format) return std::nullopt;
  int width = 0;
  int height = 0;
  {
    ImagePtr header = load(*v, bytes, *format, VIPS_ACCESS_SEQUENTIAL);
    if (!header) return std::nullopt;
    width = v->image_get_width(header.get());
    height = v->image_get_height(header.get());
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  return RasterPicture(std::move(bytes), *format, width, height);
}

bool RasterPicture::decodes() const {
  const Vips* v = vips();
  if (v == nullptr) return false;
  ImagePtr image = load(*v, bytes_, format_, VIPS_ACCESS_SEQUENTIAL);
  if (!image) return false;
  // Averaging pulls every pixel through the decoder without holding the whole picture.
  double mean = 0;
  if (v->avg(image.get(), &mean, nullptr) != 0) {
    v->error_clear();
    return false;
  }
  return true;
}

std::optional<RgbaPixels> RasterPicture::decode_rgba(int short_side, int long_side) const {
  const Vips* v = short_side <= 0 || long_side <= 0 ? nullptr : vips();
  if (v == nullptr) return std::nullopt;
  const double scale = std::min({1.0, static_cast<double>(short_side) / std::min(width_, height_),
                                 static_cast<double>(long_side) / std::max(width_, height_)});
  // Only shrinking: the source streams top to bottom, every pixel through the decoder.
  ImagePtr source = load(*v, bytes_, format_, VIPS_ACCESS_SEQUENTIAL);
  ImagePtr srgb = step(*v, source, [&](VipsImage* in, VipsImage** out) {
    return v->colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
  });
  if (!srgb) return std::nullopt;
  const int bands = v->image_get_bands(srgb.get());
  if (bands < 3) return std::nullopt;
  ImagePtr rgba = bands == 3 ? step(*v, srgb,
                                    [&](VipsImage* in, VipsImage** out) {
                                      return v->bandjoin_const1(in, out, 255.0, nullptr);
                                    })
                             : step(*v, srgb, [&](VipsImage* in, VipsImage** out) {
                                 return v->extract_band(in, out, 0, "n", 4, nullptr);
                               });
  // Premultiplied before resampling, so transparent pixels lend no colour to their neighbours.
  ImagePtr premultiplied = step(
      *v, rgba, [&](VipsImage* in, VipsImage** out) { return v->premultiply(in, out, nullptr); });
  ImagePtr scaled = scale >= 1.0 ? std::move(premultiplied)
                                 : step(*v, premultiplied, [&](VipsImage* in, VipsImage** out) {
                                     return v->resize(in, out, scale, "kernel", VIPS_KERNEL_LINEAR, nullptr);
                                   });
  ImagePtr eight_bit =
      step(*v, scaled, [&](VipsImage* in, VipsImage** out) { return v->cast_uchar(in, out, nullptr); });
  if (!eight_bit) return std::nullopt;
  RgbaPixels pixels;
  pixels.width = v->image_get_width(eight_bit.get());
  pixels.height = v->image_get_height(eight_bit.get());
  size_t length = 0;
  void* memory = v->write_to_memory(eight_bit.get(), &length);
  if (memory == nullptr) {
    v->error_clear();
    return std::nullopt;
  }
  const auto* begin = static_cast<const std::uint8_t*>(memory);
  pixels.bytes.assign(begin, begin + length);
  g_free(memory);
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.bytes.size() != static_cast<size_t>(pixels.width) * pixels.height * 4)
    return std::nullopt;
  return pixels;
}

std::optional<std::vector<std::uint8_t>> RasterPicture::encode_jpeg(int width, int height,
                                                                    int quality) const {
  const Vips* v = width <= 0 || height <= 0 ? nullptr : vips();
  if (v == nullptr) return std::nullopt;
  // Shrinking streams the source top to bottom; enlarging (a source within the box) reads it
  // wherever the resampler asks, which a small picture affords.
  const VipsAccess access =
      std::max(width_, height_) > std::max(width, height) ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM;
  ImagePtr source = load(*v, bytes_, format_, access);
  const double hscale = static_cast<double>(width) / width_;
  const double vscale = static_cast<double>(height) / height_;
  ImagePtr scaled = step(*v, source, [&](VipsImage* in, VipsImage** out) {
    return v->resize(in, out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LINEAR, nullptr);
  });
  ImagePtr srgb = step(*v, scaled, [&](VipsImage* in, VipsImage** out) {
    return v->colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
  });
  if (!srgb || v->image_get_bands(srgb.get()) < 3) return std::nullopt;
  ImagePtr rgb = step(
      *v, srgb, [&](VipsImage* in, VipsImage** out) { return v->extract_band(in, out, 0, "n", 3, nullptr); });
  ImagePtr eight_bit =
      step(*v, rgb, [&](VipsImage* in, VipsImage** out) { return v->cast_uchar(in, out, nullptr); });
  if (!eight_bit) return std::nullopt;

  void* buffer = nullptr;
  size_t length = 0;
  if (v->jpegsave_buffer(eight_bit.get(), &buffer, &length, "Q", quality, "interlace", FALSE, "strip", TRUE,
                         nullptr) != 0) {
    v->error_clear();
    return std::nullopt;
  }
  const auto* begin = static_cast<const std::uint8_t*>(buffer);
  std::vector<std::uint8_t> jpeg(begin, begin + length);
  g_free(buffer);
  return jpeg;
}

}  // namespace velto
