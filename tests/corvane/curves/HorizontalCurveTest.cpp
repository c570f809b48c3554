/*
 * Checks a curve whose points are compiled into a table of straight lines, which a box filter then
 * smooths. Range, spacing and wrapping decide the table's size, the filter's width and how the
 * ends behave. The tables are rebuilt on a read after m_dirty was set. The setters set it when a
 * value changes, but m_points is a plain field, so tests that replace the points set it
 * themselves.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/curves/HorizontalCurve.h"

namespace {

using corvane::curves::HorizontalCurve;
using corvane::curves::Point;

// A hue curve as the adjustments model configures it.
void configure(HorizontalCurve &c, float x_min, float x_max, float spacing, bool wrap) {
  // The range goes in before the spacing, because the table size expected for a spacing depends on
  // the width of the range.
  c.m_min = {x_min, -10};
  c.m_max = {x_max, 10};
  c.set_sample_spacing(spacing);
  c.set_wrapping(wrap);
}

TEST(HorizontalCurve, TableSizeAndTaps) {
  struct Case {
    float x_min, x_max, spacing;
    int size, taps;
  };
  // The sizes agree with 15 * width / spacing held between 15 and 1024: 15 / 0.05 = 300, 150 / 1.1
  // = 136, and 15 / 0.011 = 1363 becomes 1024. The taps are half the spacing in table entries,
  // rounded down: 1024 * 0.011 = 11.3 gives 5. At the smallest table they stop at 6.
  for (const Case &k : {Case{0, 1, 0.05f, 300, 7}, Case{-5, 5, 1.1f, 136, 7}, Case{0, 1, 1e-4f, 1024, 0},
                        Case{0, 1, 0.0f, 1024, 0}, Case{0, 1, 0.011f, 1024, 5},
                        // As wide as the curve, or not a number: the table keeps room for its taps.
                        Case{0, 1, 1.0f, 15, 6}, Case{0, 1, 3.0f, 15, 6}, Case{0, 1, NAN, 1024, 0}}) {
    HorizontalCurve c(0);
    configure(c, k.x_min, k.x_max, k.spacing, false);
    EXPECT_EQ(c.m_compiled_lut_size, k.size) << k.spacing;
    EXPECT_EQ(c.num_extra_taps_one_side(), k.taps) << k.spacing;
  }
}

TEST(HorizontalCurve, NoPointOrOnePointIsConstant) {
  for (bool wrap : {false, true}) {
    HorizontalCurve c(0.75f);
    configure(c, 0, 1, 0.05f, wrap);
    for (float x : {0.0f, 0.3f, 1.0f}) EXPECT_FLOAT_EQ(c.get_function()(x), 0.75f);
    EXPECT_EQ(c.create_default_function()(0.1f), 0.75f);
    c.m_points = {{0.4f, 0.2f}};
    // The loop above has already built the tables for an empty curve; without this flag they would
    // still answer 0.75.
    c.m_dirty = true;
    for (float x : {0.0f, 0.4f, 0.9f, 1.0f}) EXPECT_FLOAT_EQ(c.get_function()(x), 0.2f) << wrap;
  }
}

TEST(HorizontalCurve, WrappingJoinsTheEnds) {
  HorizontalCurve c(0);
  configure(c, 0, 1, 0.0f, true);  // no smoothing: the compiled lines show
  c.m_points = {{0.25f, 1.0f}, {0.75f, 3.0f}};
  c.m_dirty = true;
  const auto &f = c.get_function();
  EXPECT_FLOAT_EQ(f(0.0f), f(1.0f));
  // Halfway across the end, between (0.75, 3) and (1.25, 1).
  EXPECT_NEAR(f(0.0f), 2.0f, 0.01f);
  // The midpoint between the two points, (1 + 3) / 2. The tolerance allows for the table's finite
  // steps.
  EXPECT_NEAR(f(0.5f), 2.0f, 0.01f);

  // With smoothing the ends still agree.
  c.set_sample_spacing(0.05f);
  // The function is fetched again, since the new spacing made the tables stale and get_function is
  // what brings them up to date.
  EXPECT_FLOAT_EQ(c.get_function()(0.0f), c.get_function()(1.0f));
}

TEST(HorizontalCurve, WithoutWrappingFlatBeyondThePoints) {
  HorizontalCurve c(0);
  configure(c, 0, 1, 0.0f, false);
  c.m_points = {{0.25f, 1.0f}, {0.75f, 3.0f}};
  c.m_dirty = true;
  const auto &f = c.get_function();
  // Covers x inside the range but before the first point, and x outside the range altogether; both
  // give the first point's value.
  for (float x : {-1.0f, 0.0f, 0.1f, 0.2f}) EXPECT_FLOAT_EQ(f(x), 1.0f) << x;
  for (float x : {0.8f, 0.9f, 1.0f, 3.0f}) EXPECT_FLOAT_EQ(f(x), 3.0f) << x;
  EXPECT_NEAR(f(0.5f), 2.0f, 0.01f);

  // The box filter clamps at the ends, so smoothing keeps the flat ends flat.
  c.set_sample_spacing(0.05f);
  EXPECT_FLOAT_EQ(c.get_function()(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(c.get_function()(1.0f), 3.0f);
}

TEST(HorizontalCurve, Sampling) {
  HorizontalCurve c(1);
  configure(c, 0, 1, 0.05f, true);
  c.m_points = {{0.1f, 0.5f}, {0.6f, 2.0f}};
  c.m_dirty = true;
  std::vector<float> same(300);
  c.sample(same.data(), same.size());
  // 300 is the compiled table's own size at this spacing, so sampling must return its entries
  // unchanged, with exact equality.
  EXPECT_EQ(same, std::vector<float>(c.smoothed_table(), c.smoothed_table() + 300));

  std::vector<float> none(4, -7.0f);
  // A count of zero must write nothing, so the -7 marks survive.
  c.sample(none.data(), 0);
  EXPECT_EQ(none, std::vector<float>(4, -7.0f));

  // A smaller table follows the smoothed one.
  std::vector<float> small(256);
  c.sample(small.data(), small.size());
  for (size_t i = 0; i < small.size(); ++i) {
    // Position of sample i in the larger table: i = 100 gives 117.19, so the result must lie
    // between entries 117 and 118. The last sample falls at 298.8, next to the final entry 299.
    const float a = i * (300.0f / 256.0f);
    const int i0 = int(a);
    EXPECT_GE(small[i], std::min(same[i0], same[std::min(299, i0 + 1)]) - 1e-6f);
    EXPECT_LE(small[i], std::max(same[i0], same[std::min(299, i0 + 1)]) + 1e-6f);
  }
}

TEST(HorizontalCurve, SettersMarkTablesStale) {
  HorizontalCurve c(0);
  configure(c, 0, 1, 0.05f, false);
  // Builds the tables and thereby clears the flag, so the following calls show which setters raise
  // it again.
  c.smoothed_table();
  EXPECT_FALSE(c.m_dirty);
  // Setting a value the curve already has must not cost a rebuild.
  c.set_sample_spacing(0.05f);
  EXPECT_FALSE(c.m_dirty);
  c.set_wrapping(false);
  EXPECT_FALSE(c.m_dirty);
  c.set_wrapping(true);
  EXPECT_TRUE(c.m_dirty && c.m_smoothing_dirty);
  c.smoothed_table();
  c.set_sample_spacing(0.1f);
  EXPECT_TRUE(c.m_dirty && c.m_smoothing_dirty);
}

TEST(HorizontalCurve, ResetAndFlatPoints) {
  const auto flat = HorizontalCurve::flat_control_points(1.0f);
  ASSERT_EQ(flat.size(), 8u);
  // Each point sits in the middle of one of eight equal slices of the unit interval, so none lies
  // on an end.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(flat[i], Point((2 * i + 1) / 16.0f, 1.0f));
  EXPECT_EQ(flat.front().x(), 0.0625f);
  EXPECT_EQ(flat.back().x(), 0.9375f);

  HorizontalCurve c(0);
  c.m_default_points = flat;
  c.reset(false);
  EXPECT_EQ(c.m_points, flat);
  // True ignores the default points, which are still set here, and leaves the curve empty.
  c.reset(true);
  EXPECT_TRUE(c.m_points.empty());
}

TEST(HorizontalCurve, CoincidentPointsStayFinite) {
  for (bool wrap : {false, true}) {
    // Equal x in the middle and at either end, points at 0 and 1 that fall together once the curve
    // wraps, and points in descending order. Equal x means an interval of width zero, where a
    // slope would divide by zero.
    for (const std::vector<Point> &points :
         {std::vector<Point>{{0.5f, 0.1f}, {0.5f, 0.9f}}, std::vector<Point>{{0, 0.2f}, {0, 0.4f}},
          std::vector<Point>{{1, 0.2f}, {1, 0.4f}}, std::vector<Point>{{0, 0.3f}, {1, 0.6f}},
          std::vector<Point>{{0.7f, 0.3f}, {0.2f, 0.6f}}}) {
      HorizontalCurve c(0);
      configure(c, 0, 1, 0.05f, wrap);
      c.m_points = points;
      c.m_dirty = true;
      std::vector<float> t(256);
      c.sample(t.data(), t.size());
      for (float v : t) ASSERT_TRUE(std::isfinite(v)) << wrap;
    }
  }
}

}  // namespace
