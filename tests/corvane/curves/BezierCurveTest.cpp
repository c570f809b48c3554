/*
 * Checks a cubic curve with fixed ends 0,0 and 1,1 that two control points shape. Evaluating at x
 * means finding the parameter t whose x polynomial gives x, then taking y at that t. The tests
 * therefore check solve_parameter alone as well as the results of evaluate, get_function and
 * sample. Controls are written straight into m_points.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/curves/BezierCurve.h"
#include "support/log_capture.h"

namespace {

using corvane::curves::BezierCurve;

TEST(BezierCurve, DefaultAndExtremeControlPointsAreTheIdentity) {
  BezierCurve c;
  EXPECT_EQ(c.m_min_points, 2u);
  EXPECT_EQ(c.m_max_points, 2u);
  EXPECT_FALSE(c.m_ordered);
  for (int i = 0; i <= 100; ++i)
    EXPECT_NEAR(c.get_function()(i / 100.0f), i / 100.0f, 2e-6f) << i;

  BezierCurve corners;
  // With the controls on the corners, x and y are the same polynomial, 3(1 - t)t² + t³, so y
  // equals x although t does not.
  corners.m_points = {{0, 0}, {1, 1}};
  for (int i = 0; i <= 100; ++i) EXPECT_NEAR(corners.evaluate(i / 100.0f), i / 100.0f, 2e-6f) << i;

  // Reset ignores its argument.
  corners.reset(false);
  EXPECT_EQ(corners.m_points[0], c.m_points[0]);
  EXPECT_EQ(corners.m_points[1], c.m_points[1]);
}

TEST(BezierCurve, SolvedParameterReproducesX) {
  for (float x1 : {0.0f, 0.1f, 0.4f, 0.7f}) {
    for (float x2 : {0.3f, 0.6f, 0.9f, 1.0f}) {
      for (int i = 0; i <= 20; ++i) {
        const double x = i / 20.0;
        const double t = BezierCurve::solve_parameter(x1, x2, x);
        const double s = 1 - t;
        // Puts t back into the x polynomial; the end points add only t³. For x1 = 0.1, x2 = 0.9
        // and x = 0.5, t is 0.5: 0.0375 + 0.3375 + 0.125 = 0.5.
        EXPECT_NEAR(3 * s * s * t * x1 + 3 * s * t * t * x2 + t * t * t, x, 1e-6)
            << x1 << " " << x2 << " " << x;
      }
    }
  }
}

// A cubic term of zero (x2 - x1 = 1/3) must still give a monotone, finite
// curve and no NaN flood in the log.
TEST(BezierCurve, DegenerateCubicTerm) {
  pm_test::LogCapture log;
  // The coefficient of t³ is 1 + 3 * x1 - 3 * x2, which a general cubic formula divides by. In the
  // last pair the t² term vanishes as well, leaving x = t.
  for (const auto &[x1, x2] : {std::pair{0.2f, 0.2f + 1.0f / 3.0f}, std::pair{0.1f, 0.1f + 1.0f / 3.0f},
                               std::pair{1.0f / 3.0f, 2.0f / 3.0f}}) {
    BezierCurve c;
    c.m_points = {{x1, x1 * 0.5f}, {x2, x2 + 0.1f}};
    std::vector<float> t(256);
    c.sample(t.data(), t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      ASSERT_TRUE(std::isfinite(t[i])) << i;
      if (i) {
        EXPECT_GE(t[i], t[i - 1] - 1e-6f) << i;
      }
    }
    EXPECT_NEAR(t.front(), 0.0f, 1e-5f);
    EXPECT_NEAR(t.back(), 1.0f, 1e-5f);
  }
  EXPECT_TRUE(log.texts(spdlog::level::err).empty());
}

TEST(BezierCurve, InputsOutsideTheUnitIntervalGiveTheEnds) {
  BezierCurve c;
  EXPECT_NEAR(c.evaluate(-0.5f), 0.0f, 1e-3f);
  EXPECT_NEAR(c.evaluate(1.5f), 1.0f, 1e-3f);
}

}  // namespace
