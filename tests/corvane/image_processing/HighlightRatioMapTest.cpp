// The highlight-ratio map: its multigrid schedule and thresholds, NaN where nothing is known,
// and ratios carried into a clipped highlight from around it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "corvane/image_processing/HighlightRatioMap.h"

namespace {

using corvane::HalideBuffer;
namespace ip = corvane::image_processing;

HalideBuffer<uint16_t, 3> image(int w, int h, const std::function<uint16_t(int, int, int)> &value) {
  HalideBuffer<uint16_t, 3> img(w, h, 3);
  img.allocate_host();
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.data()[x + w * (y + h * c)] = value(x, y, c);
  return img;
}

float at(const HalideBuffer<float, 3> &b, int x, int y, int c) {
  return b.data()[x + b.dim[1].stride * y + b.dim[2].stride * c];
}

TEST(HighlightRatioMap, ScheduleFollowsTheShorterSide) {
  struct Case {
    int short_side, log2, steps, levels;
  } cases[] = {{1000, 9, 5, 6}, {500, 8, 4, 5}, {32, 5, 1, 2}, {31, 4, 0, 1}, {20, 4, 0, 1}, {1, 0, 0, 1}};
  for (const Case &c : cases) {
    const ip::HighlightRatioSchedule s = ip::highlight_ratio_schedule(c.short_side);
    EXPECT_EQ(s.log2_short_side, c.log2) << c.short_side;
    EXPECT_EQ(s.steps, c.steps) << c.short_side;
    EXPECT_EQ(s.levels, c.levels) << c.short_side;
  }
}

TEST(HighlightRatioMap, ThresholdsFallWithEachSweep) {
  const int finest[] = {255, 246, 238, 230, 221, 213};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(ip::highlight_ratio_threshold(s, 1.0f), finest[s]) << s;
  EXPECT_EQ(ip::highlight_ratio_threshold(28, 1.0f), 22);
  EXPECT_EQ(ip::highlight_ratio_threshold(29, 1.0f), 14);
  EXPECT_EQ(ip::highlight_ratio_threshold(30, 1.0f), 6);
  for (int s = 31; s <= 40; ++s) EXPECT_EQ(ip::highlight_ratio_threshold(s, 1.0f), 0) << s;
  const int coarsest[] = {255, 254, 254, 254, 254, 253};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(ip::highlight_ratio_threshold(s, 1.0f / 6.0f), coarsest[s]) << s;
  EXPECT_EQ(ip::highlight_ratio_threshold(40, 1.0f / 6.0f), 247);
}

TEST(HighlightRatioMap, EverythingClippedLeavesNoKnownRatio) {
  for (int side : {64, 20, 3}) {  // with a pyramid, without, and below the pipelines' tiles
    auto map = ip::compute_highlight_ratio_map(image(side, side, [](int, int, int) { return uint16_t(65535); }),
                                               {0.2f, 0.7f, 0.1f, 0.0f}, 1.0f);
    ASSERT_TRUE(map) << map.error();
    const HalideBuffer<float, 3> &m = map.value();
    ASSERT_EQ(m.dim[0].extent, side);
    ASSERT_EQ(m.dim[2].extent, 4);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(std::isnan(at(m, x, y, c))) << side << ": " << x << "," << y;
  }
}

TEST(HighlightRatioMap, RatiosReachIntoAClippedHighlight) {
  // A soft pink highlight whose red channel clips in the middle: red / green = 1.5 around it.
  const int w = 160, h = 128;
  auto level = [&](int x, int y) {
    const double d = std::hypot(x - w / 2.0, y - h / 2.0);
    return std::exp(-d * d / (2 * 30.0 * 30.0));  // 1 at the centre
  };
  auto img = image(w, h, [&](int x, int y, int c) {
    const double g = 0.2 + 0.6 * level(x, y);
    const double v = c == 0 ? g * 1.5 : c == 1 ? g : g * 0.8;
    return uint16_t(std::min(65535.0, v * 65535.0));
  });
  auto map = ip::compute_highlight_ratio_map(img, {0.2f, 0.7f, 0.1f, 0.0f}, 1.0f);
  ASSERT_TRUE(map) << map.error();
  const HalideBuffer<float, 3> &m = map.value();
  const float centre = at(m, w / 2, h / 2, 0);
  ASSERT_TRUE(std::isfinite(centre));
  EXPECT_NEAR(centre, std::log(1.5f), 0.03f);
  EXPECT_NEAR(at(m, 5, 5, 0), std::log(1.5f), 0.01f);  // measured where nothing clips
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ASSERT_TRUE(std::isfinite(at(m, x, y, 0))) << x << "," << y;
      ASSERT_GE(at(m, x, y, 3), 0.0f);
      ASSERT_LE(at(m, x, y, 3), 1.0f);
    }
}

// Images the map cannot be made of are errors, whichever road the level size takes: the
// pipelines' own refusal for a large one, the padding for a small one.
TEST(HighlightRatioMap, AnImageThePipelinesRejectIsAnError) {
  struct Case {
    int w, h, channels;
  } cases[] = {{0, 0, 3}, {64, 32, 2}, {8, 8, 2}, {8, 8, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.channels));
    HalideBuffer<uint16_t, 3> img(c.w, c.h, c.channels);
    if (c.w > 0) {
      img.allocate_host();
      img.fill(1000);
    }
    auto map = ip::compute_highlight_ratio_map(img, {0.2f, 0.7f, 0.1f, 0.0f}, 1.0f);
    ASSERT_FALSE(map);
    EXPECT_STREQ(map.error().category, "pipeline");
  }
}

}  // namespace
