// The RawSpeed demosaic step and CFA layout over hand-made decoded images.
#include <gtest/gtest.h>

#include <numeric>

#include "RawTestSupport.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/datasource/LBP_FCImageU16.h"
#include "corvane/datasource/RawSpeedDataSourceNew.h"

namespace corvane::ds {
namespace {

using rawspeed::CFAColor;
using rawspeed::iPoint2D;

rawspeed::ColorFilterArray bayer(const char *pattern) {  // row-major, e.g. "RGGB"
  rawspeed::ColorFilterArray cfa({2, 2});
  for (int i = 0; i < 4; ++i)
    cfa.setColorAt({i % 2, i / 2}, pattern[i] == 'R' ? CFAColor::RED : pattern[i] == 'G' ? CFAColor::GREEN : CFAColor::BLUE);
  return cfa;
}

// A uniform mosaic of `value` with one column of `edge` at uncropped x = 0.
struct HandImage {
  std::shared_ptr<std::vector<uint16_t>> samples;
  rawspeed::RawImage raw = std::make_shared<rawspeed::RawImageData>();

  HandImage(int w, int h, uint32_t pitch_bytes, uint32_t cpp, uint16_t value) {
    samples = std::make_shared<std::vector<uint16_t>>(size_t(h) * pitch_bytes / 2 + 8, value);
    raw->setData(reinterpret_cast<uint8_t *>(samples->data()), {w, h}, pitch_bytes, cpp,
                 rawspeed::RawImageType::UINT16, samples);
    raw->isCFA = cpp == 1;
    raw->metadata.canonical_id = "Hand Made";
  }
};

Result<std::unique_ptr<LoadingByProduct>> demosaic(HandImage &img) {
  DataSource ds(nullptr, "/photos/hand.dng");
  RawSpeedLBP_RawImage lbp(img.raw);
  return step_rawspeed_demosaic(&ds, &lbp);
}

TEST(RawSpeedSteps, CfaLayoutTable) {
  struct Case {
    const char *pattern;
    int kind, ox, oy;
  };
  const Case cases[] = {{"RGGB", 0, 0, 0}, {"GRBG", 0, 1, 0}, {"GBRG", 0, 0, 1}, {"BGGR", 0, 1, 1},
                        {"RGBG", 2, 0, 0}, {"GGGG", 2, 0, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.pattern);
    // Bayer patterns are relative to the crop: the crop position is not applied.
    const CfaLayout l = find_cfa_layout(bayer(k.pattern), 1, 1);
    EXPECT_EQ(l.kind, k.kind);
    EXPECT_EQ(l.offset_x, k.ox);
    EXPECT_EQ(l.offset_y, k.oy);
  }
  // X-Trans patterns are relative to the uncropped frame: the crop position counts.
  static const char *REF[6] = {"GBRGRB", "RGGBGG", "BGGRGG", "GRBGBR", "BGGRGG", "RGGBGG"};
  rawspeed::ColorFilterArray xt({6, 6});
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const char c = REF[(y - 1 + 6) % 6][(x - 2 + 6) % 6];  // pattern origin (2, 1)
      xt.setColorAt({x, y}, c == 'R' ? CFAColor::RED : c == 'G' ? CFAColor::GREEN : CFAColor::BLUE);
    }
  const CfaLayout at_origin = find_cfa_layout(xt, 0, 0);
  EXPECT_EQ(at_origin.kind, 1);
  EXPECT_EQ(at_origin.offset_x, 2);
  EXPECT_EQ(at_origin.offset_y, 1);
  const CfaLayout cropped = find_cfa_layout(xt, 4, 0);  // a crop at column 4
  EXPECT_EQ(cropped.kind, 1);
  // The origin lies at crop column 4; the pattern repeats itself shifted by
  // (3, 3), so (1, 4) is the same layout and the search meets it first.
  EXPECT_EQ(cropped.offset_x, 1);
  EXPECT_EQ(cropped.offset_y, 4);
  EXPECT_EQ(find_cfa_layout(rawspeed::ColorFilterArray({3, 3}), 0, 0).kind, 2);
}

TEST(RawSpeedSteps, OddCropColumnIsAddressedThroughANegativeMinimum) {
  // 101 x 100 uncropped, crop from column 1: the column left of it must not show.
  HandImage img(101, 100, 101 * 2, 1, 1000);
  for (int y = 0; y < 100; ++y) (*img.samples)[size_t(y) * 101] = 60000;
  img.raw->setCrop({1, 0}, {100, 100});
  img.raw->cfa = bayer("RGGB");
  img.raw->whitePoint = 16383;
  img.raw->blackLevel = 0;
  auto r = demosaic(img);
  ASSERT_TRUE(r.has_value()) << r.error();
  const ImageU16 &out = dynamic_cast<LBP_FCImageU16 &>(*r.value()).image;
  ASSERT_EQ(pm_test::width_of(out), 100);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(pm_test::px(out, 0, 50, c), 1000 << 2) << c;
}

TEST(RawSpeedSteps, MosaicRefusals) {
  {
    HandImage img(100, 100, 201, 1, 1000);  // odd pitch
    img.raw->cfa = bayer("RGGB");
    img.raw->whitePoint = 16383;
    auto r = demosaic(img);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "demosaic failed");
    EXPECT_EQ(r.error().reason, "Pitch is not compatible with uint16_t");
  }
  {
    HandImage img(100, 100, 200, 1, 1000);
    img.raw->cfa = bayer("RGGB");
    auto r = demosaic(img);  // no white point
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().reason, "no known whitepoint for Hand Made");
  }
  {
    HandImage img(100, 100, 200, 1, 1000);
    img.raw->cfa = rawspeed::ColorFilterArray({3, 3});
    img.raw->whitePoint = 16383;
    auto r = demosaic(img);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().reason, "Unsupported CFA");
  }
}

TEST(RawSpeedSteps, UnknownBlackLevelSubtractsNothing) {
  HandImage img(100, 100, 200, 1, 1000);
  img.raw->cfa = bayer("RGGB");
  img.raw->whitePoint = 16383;
  img.raw->blackLevel = -1;
  auto r = demosaic(img);
  ASSERT_TRUE(r.has_value()) << r.error();
  const ImageU16 &out = dynamic_cast<LBP_FCImageU16 &>(*r.value()).image;
  EXPECT_EQ(pm_test::px(out, 50, 50, 1), 1000 << 2);
}

TEST(RawSpeedSteps, FullColourImagesAreCopiedOnlyWithThreeComponents) {
  HandImage rgb(16, 8, 16 * 6, 3, 0);
  std::iota(rgb.samples->begin(), rgb.samples->end(), uint16_t(0));
  rgb.raw->setCrop({1, 1}, {14, 6});
  auto r = demosaic(rgb);
  ASSERT_TRUE(r.has_value()) << r.error();
  const ImageU16 &out = dynamic_cast<LBP_FCImageU16 &>(*r.value()).image;
  // (0, 0) of the crop is uncropped (1, 1): sample 16 * 3 + 3.
  EXPECT_EQ(pm_test::px(out, 0, 0, 0), 51);
  EXPECT_EQ(pm_test::px(out, 0, 0, 2), 53);
  EXPECT_EQ(pm_test::px(out, 13, 5, 1), (6 * 16 + 14) * 3 + 1);

  HandImage rgba(16, 8, 16 * 8, 4, 0);
  auto refused = demosaic(rgba);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "full color image data type not supported.");
}

}  // namespace
}  // namespace corvane::ds
