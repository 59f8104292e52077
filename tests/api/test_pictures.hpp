#pragma once
// Pictures made for the tests with libvips: solid colours and noise in any raster format, PNG
// headers patched to declare another size, PNGs padded to an exact file size.

#include <vips/vips.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velto::test {

using Bytes = std::vector<std::uint8_t>;

inline void vips_started() {
  static const bool ok = VIPS_INIT("velto-tests") == 0;
  if (!ok) throw std::runtime_error("libvips did not start");
}

struct VipsRef {
  VipsImage* image = nullptr;
  explicit VipsRef(VipsImage* i = nullptr) : image(i) {}
  VipsRef(VipsRef&& o) noexcept : image(std::exchange(o.image, nullptr)) {}
  VipsRef& operator=(VipsRef&& o) noexcept {
    std::swap(image, o.image);
    return *this;
  }
  ~VipsRef() {
    if (image != nullptr) g_object_unref(image);
  }
};

inline void check(int rc, const char* what) {
  if (rc != 0) {
    std::string message = std::string(what) + ": " + vips_error_buffer();
    vips_error_clear();
    throw std::runtime_error(message);
  }
}

// A picture of one colour; `colour` has one value per band (1 grey, 3 RGB, 4 RGBA, ...).
inline VipsRef solid_image(int width, int height, const std::vector<double>& colour) {
  vips_started();
  VipsImage* black = nullptr;
  check(vips_black(&black, width, height, "bands", static_cast<int>(colour.size()), nullptr), "black");
  VipsRef b(black);
  std::vector<double> ones(colour.size(), 1.0);
  VipsImage* tinted = nullptr;
  check(vips_linear(b.image, &tinted, ones.data(), const_cast<double*>(colour.data()),
                    static_cast<int>(colour.size()), "uchar", TRUE, nullptr),
        "linear");
  VipsRef t(tinted);
  VipsImage* out = nullptr;
  const auto interpretation = colour.size() >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W;
  check(vips_copy(t.image, &out, "interpretation", interpretation, nullptr), "copy");
  return VipsRef(out);
}

// RGB noise: compresses badly, so its files are large.
inline VipsRef noise_image(int width, int height) {
  vips_started();
  VipsImage* noise = nullptr;
  check(vips_gaussnoise(&noise, width * 3, height, "mean", 128.0, "sigma", 60.0, nullptr), "noise");
  VipsRef n(noise);
  VipsImage* cast = nullptr;
  check(vips_cast_uchar(n.image, &cast, nullptr), "cast");
  VipsRef c(cast);
  // Three planes side by side, joined as bands.
  VipsImage* r = nullptr;
  VipsImage* gr = nullptr;
  VipsImage* bl = nullptr;
  check(vips_extract_area(c.image, &r, 0, 0, width, height, nullptr), "r");
  VipsRef rr(r);
  check(vips_extract_area(c.image, &gr, width, 0, width, height, nullptr), "g");
  VipsRef gg(gr);
  check(vips_extract_area(c.image, &bl, 2 * width, 0, width, height, nullptr), "b");
  VipsRef bb(bl);
  VipsImage* joined = nullptr;
  VipsImage* planes[] = {rr.image, gg.image, bb.image};
  check(vips_bandjoin(planes, &joined, 3, nullptr), "bandjoin");
  VipsRef j(joined);
  VipsImage* out = nullptr;
  check(vips_copy(j.image, &out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr), "copy");
  return VipsRef(out);
}

// The picture saved by the saver that `suffix` names (".png", ".jpg", ".gif", ...); extra saver
// options may follow the suffix in libvips' bracket form (".jpg[Q=90]").
inline Bytes encode(const VipsRef& image, const std::string& suffix) {
  void* buffer = nullptr;
  size_t length = 0;
  check(vips_image_write_to_buffer(image.image, suffix.c_str(), &buffer, &length, nullptr), "save");
  Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
  g_free(buffer);
  return bytes;
}

struct Decoded {
  int width = 0;
  int height = 0;
  int bands = 0;
  std::vector<double> pixel;  // the centre pixel
};

// Decodes bytes of any format libvips reads (used to look at what the code under test made).
inline Decoded decode(const Bytes& bytes) {
  vips_started();
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  if (image == nullptr) check(-1, "decode");
  VipsRef ref(image);
  Decoded d{vips_image_get_width(image), vips_image_get_height(image), vips_image_get_bands(image), {}};
  double* values = nullptr;
  int n = 0;
  check(vips_getpoint(image, &values, &n, d.width / 2, d.height / 2, nullptr), "getpoint");
  d.pixel.assign(values, values + n);
  g_free(values);
  return d;
}

inline std::uint32_t crc32(const std::uint8_t* data, size_t length) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

inline void put_be32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// A PNG whose header declares `width` x `height` (its pixel data stays that of the original).
inline Bytes png_declaring(Bytes png, std::uint32_t width, std::uint32_t height) {
  // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC.
  put_be32(&png[16], width);
  put_be32(&png[20], height);
  put_be32(&png[29], crc32(&png[12], 17));
  return png;
}

// The PNG grown to exactly `size` bytes by a private ancillary chunk before IEND.
inline Bytes png_padded_to(Bytes png, size_t size) {
  constexpr size_t kChunkOverhead = 12;
  if (size < png.size() + kChunkOverhead) throw std::runtime_error("PNG already too large to pad");
  const size_t data_length = size - png.size() - kChunkOverhead;
  Bytes chunk(kChunkOverhead + data_length, 0);
  put_be32(&chunk[0], static_cast<std::uint32_t>(data_length));
  const char type[] = {'v', 'l', 'P', 'd'};  // ancillary, private, safe to copy
  std::copy(type, type + 4, chunk.begin() + 4);
  put_be32(&chunk[8 + data_length], crc32(&chunk[4], 4 + data_length));
  png.insert(png.end() - kChunkOverhead, chunk.begin(), chunk.end());  // IEND is the last 12 bytes
  return png;
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace velto::test
