/*
 * Checks a natural cubic spline through ordered points, held to the box from m_min to m_max and
 * constant beyond its end points. The second derivatives are solved when a changed curve is next
 * read, and both single evaluation and table sampling must agree with them. Tests write m_points
 * directly and set m_dirty so that the next read solves again. Reset returns to the default points
 * or to the neutral diagonal.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/curves/UnitCurve.h"

namespace {

using corvane::curves::Point;
using corvane::curves::UnitCurve;

TEST(UnitCurve, NewCurveIsTheIdentity) {
  UnitCurve c;
  EXPECT_EQ(c.m_min_points, 2u);
  EXPECT_EQ(c.m_max_points, 100u);
  EXPECT_TRUE(c.m_ordered);
  float v[5];
  // Samples include both ends, so five of them lie 1/4 apart.
  c.sample(v, 5);
  EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  EXPECT_FLOAT_EQ(c.get_function()(0.3f), 0.3f);
  EXPECT_EQ(c.create_default_function()(0.7f), 0.7f);
}

TEST(UnitCurve, SplineThroughThreePoints) {
  UnitCurve c;
  c.m_points = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
  c.m_dirty = true;
  const auto &f = c.get_function();
  // The middle second derivative solves 2 * m = 6 * (0.2 / 0.5 - 0.8 / 0.5) = -7.2, so m = -3.6.
  // Halfway through the first interval the straight line gives 0.4 and the bend adds (0.125 - 0.5)
  // * -3.6 * 0.25 / 6 = 0.05625.
  EXPECT_FLOAT_EQ(f(0.25f), 0.45625f);
  ASSERT_EQ(c.m_second_derivatives.size(), 3u);
  EXPECT_EQ(c.m_second_derivatives[0], 0.0f);
  EXPECT_FLOAT_EQ(c.m_second_derivatives[1], -3.6f);
  EXPECT_EQ(c.m_second_derivatives[2], 0.0f);
  EXPECT_FLOAT_EQ(f(0.5f), 0.8f);
  // Beyond the ends: the end values.
  EXPECT_EQ(f(-1.0f), 0.0f);
  EXPECT_EQ(f(2.0f), 1.0f);

  // Sampling agrees with evaluation at the sample positions.
  std::vector<float> table(256);
  c.sample(table.data(), table.size());
  for (size_t i = 0; i < table.size(); ++i)
    EXPECT_NEAR(table[i], f(float(i) / 255.0f), 1e-6f) << i;
}

TEST(UnitCurve, ValuesAreClampedToTheBox) {
  const std::vector<Point> points{{0, 0}, {0.3f, 0.9f}, {0.5f, 1}, {1, 0.1f}};
  UnitCurve wide, c;
  // Same points in a box too tall to clamp them, so wide gives the raw spline as the reference for
  // c.
  wide.m_max = {1, 10};
  wide.m_min = {0, -10};
  wide.m_points = c.m_points = points;
  wide.m_dirty = c.m_dirty = true;
  bool overshoots = false;
  for (int i = 0; i <= 100; ++i) {
    const float x = i / 100.0f;
    const float raw = wide.evaluate(x);
    EXPECT_EQ(c.evaluate(x), std::clamp(raw, 0.0f, 1.0f)) << x;
    overshoots |= raw > 1.0f;
  }
  // If the raw spline stayed inside the box, the comparison above would pass without any clamping.
  EXPECT_TRUE(overshoots) << "the fixture should overshoot the box";
  std::vector<float> table(64);
  c.sample(table.data(), table.size());
  for (float v : table) EXPECT_LE(v, 1.0f);
}

TEST(UnitCurve, ResetRestoresDefaultsOrNeutral) {
  UnitCurve c;
  c.m_default_points = {{0, 0.1f}, {0.5f, 0.5f}, {1, 0.9f}};
  c.m_points = {{0, 1}, {1, 0}};
  c.reset(false);
  EXPECT_EQ(c.m_points, c.m_default_points);
  c.reset(true);
  EXPECT_EQ(c.m_points, (std::vector<Point>{{0, 0}, {1, 1}}));
  // One default point is fewer than the curve's minimum of two, so reset(false) falls back to the
  // neutral diagonal.
  c.m_default_points = {{0, 0.5f}};
  c.reset(false);
  EXPECT_EQ(c.m_points, (std::vector<Point>{{0, 0}, {1, 1}}));
  EXPECT_TRUE(c.m_dirty);
}

TEST(UnitCurve, CoincidentPointsStayFinite) {
  // Points with equal x give the spline an interval of width zero, in the middle, at the start and
  // at the end; in the last set every interval is empty.
  for (const std::vector<Point> &points :
       {std::vector<Point>{{0, 0}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}},
        std::vector<Point>{{0, 0}, {0, 0.5f}, {1, 1}},
        std::vector<Point>{{0, 0}, {1, 0.5f}, {1, 1}},
        std::vector<Point>{{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}}}) {
    UnitCurve c;
    c.m_points = points;
    c.m_dirty = true;
    std::vector<float> table(256);
    c.sample(table.data(), table.size());
    for (float v : table) ASSERT_TRUE(std::isfinite(v));
    for (float s : c.m_second_derivatives) ASSERT_TRUE(std::isfinite(s));
    for (int i = 0; i <= 64; ++i) ASSERT_TRUE(std::isfinite(c.get_function()(i / 64.0f)));
  }
}

}  // namespace
