// The JPEG step of an export: quality clamping, pixels through TurboJPEG, the EXIF segment's place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "corvane/jrs/JobSystem.h"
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

// Every pixel different, so that a band out of place or a row too many shows.
Image noisy_image(uint32_t w, uint32_t h) {
  Image image = Image::allocate(w, h, 8);
  std::mt19937 random(w * 31 + h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t *p = image.row(y) + 4 * x;
      const uint32_t r = random();
      // Red follows the column and green three times the row, each with four bits of noise, and
      // blue is noise alone; values wrap at 256. The shift binds tighter than the mask, so green
      // takes bits 4 to 7 of r.
      p[0] = uint8_t(x + (r & 15)), p[1] = uint8_t(y * 3 + (r >> 4 & 15)), p[2] = uint8_t(r >> 8), p[3] = 255;
    }
  return image;
}

// TurboJPEG over the whole image at once: the pixels an export must decode to.
std::vector<uint8_t> one_pass_jpeg(const Image &image, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char *out = nullptr;
  unsigned long size = 0;
  // The bands test compares decoded pixels for equality, so subsampling, DCT method and quality
  // here have to match what encode_jpeg_8bit uses. With out null and size 0, TurboJPEG allocates
  // the buffer itself, hence tjFree below.
  tjCompress2(tj, image.row(0), int(image.width), int(image.row_stride), int(image.height), TJPF_RGBX, &out, &size,
              TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return jpeg;
}

// Counts the places where 0xFF is followed by a byte from first to last, both included. Compressed
// data writes a literal 0xFF as 0xFF 0x00, so pixels cannot pass for a restart marker. Adding 1 on
// the left of the loop's test keeps an empty vector from wrapping the bound.
size_t count_markers(const std::vector<uint8_t> &jpeg, uint8_t first, uint8_t last) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) n += jpeg[i] == 0xFF && jpeg[i + 1] >= first && jpeg[i + 1] <= last;
  return n;
}

TEST(EncodeJpeg8Bit, BandsDecodeToTheOnePassPixels) {
  corvane::jrs::JobSystem js(4);
  const pelmora::ParallelFor parallel = pelmora::parallel_for_of(js);
  struct Case {
    uint32_t width, height;
    size_t restarts;  // markers between bands
  };
  // Restarts are one fewer than the bands. The counts fit bands of 128 rows: 517 rows are four
  // full bands and 5 rows, so 4 markers; 2100 are sixteen and 52 rows, so 16. At width 65500 a row
  // has 8188 blocks, and 8 block rows make 65504, just under the 65535 a restart interval can
  // hold.
  const Case cases[] = {
      {40, 24, 0},       // one band
      {1000, 300, 2},    // two full bands and a short one
      {333, 517, 4},     // neither side a multiple of 8: the last band has 5 rows
      {300, 2100, 16},   // more than eight bands: the markers count round
      {65500, 130, 2},   // the widest libjpeg takes: bands of 8 MCU rows keep the interval in 16 bits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Image image = noisy_image(c.width, c.height);
    int w = 0, h = 0;
    const std::vector<uint8_t> expected = pm_test::decode_jpeg(one_pass_jpeg(image, 85), w, h);
    ASSERT_FALSE(expected.empty());
    for (bool in_parallel : {false, true}) {
      SCOPED_TRACE(in_parallel ? "on the workers" : "on one thread");
      corvane::Result<std::vector<uint8_t>> jpeg =
          pelmora::encode_jpeg_8bit(image, 85, {}, in_parallel ? parallel : pelmora::ParallelFor());
      ASSERT_TRUE(jpeg.has_value()) << jpeg.error();
      // 0xD0 to 0xD7 are the eight restart markers. 0xDD defines the interval, so it appears once
      // when there are bands to separate and is absent for a single band.
      EXPECT_EQ(count_markers(jpeg.value(), 0xD0, 0xD7), c.restarts);
      EXPECT_EQ(count_markers(jpeg.value(), 0xDD, 0xDD), c.restarts ? 1u : 0u);
      const std::vector<uint8_t> got = pm_test::decode_jpeg(jpeg.value(), w, h);
      ASSERT_EQ(uint32_t(w), c.width);
      ASSERT_EQ(uint32_t(h), c.height);
      ASSERT_TRUE(got == expected);
    }
  }
  js.shutdown();
}

TEST(EncodeJpeg8Bit, ReadsTheRowsWhereTheImageSaysTheyAre) {
  // A region of a larger block, as a read-back of a texture's valid region gives it.
  Image whole = noisy_image(96, 200);
  // The copy has to be taken while whole still describes the full block, before its offset and
  // size are changed below.
  const Image part_alone = [&] {
    Image p = Image::allocate(40, 150, 8);
    for (uint32_t y = 0; y < 150; ++y) std::memcpy(p.row(y), whole.row(y + 30) + 4 * 24, 40 * 4);
    return p;
  }();
  // Row 30, column 24 at 4 bytes a pixel. The row stride stays that of the 96-pixel block, so an
  // encoder that assumed packed rows of 40 pixels would read the wrong bytes.
  whole.offset = whole.row_stride * 30 + 4 * 24;
  whole.width = 40;
  whole.height = 150;
  corvane::Result<std::vector<uint8_t>> in_place = pelmora::encode_jpeg_8bit(whole, 90);
  corvane::Result<std::vector<uint8_t>> copied = pelmora::encode_jpeg_8bit(part_alone, 90);
  ASSERT_TRUE(in_place && copied);
  EXPECT_EQ(in_place.value(), copied.value());
}

TEST(ExportSettings, QualityIsClampedAndBitDepthsOtherThan8Give16) {
  // uint8_t(300) has already wrapped to 300 - 256 = 44 before any clamping, and 44 is a quality
  // within the range.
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
  // The argument is wide enough to carry 300: were it cut to a byte it would become 44, and the
  // result would differ from quality 100.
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
  // 65536 is one more than the 16-bit width field of a JPEG frame can hold.
  const Image wide = Image::allocate(65536, 1, 8);
  corvane::Result<std::vector<uint8_t>> r = pelmora::encode_jpeg_8bit(wide, 80);
  ASSERT_TRUE(r.is_error());
  EXPECT_STREQ(r.error().category, "export");
}

TEST(EncodeExport, PutsTheExifSegmentAfterTheJfifSegment) {
  const Image image = flat_image(16, 300, 1, 2, 3);  // in bands: the segment is in the first one's headers
  // The six-byte Exif identifier, a little-endian TIFF header whose directory starts at offset 8,
  // then a directory with no entries and no successor: 20 bytes.
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  corvane::Result<std::vector<uint8_t>> plain = pelmora::encode_export(image, 90, {});
  corvane::Result<std::vector<uint8_t>> with = pelmora::encode_export(image, 90, payload);
  ASSERT_TRUE(plain && with);
  const std::vector<uint8_t> &p = plain.value(), &j = with.value();
  ASSERT_GT(p.size(), 4u);
  ASSERT_EQ(p[2], 0xFF);
  ASSERT_EQ(p[3], 0xE0);  // TurboJPEG writes JFIF
  // A segment's length counts its own two bytes but not the marker. The usual JFIF length of 16
  // gives 4 + 16 = 20, the offset of the first byte after the segment.
  const size_t app0_end = 4 + (size_t(p[4]) << 8 | p[5]);
  // The extra 4 bytes are the marker and the length field, so 20 bytes of payload make the file 24
  // longer, and the length field reads 22.
  ASSERT_EQ(j.size(), p.size() + 4 + payload.size());
  EXPECT_EQ(j[app0_end], 0xFF);
  EXPECT_EQ(j[app0_end + 1], 0xE1);
  EXPECT_EQ((size_t(j[app0_end + 2]) << 8 | j[app0_end + 3]), payload.size() + 2);
  EXPECT_EQ(std::memcmp(j.data() + app0_end + 4, payload.data(), payload.size()), 0);
  int w = 0, h = 0;
  EXPECT_FALSE(pm_test::decode_jpeg(j, w, h).empty());
  // More than a segment holds is refused, never dropped unnoticed.
  const std::vector<uint8_t> huge(65534, 1);
  // With the two length bytes 65534 becomes 65536, one over the field's limit of 65535. The 16-bit
  // image checks the same refusal for lossless output.
  EXPECT_TRUE(pelmora::encode_export(image, 90, huge).is_error());
  EXPECT_TRUE(pelmora::encode_export(Image::allocate(8, 8, 16), 90, huge).is_error());
}

}  // namespace
