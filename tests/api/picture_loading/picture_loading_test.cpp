// The picture code in a program that does not link libvips: the library stays out of the process
// until the first picture, then opens, decodes and encodes as it does when linked.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "api/picture/raster_picture.hpp"

namespace velto {
namespace {

bool vips_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libvips") != std::string::npos) return true;
  }
  return false;
}

// A 4 x 3 red PNG.
const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x3b,
    0x96, 0x39, 0x91, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38,
    0xa1, 0xa1, 0x01, 0x47, 0x0c, 0x38, 0x39, 0x00, 0x07, 0xa6, 0x0d, 0x21, 0x94, 0xb0, 0x13,
    0xfc, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(PictureLoading, LibraryOpensOnTheFirstPictureAndWorks) {
  EXPECT_FALSE(vips_mapped()) << "libvips was loaded with the program";

  EXPECT_FALSE(RasterPicture::open({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));
  auto picture = RasterPicture::open(kPng);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(vips_mapped());
  EXPECT_EQ(picture->format(), RasterFormat::png);
  EXPECT_EQ(picture->width(), 4);
  EXPECT_EQ(picture->height(), 3);
  EXPECT_TRUE(picture->decodes());

  auto jpeg = picture->encode_jpeg(2, 2, 80);
  ASSERT_TRUE(jpeg);
  ASSERT_GE(jpeg->size(), 2u);
  EXPECT_EQ((*jpeg)[0], 0xff);
  EXPECT_EQ((*jpeg)[1], 0xd8);
  auto again = RasterPicture::open(std::move(*jpeg));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->format(), RasterFormat::jpeg);
  EXPECT_EQ(again->width(), 2);
  EXPECT_EQ(again->height(), 2);
}

}  // namespace
}  // namespace velto
