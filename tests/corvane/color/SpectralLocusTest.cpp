// The tabulated spectral locus against the observer's matching-function table, known points,
// and its shape: one turn around the white in hue order, convex up to the table's rounding.
#include <gtest/gtest.h>

#include <cmath>

#include "Cie1931Table.h"
#include "corvane/color/SpectralLocus.h"

namespace {

TEST(SpectralLocus, EveryStepIsTheChromaticityOfTheMatchingFunctions) {
  using namespace corvane::testing;
  const auto locus = color::spectralLocus();
  ASSERT_EQ(locus.size(), 65u);
  EXPECT_EQ(locus.front().nm, 380);
  EXPECT_EQ(locus.back().nm, 700);
  for (size_t i = 0; i < locus.size(); ++i) {
    const color::SpectralChromaticity &c = locus[i];
    EXPECT_EQ(c.nm, 380 + 5 * int(i));
    const int k = (c.nm - kCmfFirstNm) / kCmfStepNm;
    const double s = kCmfX[k] + kCmfY[k] + kCmfZ[k];
    // Four decimals, as published.
    EXPECT_NEAR(c.x, kCmfX[k] / s, 1e-4) << c.nm;
    EXPECT_NEAR(c.y, kCmfY[k] / s, 1e-4) << c.nm;
  }
}

TEST(SpectralLocus, KnownPoints) {
  struct Known {
    int nm;
    double x, y;
  };
  const Known known[] = {{380, 0.1741, 0.0050}, {470, 0.1241, 0.0578}, {505, 0.0039, 0.6548},
                         {520, 0.0743, 0.8338}, {580, 0.5125, 0.4866}, {700, 0.7347, 0.2653}};
  const auto locus = color::spectralLocus();
  for (const Known &k : known) {
    const color::SpectralChromaticity &c = locus[size_t((k.nm - 380) / 5)];
    EXPECT_EQ(c.nm, k.nm);
    EXPECT_DOUBLE_EQ(c.x, k.x) << k.nm;
    EXPECT_DOUBLE_EQ(c.y, k.y) << k.nm;
  }
}

TEST(SpectralLocus, TurnsOnceAroundTheWhiteWithoutHookOrFold) {
  const auto locus = color::spectralLocus();
  const double wx = 1.0 / 3, wy = 1.0 / 3;  // equal-energy white
  double swept = 0;
  for (size_t i = 1; i < locus.size(); ++i) {
    double d = std::atan2(locus[i].y - wy, locus[i].x - wx) - std::atan2(locus[i - 1].y - wy, locus[i - 1].x - wx);
    if (d > M_PI) d -= 2 * M_PI;
    if (d <= -M_PI) d += 2 * M_PI;
    EXPECT_LT(d, 0) << "hue turns back at " << locus[i].nm << " nm";
    swept -= d;
  }
  EXPECT_GT(swept, 0.7 * 2 * M_PI);  // the purple line closes the rest
  EXPECT_LT(swept, 2 * M_PI);
  // Every point lies on the outer side of the chord of its neighbours, or within the rounding.
  for (size_t i = 1; i + 1 < locus.size(); ++i) {
    const auto &a = locus[i - 1], &b = locus[i], &c = locus[i + 1];
    const double outward = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / std::hypot(c.x - a.x, c.y - a.y);
    EXPECT_GT(outward, -1e-4) << b.nm << " nm";
  }
}

}  // namespace
