// Preparing a chosen picture file as the profile photo: limits, kept files, re-encoded JPEGs.

#include "api/picture/photo_preparation.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>

#include "api/picture/raster_picture.hpp"
#include "api/test_pictures.hpp"
#include "support/temp_dir.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

TEST(PhotoLimits, EdgesOfEveryThreshold) {
  struct KeepCase {
    int width, height;
    std::uint64_t bytes;
    bool kept;
  };
  // A picture is kept only if both sides are at most 640 and it has at most 1,350,000 bytes, and
  // each edge is inclusive. A 1x1 picture of zero bytes is also kept.
  for (const auto& c : {KeepCase{640, 640, 1'350'000, true}, KeepCase{641, 640, 1'350'000, false},
                        KeepCase{640, 641, 1'350'000, false}, KeepCase{640, 640, 1'350'001, false},
                        KeepCase{1, 1, 0, true}}) {
    EXPECT_EQ(photo_small_enough_to_keep(c.width, c.height, c.bytes), c.kept)
        << c.width << "x" << c.height << " " << c.bytes;
  }
  EXPECT_TRUE(photo_fits_upload_limit(1'500'000));
  EXPECT_FALSE(photo_fits_upload_limit(1'500'001));
  EXPECT_FALSE(photo_file_too_large(50'000'000));
  EXPECT_TRUE(photo_file_too_large(50'000'001));
  // 10,000 x 10,000 is exactly 100,000,000 pixels and passes, while one more row fails.
  EXPECT_FALSE(photo_has_too_many_pixels(10'000, 10'000));
  EXPECT_TRUE(photo_has_too_many_pixels(10'000, 10'001));
  EXPECT_TRUE(photo_has_too_many_pixels(20'000, 20'000));
  EXPECT_TRUE(photo_has_too_many_pixels(1, 100'000'001));
  // The product here, 1.6e19, is beyond the int64 range, so the check must not rely on a plain
  // multiplication.
  EXPECT_TRUE(photo_has_too_many_pixels(4'000'000'000LL, 4'000'000'000LL));  // no overflow
}

TEST(PhotoLimits, FitInSquareKeepsAspectAndEnlarges) {
  struct Case {
    std::int64_t width, height;
    PixelSize fitted;
  };
  // The longer side becomes 512 and the shorter is scaled by the same factor. For 641x640,
  // 640*512/641 = 511.2 gives 511. For 10000x5, 5*512/10000 = 0.256 still gives 1. Small pictures
  // are enlarged: 100x50 becomes 512x256.
  for (const auto& c : {Case{4000, 3000, {512, 384}}, Case{3000, 4000, {384, 512}}, Case{10000, 5, {512, 1}},
                        Case{100, 50, {512, 256}}, Case{641, 640, {512, 511}}, Case{641, 641, {512, 512}},
                        Case{1, 1, {512, 512}}, Case{5, 10000, {1, 512}}}) {
    EXPECT_EQ(fit_in_square(c.width, c.height, 512), c.fitted) << c.width << "x" << c.height;
  }
}

TEST(PhotoLimits, FormatFromFirstBytes) {
  struct Case {
    Bytes bytes;
    std::optional<PhotoFormat> format;
  };
  const Bytes webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  const Bytes short_webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B'};
  // The format is judged only by the first bytes, and each signature must be complete: one byte
  // short gives nothing. WebP needs "RIFF", then any four bytes, then "WEBP". GIF is not
  // recognised, and empty input gives nothing.
  for (const auto& c : {Case{{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, PhotoFormat::png},
                        Case{{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, std::nullopt},
                        Case{{0xFF, 0xD8, 0xFF}, PhotoFormat::jpeg}, Case{{0xFF, 0xD8}, std::nullopt},
                        Case{webp, PhotoFormat::webp}, Case{short_webp, std::nullopt},
                        Case{{'G', 'I', 'F', '8', '9', 'a'}, std::nullopt}, Case{{}, std::nullopt}}) {
    EXPECT_EQ(photo_format_of(c.bytes), c.format);
  }
}

TEST(PhotoDataUrl, StandardBase64WithPadding) {
  // Standard base64: four bytes leave one byte past a full group, so two '=' pads follow. Three
  // bytes need no padding, and an empty picture leaves only the prefix.
  EXPECT_EQ(photo_data_url({{'a', 'b', 'c', 'd'}, PhotoFormat::png}), "data:image/png;base64,YWJjZA==");
  EXPECT_EQ(photo_data_url({{0xFB, 0xFF}, PhotoFormat::jpeg}), "data:image/jpeg;base64,+/8=");
  EXPECT_EQ(photo_data_url({{'a', 'b', 'c'}, PhotoFormat::webp}), "data:image/webp;base64,YWJj");
  EXPECT_EQ(photo_data_url({{}, PhotoFormat::png}), "data:image/png;base64,");
}

// --- The whole preparation, on files made here. ---

struct Kept {
  // For a file passed through unchanged: its expected format.
  PhotoFormat format;
};
struct Reencoded {
  // For a file turned into a JPEG: its expected size.
  int width, height;
};
using Outcome = std::variant<Kept, Reencoded, PhotoError>;

struct PictureCase {
  std::string name;
  std::function<void(const fs::path&)> make;  // writes the file (or not)
  Outcome expected;
};

class PreparePhoto : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) const { return dir_.path() / name; }

  // The original bytes are read before preparing, unless the path is missing, is a directory, or
  // is 10,000,000 bytes or more; this keeps the sparse 60 MB file unread. The result is then
  // judged by error code, by byte equality for a kept file, or by decoded size for a new JPEG.
  void expect(const PictureCase& c) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(c.name);
    c.make(path);
    Bytes original;
    if (fs::is_regular_file(path) && fs::file_size(path) < 10'000'000) {
      std::ifstream in(path, std::ios::binary);
      original.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto result = prepare_profile_photo(path);
    if (const auto* error = std::get_if<PhotoError>(&c.expected)) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(photo_error_code(result.error()), photo_error_code(*error));
      return;
    }
    ASSERT_TRUE(result.has_value()) << photo_error_code(result.error());
    if (const auto* kept = std::get_if<Kept>(&c.expected)) {
      EXPECT_EQ(result->format, kept->format);
      EXPECT_TRUE(result->bytes == original) << "a kept file goes out byte for byte";
      return;
    }
    const auto& size = std::get<Reencoded>(c.expected);
    EXPECT_EQ(result->format, PhotoFormat::jpeg);
    const auto decoded = test::decode(result->bytes);
    EXPECT_EQ(decoded.width, size.width);
    EXPECT_EQ(decoded.height, size.height);
    // Three bands: the new JPEG has colour channels and no alpha.
    EXPECT_EQ(decoded.bands, 3);
  }

  test::TempDir dir_;
};

std::function<void(const fs::path&)> writes(Bytes bytes) {
  // The lambda owns its moved-in bytes, so each case writes its file when expect runs, not when
  // the table is built.
  return [bytes = std::move(bytes)](const fs::path& path) { test::write_file(path, bytes); };
}

TEST_F(PreparePhoto, TableOfPictures) {
  const Bytes small_png = test::encode(test::solid_image(640, 640, {10, 120, 200}), ".png");
  const Bytes wide_png = test::encode(test::solid_image(641, 641, {10, 120, 200}), ".png");
  const Bytes noisy_png = test::encode(test::noise_image(300, 300), ".png");
  // The first half of the noisy PNG, so the file starts like a PNG but cannot decode.
  const Bytes truncated_png(noisy_png.begin(), noisy_png.begin() + static_cast<long>(noisy_png.size() / 2));

  const std::vector<PictureCase> cases = {
      {"limit.png", writes(test::png_padded_to(small_png, 1'350'000)), Kept{PhotoFormat::png}},
      {"one-byte-more.png", writes(test::png_padded_to(small_png, 1'350'001)), Reencoded{512, 512}},
      {"wider.png", writes(wide_png), Reencoded{512, 512}},
      {"small.jpg", writes(test::encode(test::noise_image(100, 50), ".jpg")), Kept{PhotoFormat::jpeg}},
      {"small.webp", writes(test::encode(test::solid_image(100, 50, {1, 2, 3}), ".webp")), Kept{PhotoFormat::webp}},
      {"small.gif", writes(test::encode(test::solid_image(100, 50, {200, 10, 10}), ".gif")), Reencoded{512, 256}},
      {"small.tif", writes(test::encode(test::solid_image(100, 50, {200, 10, 10}), ".tif")), Reencoded{512, 256}},
      {"grey.png", writes(test::encode(test::solid_image(800, 400, {90}), ".png")), Reencoded{512, 256}},
      {"landscape.png", writes(test::encode(test::solid_image(4000, 3000, {0, 0, 0}), ".png")), Reencoded{512, 384}},
      {"portrait.png", writes(test::encode(test::solid_image(3000, 4000, {0, 0, 0}), ".png")), Reencoded{384, 512}},
      {"strip.png", writes(test::encode(test::solid_image(10000, 5, {0, 0, 0}), ".png")), Reencoded{512, 1}},
      {"truncated.png", writes(truncated_png), PhotoError::unsupported_image_type},
      {"drawing.svg",
       [](const fs::path& p) {
         test::write_file(p, std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                                         "<rect width=\"64\" height=\"64\" fill=\"red\"/></svg>"));
       },
       PhotoError::unsupported_image_type},
      {"notes.png", [](const fs::path& p) { test::write_file(p, std::string("just some text\n")); },
       PhotoError::unsupported_image_type},
      {"empty.png", [](const fs::path& p) { test::write_file(p, std::string()); }, PhotoError::unsupported_image_type},
      {"missing.png", [](const fs::path&) {}, PhotoError::invalid_image_data},
      {"folder.png", [](const fs::path& p) { fs::create_directory(p); }, PhotoError::invalid_image_data},
  };
  for (const auto& c : cases) expect(c);
}

// The limits come before any decoding: neither of these files decodes at all, so a decode
// would answer "unsupported_image_type".
TEST_F(PreparePhoto, OversizedFileOrPictureRefusedBeforeDecoding) {
  const Bytes tiny = test::encode(test::solid_image(8, 8, {1, 2, 3}), ".png");
  // The header claims 20,000 x 20,000, which is 400,000,000 pixels, over the limit. open reads
  // that size even though the data cannot decode.
  const Bytes huge_header = test::png_declaring(tiny, 20'000, 20'000);
  auto picture = RasterPicture::open(huge_header);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width(), 20'000);
  EXPECT_FALSE(picture->decodes());

  expect({"declares-20000.png", writes(huge_header), PhotoError::avatar_too_large});
  // 60,000,000 bytes is over the 50,000,000-byte file limit, so the file is refused by its size
  // alone.
  expect({"sixty-megabytes.png",
          [&tiny](const fs::path& p) {
            test::write_file(p, tiny);
            fs::resize_file(p, 60'000'000);  // sparse: nothing of it is ever read
          },
          PhotoError::avatar_too_large});
}

TEST_F(PreparePhoto, ReencodedJpegIsBaselineWithoutMetadata) {
  const Bytes source = test::encode(test::noise_image(700, 700), ".jpg[Q=95,profile=srgb]");
  // The source is first shown to carry an ICC profile, so its absence in the output proves it was
  // stripped.
  ASSERT_NE(std::string(source.begin(), source.end()).find("ICC_PROFILE"), std::string::npos);
  test::write_file(file("big.jpg"), source);
  const auto result = prepare_profile_photo(file("big.jpg"));
  ASSERT_TRUE(result.has_value());
  const std::string jpeg(result->bytes.begin(), result->bytes.end());
  EXPECT_EQ(jpeg.find("ICC_PROFILE"), std::string::npos);
  EXPECT_EQ(jpeg.find("Exif"), std::string::npos);
  EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos) << "baseline frame";
  EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos) << "no progressive frame";
}

// Transparent pixels keep their stored colour: the alpha channel is dropped, not blended over
// black or white.
TEST_F(PreparePhoto, AlphaIsDroppedWithoutBlending) {
  // Alpha 0 is fully transparent. At 700x700 the picture must be re-encoded, and the stored colour
  // should come back within 4 per channel.
  test::write_file(file("clear.png"), test::encode(test::solid_image(700, 700, {200, 30, 60, 0}), ".png"));
  const auto result = prepare_profile_photo(file("clear.png"));
  ASSERT_TRUE(result.has_value());
  const auto decoded = test::decode(result->bytes);
  ASSERT_EQ(decoded.pixel.size(), 3u);
  EXPECT_NEAR(decoded.pixel[0], 200, 4);
  EXPECT_NEAR(decoded.pixel[1], 30, 4);
  EXPECT_NEAR(decoded.pixel[2], 60, 4);
}

TEST(RasterPictureOpen, RefusesWhatIsNotARasterPicture) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  const std::string pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
  // SVG, PDF, plain text and empty input are all refused when opened.
  for (const std::string& text : {svg, pdf, std::string("hello"), std::string()}) {
    EXPECT_FALSE(RasterPicture::open(Bytes(text.begin(), text.end())).has_value()) << text;
  }
}

// Decoded for showing: shrunk by one factor until both limits hold, never enlarged, premultiplied,
// opaque without alpha; a picture that does not decode whole gives nothing.
TEST(RasterPictureDecode, ShrinksWithinBothSidesAndPremultiplies) {
  struct Case {
    const char* name;
    Bytes bytes;
    int width, height;  // 0: nothing decoded
    std::array<int, 4> first_pixel;
  };
  const Bytes opaque = test::encode(test::solid_image(600, 300, {200, 100, 50}), ".png");
  // The limits are 256 and 1024. One factor is chosen so that the shorter side is at most 256 and
  // the longer at most 1024. For 600x300 that factor is 256/300, giving 512x256. For 4000x400 it
  // is 1024/4000, giving 1024x102. 40x30 is not enlarged. Half alpha premultiplies 200 to about
  // 100. A truncated file opens but does not decode.
  const Case cases[] = {
      {"wide", opaque, 512, 256, {200, 100, 50, 255}},
      {"tall jpeg", test::encode(test::solid_image(300, 900, {10, 200, 90}), ".jpg[Q=95]"), 256, 768,
       {10, 200, 90, 255}},
      {"long strip", test::encode(test::solid_image(4000, 400, {10, 20, 30}), ".png"), 1024, 102,
       {10, 20, 30, 255}},
      {"one pixel high", test::encode(test::solid_image(8000, 1, {90, 80, 70}), ".png"), 1024, 1, {90, 80, 70, 255}},
      {"small", test::encode(test::solid_image(40, 30, {1, 2, 3}), ".webp[lossless]"), 40, 30, {1, 2, 3, 255}},
      {"grey", test::encode(test::solid_image(20, 20, {128}), ".png"), 20, 20, {128, 128, 128, 255}},
      {"half transparent", test::encode(test::solid_image(20, 20, {200, 100, 50, 128}), ".png"), 20, 20,
       {100, 50, 25, 128}},
      {"truncated", Bytes(opaque.begin(), opaque.begin() + static_cast<long>(opaque.size() / 2)), 0, 0, {}},
  };
  for (const Case& c : cases) {
    auto picture = RasterPicture::open(c.bytes);
    ASSERT_TRUE(picture.has_value()) << c.name;
    auto pixels = picture->decode_rgba(256, 1024);
    ASSERT_EQ(pixels.has_value(), c.width > 0) << c.name;
    if (!pixels) continue;
    EXPECT_EQ(pixels->width, c.width) << c.name;
    EXPECT_EQ(pixels->height, c.height) << c.name;
    // Four bytes per pixel. Only the first pixel's bands are compared below, within 3.
    ASSERT_EQ(pixels->bytes.size(), static_cast<size_t>(c.width) * c.height * 4) << c.name;
    for (int band = 0; band < 4; ++band) {
      EXPECT_NEAR(pixels->bytes[static_cast<size_t>(band)], c.first_pixel[static_cast<size_t>(band)], 3)
          << c.name << " band " << band;
    }
  }
}

}  // namespace
}  // namespace velto
