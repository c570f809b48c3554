// The demosaic driver: variant and phase choice, levels, refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/log.h"
#include "corvane/image_processing/Demosaic.h"
#include "pipelines/runtime_error.h"
#include "support/log_capture.h"

namespace corvane::image_processing {
namespace {

const bool runtime_errors_return = (pipelines::install_runtime_error_handler(), true);

struct Task {
  std::vector<uint16_t> samples;
  ds::DemosaicTask task;

  Task(int w, int h, uint16_t value, ds::CfaLayout cfa, uint16_t black, uint16_t white)
      : samples(size_t(w) * h, value) {
    task.cfa_image = ds::view_of<2>(samples.data(), {{{0, w, 1, 0}, {0, h, w, 0}}});
    task.cfa = cfa;
    for (uint16_t &b : task.black_levels) b = black;
    task.white_point = white;
    task.output = ds::host_image(w, h);
  }
  uint16_t out(int x, int y, int c) const {
    const auto &o = task.output;
    return o.data()[x + y * o.dim[1].stride + c * o.dim[2].stride];
  }
};

TEST(DemosaicDriver, VariantFollowsTheWhitePointsHeadroom) {
  struct Case {
    uint16_t black, white;
    const char *line;
    int shift;
  };
  const Case cases[] = {{512, 16383, "GRBG 2 bit extra", 2}, {0, 65535, "GRBG 0 bit extra", 0},
                        {512, 65535, "GRBG 0 bit extra", 0}, {0, 32767, "GRBG 1 bit extra", 1},
                        {0, 4095, "GRBG 2 bit extra", 4},
                        // A black above the 10-bit range it leaves: the shift is 6, the sample kept.
                        {2056, 3056, "GRBG 2 bit extra", 6}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.white);
    pm_test::LogCapture cap(log::cv());
    Task t(100, 100, 3000, {ds::CfaLayout::BAYER, 1, 0}, k.black, k.white);
    ASSERT_TRUE(demosaic_uint16(t.task, "p").has_value());
    EXPECT_TRUE(cap.contains(std::string("p Demosaic ") + k.line));
    EXPECT_TRUE(cap.contains("p Bitshift: " + std::to_string(k.shift) + ","));
    // A uniform mosaic comes out as (v - black) << shift in every plane.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.out(50, 50, c), (3000 - k.black) << k.shift);
  }
}

TEST(DemosaicDriver, PhaseFromOffsets) {
  struct Case {
    int ox, oy;
    const char *phase;
  };
  const Case cases[] = {{0, 0, "RGGB"}, {1, 0, "GRBG"}, {0, 1, "GBRG"}, {1, 1, "BGGR"}, {2, 3, "GBRG"}, {-1, 0, "GRBG"}};
  for (const Case &k : cases) {
    pm_test::LogCapture cap(log::cv());
    Task t(100, 100, 1000, {ds::CfaLayout::BAYER, k.ox, k.oy}, 0, 16383);
    ASSERT_TRUE(demosaic_uint16(t.task, "p").has_value());
    EXPECT_TRUE(cap.contains(std::string("Demosaic ") + k.phase)) << k.ox << "," << k.oy;
  }
  Task far(100, 100, 1000, {ds::CfaLayout::BAYER, -1001, 0}, 0, 16383);
  auto r = demosaic_uint16(far.task, "p");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().reason, "CFA offset not 0, 1, 2 or 3");
}

TEST(DemosaicDriver, BelowBlackIsZeroAndXTransScalesToTheFullRange) {
  Task dark(100, 100, 400, {ds::CfaLayout::BAYER, 0, 0}, 512, 16383);
  ASSERT_TRUE(demosaic_uint16(dark.task, "p").has_value());
  EXPECT_EQ(dark.out(10, 10, 0), 0);
  Task xt(100, 100, 5000, {ds::CfaLayout::XTRANS, 0, 0}, 1000, 1000 + 32767);
  ASSERT_TRUE(demosaic_uint16(xt.task, "p").has_value());
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(xt.out(50, 50, c), 4000 * 65535.0 / 32767, 1.0);
}

TEST(DemosaicDriver, BilinearGreensOfBlueRowsTakeTheSecondGreensBlack) {
  // Levels red, green, blue, second green as a decoder delivers them (the
  // second green being the green of the blue rows); every site 1000 above
  // its own level, in each phase.
  const uint16_t black[4] = {128, 128, 130, 127};
  const int ox[4] = {0, 1, 0, 1}, oy[4] = {0, 0, 1, 1};
  for (int phase = 0; phase < 4; ++phase) {
    SCOPED_TRACE(phase);
    const int w = 100, h = 100;
    Task t(w, h, 0, {ds::CfaLayout::BAYER, ox[phase], oy[phase]}, 0, 4095);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool red_row = ((y + oy[phase]) & 1) == 0, red_column = ((x + ox[phase]) & 1) == 0;
        const int site = red_row ? (red_column ? 0 : 1) : (red_column ? 3 : 2);
        t.samples[size_t(y) * w + x] = uint16_t(1000 + black[site]);
      }
    std::copy(black, black + 4, t.task.black_levels);
    ASSERT_TRUE(demosaic_uint16(t.task, "p").has_value());
    const int shift = bit_shift_for_range(4095 - 130);
    int off = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) off += t.out(x, y, c) != 1000 << shift;
    EXPECT_EQ(off, 0);
  }
}

TEST(DemosaicDriver, NazariGetsTheGreenOfTheRedRowAndPositionBlacks) {
  // GRBG with a flat colour; each colour has its own black.
  const int w = 100, h = 100;
  const uint16_t rgb[3] = {5000, 9000, 3000}, black[4] = {100, 400, 1000, 400};
  Task t(w, h, 0, {ds::CfaLayout::BAYER, 1, 0}, 0, 16383);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = (y & 1) == 0 ? ((x & 1) == 0 ? 1 : 0) : ((x & 1) == 0 ? 2 : 1);
      t.samples[size_t(y) * w + x] = uint16_t(rgb[c] + black[c]);
    }
  std::copy(black, black + 4, t.task.black_levels);
  ASSERT_TRUE(demosaic_bayer_nazari_uint16(t.task, "p").has_value());
  // Within 0.6 % of the full range; a black or a phase on the wrong site is far off.
  const double normalize = 65535.0 / (16383 - 1000);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.out(50, 50, c), rgb[c] * normalize, 0.006 * 65535) << c;
}

TEST(DemosaicDriver, Refusals) {
  {
    pm_test::LogCapture cap(log::cv());
    Task t(100, 100, 1000, {ds::CfaLayout::OTHER, 0, 0}, 0, 16383);
    auto r = demosaic_uint16(t.task, "p");
    ASSERT_FALSE(r.has_value());
    EXPECT_STREQ(r.error().category, "demosaic");
    EXPECT_EQ(r.error().message, "Demosaic failed");
    EXPECT_EQ(r.error().reason, "Unsupported CFA");
    EXPECT_TRUE(cap.texts().empty());  // before any level message
  }
  // White at or below black has no shift: an error, not an all-zero "success".
  for (int kind : {ds::CfaLayout::BAYER, ds::CfaLayout::XTRANS}) {
    Task t(100, 100, 1000, {kind, 0, 0}, 600, 600);
    auto r = demosaic_uint16(t.task, "p");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().reason, "white point not above black level");
  }
  // Too small for the pipelines: their error comes back as a code.
  Task small(96, 200, 1000, {ds::CfaLayout::BAYER, 0, 0}, 0, 16383);
  auto r = demosaic_uint16(small.task, "p");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().reason, "halide pipeline error");
  EXPECT_NE(r.error().code, 0);
}

}  // namespace
}  // namespace corvane::image_processing
