// The JPEG step of an export: quality clamping, pixels through TurboJPEG, the EXIF segment's place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pelmora/ExportEncoding.h"
#include "pelmora/ExportSettings.h"
#include "JpegDecode.h"

namespace {

using pelmora::Image;


Image flat_image(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  Image image = Image::allocate(w, h, 8);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t *p = image.row(y) + 4 * x;
      p[0] = r, p[1] = g, p[2] = b, p[3] = 0;  // alpha is not part of the picture
    }
  return image;
}

TEST(ExportSettings, QualityIsClampedAndBitDepthsOtherThan8Give16) {
  struct Case {
    uint8_t quality;
    int expected;
  } qualities[] = {{0, 1}, {1, 1}, {80, 80}, {100, 100}, {101, 100}, {255, 100}, {uint8_t(300), 44}};
  for (const Case &c : qualities) {
    pelmora::ExportSettings s;
    s.quality = c.quality;
    EXPECT_EQ(pelmora::export_quality(s), c.expected) << int(c.quality);
  }
  struct Bits {
    uint8_t depth, bits;
  } depths[] = {{8, 8}, {9, 16}, {10, 16}, {11, 16}, {12, 16}, {16, 16}, {0, 16}, {255, 16}};
  for (const Bits &c : depths) {
    pelmora::ExportSettings s;
    s.bit_depth = c.depth;
    EXPECT_EQ(pelmora::export_output_bits(s), c.bits) << int(c.depth);
  }
}

TEST(EncodeJpeg8Bit, FlatColourSurvivesQuality100WithinOneUnit) {
  const Image image = flat_image(40, 24, 200, 90, 17);
  corvane::Result<std::vector<uint8_t>> jpeg = pelmora::encode_jpeg_8bit(image, 100);
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error();
  int w = 0, h = 0;
  const std::vector<uint8_t> rgbx = pm_test::decode_jpeg(jpeg.value(), w, h);
  ASSERT_EQ(w, 40);
  ASSERT_EQ(h, 24);
  ASSERT_FALSE(rgbx.empty());
  for (size_t i = 0; i < rgbx.size(); i += 4) {
    ASSERT_LE(std::abs(rgbx[i] - 200), 1) << i;
    ASSERT_LE(std::abs(rgbx[i + 1] - 90), 1) << i;
    ASSERT_LE(std::abs(rgbx[i + 2] - 17), 1) << i;
  }
}

TEST(EncodeJpeg8Bit, QualityOutsideTheRangeIsClampedNotRefused) {
  const Image image = flat_image(16, 16, 10, 20, 30);
  corvane::Result<std::vector<uint8_t>> at0 = pelmora::encode_jpeg_8bit(image, 0);
  corvane::Result<std::vector<uint8_t>> at1 = pelmora::encode_jpeg_8bit(image, 1);
  corvane::Result<std::vector<uint8_t>> at300 = pelmora::encode_jpeg_8bit(image, 300);
  corvane::Result<std::vector<uint8_t>> at100 = pelmora::encode_jpeg_8bit(image, 100);
  ASSERT_TRUE(at0 && at1 && at300 && at100);
  EXPECT_EQ(at0.value(), at1.value());
  EXPECT_EQ(at300.value(), at100.value());
}

TEST(EncodeJpeg8Bit, RefusesWhatAJpegCannotHold) {
  Image empty;
  EXPECT_TRUE(pelmora::encode_jpeg_8bit(empty, 80).is_error());
  const Image deep = Image::allocate(8, 8, 16);
  EXPECT_TRUE(pelmora::encode_jpeg_8bit(deep, 80).is_error());
  EXPECT_TRUE(pelmora::encode_lossless_16bit(empty).is_error());
  EXPECT_TRUE(pelmora::encode_lossless_16bit(Image::allocate(8, 8, 8)).is_error());
  const Image wide = Image::allocate(65536, 1, 8);
  corvane::Result<std::vector<uint8_t>> r = pelmora::encode_jpeg_8bit(wide, 80);
  ASSERT_TRUE(r.is_error());
  EXPECT_STREQ(r.error().category, "export");
}

TEST(EncodeExport, PutsTheExifSegmentAfterTheJfifSegment) {
  const Image image = flat_image(16, 8, 1, 2, 3);
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  corvane::Result<std::vector<uint8_t>> plain = pelmora::encode_export(image, 90, {});
  corvane::Result<std::vector<uint8_t>> with = pelmora::encode_export(image, 90, payload);
  ASSERT_TRUE(plain && with);
  const std::vector<uint8_t> &p = plain.value(), &j = with.value();
  ASSERT_GT(p.size(), 4u);
  ASSERT_EQ(p[2], 0xFF);
  ASSERT_EQ(p[3], 0xE0);  // TurboJPEG writes JFIF
  const size_t app0_end = 4 + (size_t(p[4]) << 8 | p[5]);
  ASSERT_EQ(j.size(), p.size() + 4 + payload.size());
  EXPECT_EQ(j[app0_end], 0xFF);
  EXPECT_EQ(j[app0_end + 1], 0xE1);
  EXPECT_EQ((size_t(j[app0_end + 2]) << 8 | j[app0_end + 3]), payload.size() + 2);
  EXPECT_EQ(std::memcmp(j.data() + app0_end + 4, payload.data(), payload.size()), 0);
  int w = 0, h = 0;
  EXPECT_FALSE(pm_test::decode_jpeg(j, w, h).empty());
}

}  // namespace
