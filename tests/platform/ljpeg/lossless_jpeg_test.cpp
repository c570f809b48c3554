/*
 * Encodes synthetic 16-bit images with the lossless JPEG codec and checks that they decode to
 * exactly the same samples. Images go through encode16(), read_frame_info() sizes the output
 * buffer, and decode16() fills it. The refusal tests start from one good stream, which they cut
 * short or change by one byte, or pass arguments that break a single rule. The last test packs the
 * codec's output into a DNG and lets LibRaw decode it, so that an error shared by the encoder and
 * decoder here would still show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <libraw/libraw.h>

#include "TiffBuilder.h"
#include "platform/ljpeg/lossless_jpeg.h"

namespace {

// Samples are interleaved and stored row by row: component c of pixel (x, y) is at (y * width + x)
// * components + c.
struct Image {
  int32_t width, height, components;
  std::vector<uint16_t> samples;
};

Image random_image(int32_t w, int32_t h, int32_t n, uint32_t seed) {
  // The seed is fixed and the output of mt19937 is laid down by the C++ standard, so a failing
  // image comes back the same on the next run.
  std::mt19937 rng(seed);
  Image img{w, h, n, std::vector<uint16_t>(size_t(w) * size_t(h) * size_t(n))};
  for (uint16_t &s : img.samples) s = uint16_t(rng());
  return img;
}

// Neighbours as far apart as 16 bits allow: differences of -1 and of 2^15 (category 16).
Image alternating(int32_t w, int32_t h, uint16_t high) {
  // The parity of x + y + c picks the value, so the left and the upper neighbour both differ from
  // a sample. Differences are taken modulo 2^16: 65535 - 0 becomes -1, while 32768 - 0 stays at
  // 2^15.
  Image img{w, h, 3, std::vector<uint16_t>(size_t(w) * size_t(h) * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c)
        img.samples[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = ((x + y + c) & 1) ? high : 0;
  return img;
}

// A smooth picture with noise, as a photo's thumbnail looks to the predictors.
Image photo_like(int32_t w, int32_t h) {
  // Going right adds 40 and the noise changes by at most 63, so horizontal differences stay
  // between -23 and 103. The largest picture used, 750 x 500, peaks at 29960 + 14970 + 10000 + 63
  // = 54993, below the clamp.
  std::mt19937 rng(7);
  Image img{w, h, 3, std::vector<uint16_t>(size_t(w) * size_t(h) * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c)
        img.samples[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] =
            uint16_t(std::min<uint32_t>(65535u, uint32_t(x * 40 + y * 30 + c * 5000 + int32_t(rng() % 64))));
  return img;
}

std::vector<uint16_t> decode(const std::vector<uint8_t> &jpeg, const ljpeg::FrameInfo &info) {
  // The filler makes samples that the decoder leaves unwritten stand out, where zeros could pass
  // for decoded ones.
  std::vector<uint16_t> out(size_t(info.width) * size_t(info.height) * size_t(info.components), 0xABCD);
  corvane::Result<void> r = ljpeg::decode16(jpeg, out);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
  return out;
}

TEST(LosslessJpeg, RoundTripsBitForBit) {
  struct Case {
    const char *name;
    Image image;
    int32_t predictor;
  };
  // The sizes cover a single pixel, which has no neighbour to predict from, and odd widths and
  // heights. The two alternating images reach the extreme differences.
  const Case cases[] = {
      {"1x1", random_image(1, 1, 3, 1), 1},
      {"7x3", random_image(7, 3, 3, 2), 1},
      {"9x5", random_image(9, 5, 3, 3), 1},
      {"750x500", random_image(750, 500, 3, 4), 1},
      {"alternating 0/65535", alternating(33, 17, 65535), 1},
      {"alternating 0/32768", alternating(33, 17, 32768), 1},
      {"one component", random_image(13, 11, 1, 5), 1},
      {"four components", random_image(13, 11, 4, 6), 1},
      {"photo, predictor 1", photo_like(120, 80), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    corvane::Result<std::vector<uint8_t>> jpeg =
        ljpeg::encode16(c.image.samples, c.image.width, c.image.height, c.image.components, c.predictor);
    ASSERT_TRUE(jpeg.has_value());
    corvane::Result<ljpeg::FrameInfo> info = ljpeg::read_frame_info(jpeg.value());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info.value().width, c.image.width);
    EXPECT_EQ(info.value().height, c.image.height);
    EXPECT_EQ(info.value().components, c.image.components);
    EXPECT_EQ(info.value().precision, 16);
    EXPECT_EQ(info.value().predictor, c.predictor);
    EXPECT_TRUE(decode(jpeg.value(), info.value()) == c.image.samples);
  }
}

TEST(LosslessJpeg, EveryPredictorRoundTrips) {
  // Predictors above 1 also use the sample above or the diagonal one, so these images all have
  // several rows. Predictor 4 is left + above - diagonal, which in the alternating image can be
  // 65535 + 65535 - 0 = 131070; encoder and decoder must wrap it the same way.
  const Image images[] = {random_image(31, 9, 3, 11), photo_like(40, 30), alternating(10, 6, 65535)};
  for (int32_t predictor = 1; predictor <= 7; ++predictor)
    for (const Image &img : images) {
      SCOPED_TRACE(predictor);
      auto jpeg = ljpeg::encode16(img.samples, img.width, img.height, img.components, predictor);
      ASSERT_TRUE(jpeg.has_value());
      auto info = ljpeg::read_frame_info(jpeg.value());
      ASSERT_TRUE(info.has_value());
      EXPECT_TRUE(decode(jpeg.value(), info.value()) == img.samples);
    }
}

TEST(LosslessJpeg, SmoothImagesCompress) {
  const Image img = photo_like(750, 500);
  auto jpeg = ljpeg::encode16(img.samples, img.width, img.height, 3);
  ASSERT_TRUE(jpeg.has_value());
  // Two bytes per sample, halved: the stream must average less than 8 bits per sample, here below
  // 1,125,000 bytes.
  EXPECT_LT(jpeg.value().size(), img.samples.size() * 2 / 2);
}

TEST(LosslessJpeg, EncoderRefusesBadArguments) {
  struct Case {
    const char *name;
    size_t samples;
    int32_t width, height, components, predictor;
  };
  // Apart from the first case, the sample count matches the dimensions (2 * 2 * 5 = 20 for five
  // components), so that only the named argument can cause the refusal. The first case has 11
  // samples where 2 * 2 * 3 = 12 are needed.
  const Case cases[] = {
      {"sample count", 11, 2, 2, 3, 1},        {"zero width", 0, 0, 2, 3, 1},
      {"width above 65535", 65536 * 3, 65536, 1, 3, 1}, {"five components", 20, 2, 2, 5, 1},
      {"predictor 0", 12, 2, 2, 3, 0},         {"predictor 8", 12, 2, 2, 3, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint16_t> px(c.samples);
    EXPECT_FALSE(ljpeg::encode16(px, c.width, c.height, c.components, c.predictor).has_value());
  }
}

// Offset of the first byte after a marker's segment header, for patching tests.
size_t find_marker(const std::vector<uint8_t> &jpeg, uint8_t marker) {
  // Returns the index of the 0xFF byte itself, or npos if the marker is absent. From there +1 is
  // the marker code, +2 and +3 the segment length, and +4 the first byte of the content.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  return std::string::npos;
}

TEST(LosslessJpeg, DecoderRefusesDamagedStreams) {
  const Image img = random_image(9, 5, 3, 21);
  const std::vector<uint8_t> good = ljpeg::encode16(img.samples, 9, 5, 3).value();
  std::vector<uint16_t> out(img.samples.size());

  // Every cut inside the headers or the entropy-coded data; only the end marker may go.
  for (size_t len = 0; len + 2 < good.size(); ++len) {
    SCOPED_TRACE(len);
    // The longest cut keeps size - 3 bytes: it loses the two-byte end marker and one byte of coded
    // data.
    std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(len));
    EXPECT_FALSE(ljpeg::decode16(cut, out).has_value());
  }

  const size_t sof = find_marker(good, 0xC3), dht = find_marker(good, 0xC4), sos = find_marker(good, 0xDA);
  ASSERT_NE(sof, std::string::npos);
  struct Patch {
    const char *name;
    size_t offset;
    uint8_t value;
  };
  // In the frame header +4 is the precision, +5 and +6 the height, +9 the component count, and
  // from +10 there are three bytes per component, so +13 is the second id. In the table segment +5
  // to +20 count the codes of each length, and three codes of length 1 cannot exist. In the scan
  // header three components take +5 to +10, which puts the predictor at +11 and the point
  // transform at +13.
  const Patch patches[] = {
      {"baseline frame", sof + 1, 0xC0},       {"arithmetic frame", sof + 1, 0xCB},
      {"precision 17", sof + 4, 17},           {"precision 1", sof + 4, 1},
      {"height 0 (DNL)", sof + 6, 0},          {"components 5", sof + 9, 5},
      {"subsampled", sof + 11, 0x21},          {"duplicate id", sof + 13, 1},
      {"table class 1", dht + 4, 0x10},        {"symbol 17", dht + 21, 17},
      {"too many codes of length 1", dht + 5, 3}, {"predictor 0", sos + 11, 0},
      {"predictor 8", sos + 11, 8},            {"fewer scan components", sos + 4, 2},
      {"undefined table", sos + 6, 0x30},      {"point transform 16", sos + 13, 16},
      {"segment length past the end", sof + 2, 0xFF},
  };
  for (const Patch &p : patches) {
    SCOPED_TRACE(p.name);
    std::vector<uint8_t> bad = good;
    ASSERT_LT(p.offset, bad.size());
    bad[p.offset] = p.value;
    EXPECT_FALSE(ljpeg::decode16(bad, out).has_value());
  }

  // The stream is intact here; a buffer one sample short must be refused all the same, so the size
  // has to match the frame.
  std::vector<uint16_t> wrong_size(img.samples.size() - 1);
  EXPECT_FALSE(ljpeg::decode16(good, wrong_size).has_value());
}

// The codec's output as the single tile of a linear-raw DNG (compression 7), read by LibRaw.
std::vector<uint8_t> wrap_as_dng(const std::vector<uint8_t> &jpeg, uint32_t w, uint32_t h) {
  tiffwrite::TiffBuilder tiff(false);
  const int ifd = tiff.add_ifd();
  const int tile = tiff.add_block(jpeg, 16);
  tiff.longs(ifd, 0x00FE, {0});
  tiff.longs(ifd, 0x0100, {w});
  tiff.longs(ifd, 0x0101, {h});
  tiff.shorts(ifd, 0x0102, {16, 16, 16});
  tiff.shorts(ifd, 0x0103, {7});
  tiff.shorts(ifd, 0x0106, {34892});
  tiff.ascii(ifd, 0x010F, "Pelmora");
  tiff.ascii(ifd, 0x0110, "Synthetic 1");
  tiff.shorts(ifd, 0x0112, {1});
  tiff.shorts(ifd, 0x0115, {3});
  tiff.shorts(ifd, 0x011C, {1});
  // The tile is given the size of the whole image, so the JPEG frame must be exactly w x h.
  tiff.longs(ifd, 0x0142, {w});
  tiff.longs(ifd, 0x0143, {h});
  tiff.block_offset(ifd, 0x0144, tile);
  tiff.longs(ifd, 0x0145, {uint32_t(jpeg.size())});
  tiff.bytes(ifd, 0xC612, tiffwrite::BYTE, {1, 4, 0, 0});
  tiff.ascii(ifd, 0xC614, "Pelmora Synthetic 1");
  tiff.shorts(ifd, 0xC61A, {0});
  tiff.longs(ifd, 0xC61D, {65535});
  // Over 10000 these are ones on the diagonal and zeros elsewhere, an identity matrix.
  tiff.srationals(ifd, 0xC621, {{10000, 10000}, {0, 10000}, {0, 10000}, {0, 10000}, {10000, 10000}, {0, 10000},
                                {0, 10000}, {0, 10000}, {10000, 10000}});
  tiff.shorts(ifd, 0xC65A, {21});
  return tiff.bytes();
}

TEST(LosslessJpeg, LibRawDecodesTheOutputToTheSameSamples) {
  // LibRaw takes no image below 22 pixels on a side as raw.
  const Image images[] = {random_image(750, 500, 3, 31), photo_like(37, 23), alternating(64, 48, 65535),
                          alternating(64, 48, 32768)};
  for (const Image &img : images) {
    SCOPED_TRACE(std::to_string(img.width) + "x" + std::to_string(img.height));
    const std::vector<uint8_t> jpeg = ljpeg::encode16(img.samples, img.width, img.height, 3).value();
    const std::vector<uint8_t> dng = wrap_as_dng(jpeg, uint32_t(img.width), uint32_t(img.height));
    LibRaw raw;
    // LibRaw reads on from this buffer in unpack() without taking a copy, so dng must outlive raw;
    // being declared first, it is destroyed last.
    ASSERT_EQ(raw.open_buffer(const_cast<uint8_t *>(dng.data()), dng.size()), LIBRAW_SUCCESS);
    ASSERT_EQ(raw.unpack(), LIBRAW_SUCCESS);
    // The loop below finds pixels by img.width, so the raw dimensions must match before it runs.
    ASSERT_EQ(raw.imgdata.sizes.raw_width, img.width);
    ASSERT_EQ(raw.imgdata.sizes.raw_height, img.height);
    const auto &rd = raw.imgdata.rawdata;
    ASSERT_TRUE(rd.color3_image || rd.color4_image);
    size_t mismatches = 0;
    for (int32_t y = 0; y < img.height; ++y)
      for (int32_t x = 0; x < img.width; ++x)
        for (int32_t c = 0; c < 3; ++c) {
          const size_t i = size_t(y) * size_t(img.width) + size_t(x);
          // LibRaw fills one of the two arrays, with three or four values per pixel; a fourth
          // value is ignored.
          const uint16_t got = rd.color3_image ? rd.color3_image[i][c] : rd.color4_image[i][c];
          mismatches += got != img.samples[i * 3 + size_t(c)];
        }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
