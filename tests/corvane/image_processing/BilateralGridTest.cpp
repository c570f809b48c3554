// The bilateral grid of a level of detail: extents and log lines, bins of black and full-scale
// pixels, the prior of empty bins, the cumulative histogram, and errors instead of crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/log.h"
#include "corvane/image_processing/BilateralGrid.h"
#include "support/log_capture.h"

namespace {

using corvane::HalideBuffer;
using corvane::image_processing::BilateralGrid;
using corvane::image_processing::construct_bilateral_grid;

// Fills a planar image: x varies fastest, then y, then the channel. The index assumes rows of w
// samples and planes of w * h with no padding.
HalideBuffer<uint16_t, 3> image(int w, int h, const std::function<uint16_t(int, int, int)> &value) {
  HalideBuffer<uint16_t, 3> img(w, h, 3);
  img.allocate_host();
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.data()[x + w * (y + h * c)] = value(x, y, c);
  return img;
}

// Goes through the buffer's own strides and checks no bounds. Channel 1 of a cell is its weight
// and channel 0 the weighted sum of log luminance, so their quotient is the mean.
float at(const HalideBuffer<float, 4> &b, int x, int y, int z, int c) {
  return b.data()[x + b.dim[1].stride * y + b.dim[2].stride * z + b.dim[3].stride * c];
}

TEST(BilateralGrid, ExtentsFactorsAndLogLinesOfA750By500Level) {
  pm_test::LogCapture log(corvane::log::cv());
  // The ramp peaks at 749 * 80 = 59920, so it does not wrap in 16 bits.
  auto built = construct_bilateral_grid(image(750, 500, [](int x, int, int) { return uint16_t(x * 80); }), 0.2126f,
                                        0.7152f, 0.0722f, 1.0f, 0.02f);
  ASSERT_TRUE(built) << built.error();
  const BilateralGrid &g = built.value();
  // 750 / 8 = 93.75 and 500 / 8 = 62.5 round up to whole cells. The correction factors below are
  // the used share of that: 93.75 / 94 and 62.5 / 63. The range sigma is likewise refitted to the
  // bin count, 1 / 51 instead of the requested 0.02.
  EXPECT_EQ(g.grid.dim[0].extent, 94);
  EXPECT_EQ(g.grid.dim[1].extent, 63);
  EXPECT_EQ(g.grid.dim[2].extent, 51);
  EXPECT_EQ(g.grid.dim[3].extent, 2);
  // One more than the bins, because the sums are kept at bin edges.
  EXPECT_EQ(g.cumsum.dim[2].extent, 52);
  EXPECT_EQ(g.range_sigma, 1.0f / 51.0f);
  EXPECT_EQ(g.spatial_sigma, 8.0f);
  EXPECT_NEAR(g.sample_correction_factor.x(), 0.99734, 1e-5);
  EXPECT_NEAR(g.sample_correction_factor.y(), 0.99206, 1e-5);
  for (const char *line : {"Bilateral grid: 94 x 63 x 51 x 2", "Adjusted range sigma to: 0.019607844",
                           "Fractional part after dividing by spatial sigma:", "  width (750) % 8 = 0.75",
                           "  height (500) % 8 = 0.5"})
    EXPECT_GE(log.index_of(line), 0) << line << "\n" << log.text();
  EXPECT_FALSE(log.contains("do not sum to 1"));

  // Cumulative weight: 0 at the first edge, 1 at the last, rising strictly between.
  const HalideBuffer<float, 3> &cs = g.cumsum;
  for (int y = 0; y < 63; ++y)
    for (int x = 0; x < 94; ++x) {
      const float *p = cs.data() + x + 94 * y;
      ASSERT_EQ(p[0], 0.0f);
      ASSERT_NEAR(p[51 * cs.dim[2].stride], 1.0f, 1e-6);
      // Strict growth depends on the prior in each bin: without it, bins that received no pixels
      // would leave flat stretches in the curve.
      for (int k = 1; k <= 51; ++k) ASSERT_GT(p[k * cs.dim[2].stride], p[(k - 1) * cs.dim[2].stride]) << x << "," << y;
    }
}

TEST(BilateralGrid, BlackAndFullScaleLandInTheEndBinsAndEmptyBinsHoldThePrior) {
  // Left cells full scale, right cells black; a multiple of 8 needs no edge correction.
  auto built = construct_bilateral_grid(image(32, 16, [](int x, int, int) { return uint16_t(x < 16 ? 65535 : 0); }),
                                        0.2126f, 0.7152f, 0.0722f, 1.0f, 0.02f);
  ASSERT_TRUE(built);
  const BilateralGrid &g = built.value();
  EXPECT_EQ(g.sample_correction_factor, Eigen::Vector2f(1.0f, 1.0f));
  // About 0.00196, small beside the weight of 1 that a cell's 64 pixels add up to.
  const float prior = g.range_sigma * 0.1f;
  EXPECT_NEAR(at(g.grid, 0, 0, 50, 1), prior + 1.0f, 1e-5);  // all 64 pixels
  EXPECT_NEAR(at(g.grid, 0, 0, 50, 0), prior * ((50.5f / 51.0f - 1.0f) * 9.704f), 1e-4);  // l = 0
  EXPECT_NEAR(at(g.grid, 3, 1, 0, 1), prior + 1.0f, 1e-5);
  // Taking off the prior's share leaves the pixels' own sum, weight 1 times -9.704. Black has no
  // finite logarithm, so it is held at this lower end of the range, while full scale is 0.
  EXPECT_NEAR(at(g.grid, 3, 1, 0, 0) - prior * ((0.5f / 51.0f - 1.0f) * 9.704f), -9.704f, 1e-3);
  for (int z = 1; z < 50; ++z) {
    // Bin centres run evenly from -9.704 to 0. An empty bin's mean is its own centre, so dividing
    // by its weight never yields NaN or a value foreign to the bin.
    const float centre = ((float(z) + 0.5f) / 51.0f - 1.0f) * 9.704f;
    EXPECT_NEAR(at(g.grid, 0, 0, z, 0) / at(g.grid, 0, 0, z, 1), centre, 1e-4) << z;
    // The tight tolerance shows that pixels go wholly into one bin; any share spread to neighbours
    // would show in bins 1 and 49.
    EXPECT_NEAR(at(g.grid, 0, 0, z, 1), prior, 1e-9) << z;
  }
  // The expansion factor scales luminance: a value at half scale is full scale with 2.
  auto doubled = construct_bilateral_grid(image(8, 8, [](int, int, int) { return uint16_t(32768); }), 0.2126f,
                                          0.7152f, 0.0722f, 2.0f, 0.02f);
  ASSERT_TRUE(doubled);
  // Doubling 32768 gives 65536, one above full scale, and it still has to land in bin 50 and not
  // past the end. The prior of the first grid applies because the requested range sigma is the
  // same.
  EXPECT_NEAR(at(doubled.value().grid, 0, 0, 50, 1), prior + 1.0f, 1e-5);
}

TEST(BilateralGrid, CoefficientsThatDoNotSumToOneAreWarnedAboutAndUsed) {
  struct Case {
    float r, g, b;
    // The sums are 0.9995, 1.002 and 0, so the accepted deviation lies between 0.0005 and 0.002. A
    // warning does not stop the build.
    bool warned;
  } cases[] = {{0.3f, 0.6f, 0.0995f, false}, {0.3f, 0.6f, 0.102f, true}, {0.0f, 0.0f, 0.0f, true}};
  for (const Case &c : cases) {
    pm_test::LogCapture log(corvane::log::cv());
    auto built = construct_bilateral_grid(image(16, 8, [](int, int, int) { return uint16_t(30000); }), c.r, c.g, c.b,
                                          1.0f, 0.02f);
    ASSERT_TRUE(built);
    EXPECT_EQ(log.contains("Luminance coefficients do not sum to 1!"), c.warned) << c.b;
  }
  // Zero coefficients put every pixel into bin 0.
  auto black = construct_bilateral_grid(image(8, 8, [](int, int, int) { return uint16_t(30000); }), 0, 0, 0, 1.0f,
                                        0.02f);
  ASSERT_TRUE(black);
  EXPECT_NEAR(at(black.value().grid, 0, 0, 0, 1), 1.0f + black.value().range_sigma * 0.1f, 1e-5);
}

TEST(BilateralGrid, AnImageThePipelinesRejectIsAnError) {
  HalideBuffer<uint16_t, 3> two_channels(16, 16, 2);
  two_channels.allocate_host();
  two_channels.fill(0);
  auto built = construct_bilateral_grid(two_channels, 0.2f, 0.7f, 0.1f, 1.0f, 0.02f);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().reason, "halide pipeline error");
  // Has no extent and no host memory, so it must be refused before any sample is read. Only the
  // refusal is checked, not its reason.
  HalideBuffer<uint16_t, 3> empty(0, 0, 3);
  EXPECT_FALSE(construct_bilateral_grid(empty, 0.2f, 0.7f, 0.1f, 1.0f, 0.02f));
}

}  // namespace
