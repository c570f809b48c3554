/*
 * Checks the colour functions against fixed numbers, against their own inverses and against
 * reference calculations written out here. Most tests stand alone and push a value through a
 * conversion and back, with a tolerance that shows how exact the pair has to be. The Planckian
 * reference is a chain: planckian_xy integrates Planck's law over the CIE table, to_uv changes the
 * diagram, and nearest_planckian_T searches along that curve for the temperature that the locus
 * test compares with. Limits and invalid input are tested too, since some functions clamp or
 * return zero where others throw.
 */
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Cie1931Table.h"
#include "corvane/color/ChromaticAdaptation.h"
#include "corvane/color/ConeTransform.h"
#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/GammaRamp.h"
#include "corvane/color/Gamut.h"
#include "corvane/color/MatchingFunctions.h"
#include "corvane/color/Temperature.h"

namespace {

using Eigen::Vector2d;
using Eigen::Vector3d;

TEST(ColorConversions, ChromaticityRoundTripsAndDegenerateInputs) {
  // X = 0.3127 / 0.329 = 0.950456 and Z = (1 - 0.3127 - 0.329) / 0.329 = 1.089058, both for Y = 1.
  EXPECT_TRUE(color::xyToXYZ({0.3127, 0.329}, 1.0).isApprox(Vector3d(0.950456, 1, 1.089058), 1e-5));
  // X and Z are divided by y, so y = 0 has no finite answer and must give exactly zero.
  EXPECT_EQ(color::xyToXYZ({0.3, 0.0}, 1.0), Vector3d::Zero());
  // A y of 1e-6 is not zero but still counts as degenerate. Without a cutoff, X would come out as
  // 300000.
  EXPECT_EQ(color::xyYToXYZ({0.3, 1e-6, 1.0}), Vector3d::Zero());
  EXPECT_EQ(color::XYZToXy(Vector3d::Zero()), Vector2d::Zero());
  // The components sum to only 3e-6, so the colour counts as black and gets no chromaticity.
  EXPECT_EQ(color::XYZToXyY({1e-6, 1e-6, 1e-6}), Vector3d::Zero());

  const Vector3d XYZ(0.2, 0.3, 0.4);
  EXPECT_TRUE(color::xyYToXYZ(color::XYZToXyY(XYZ)).isApprox(XYZ, 1e-15));

  // D65 chromaticity to the last bit.
  EXPECT_EQ(color::whitepointD65xy(), Vector2d(0.3127266146810121, 0.32902313032606195));
}

TEST(ColorConversions, OKLabRoundTripWithin1e6) {
  for (const Vector3d &XYZ : {Vector3d(0.95047, 1.0, 1.08883), Vector3d(0.1, 0.2, 0.3),
                              Vector3d(0.5, 0.2, 0.05), Vector3d(0.01, 0.01, 0.2)}) {
    // The bound of 1e-6 is absolute for each component, far looser than double rounding, so the
    // two directions need not be exact inverses.
    const Vector3d back = color::OKLabToXYZ(color::XYZToOKLab(XYZ));
    EXPECT_LT((back - XYZ).cwiseAbs().maxCoeff(), 1e-6) << XYZ.transpose();
  }
  // White has L = 1 and no chroma, up to the matrices' published precision.
  const Vector3d white = color::XYZToOKLab(color::whitepointD65XYZ());
  EXPECT_NEAR(white.x(), 1.0, 1e-3);
  EXPECT_NEAR(white.y(), 0.0, 1e-3);
  EXPECT_NEAR(white.z(), 0.0, 1e-3);
}

// L, a and b are passed divided by 100, so L = 1 is the white and CIELAB (50, 20, -30) becomes
// (0.5, 0.2, -0.3).
TEST(ColorConversions, LabToXYZOnTheHundredthScale) {
  const Vector3d w = color::whitepointD65XYZ();
  EXPECT_TRUE(color::LabToXYZ({1.0, 0.0, 0.0}, w).isApprox(w, 1e-15));
  EXPECT_LT(color::LabToXYZ({0.0, 0.0, 0.0}, w).norm(), 1e-15);
  // CIELAB (50, 20, -30) against a textbook forward transform.
  const Vector3d XYZ = color::LabToXYZ({0.5, 0.2, -0.3}, w);
  // The two branches meet at t = 216/24389, where both give 24/116 = 0.2069. For L = 50, fy =
  // 66/116 = 0.569, with fx = 0.609 and fz = 0.719, so this colour uses the cube-root branch on
  // all three axes.
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116; };
  const double fx = f(XYZ.x() / w.x()), fy = f(XYZ.y() / w.y()), fz = f(XYZ.z() / w.z());
  EXPECT_NEAR(116 * fy - 16, 50.0, 1e-6);
  EXPECT_NEAR(500 * (fx - fy), 20.0, 1e-6);
  EXPECT_NEAR(200 * (fy - fz), -30.0, 1e-6);
}

TEST(ColorMatrices, SRGBFromPrimariesMatchesTheConstants) {
  const Eigen::Matrix3d m = color::rgbToXYZMatrix(color::primariesSRGB(), color::whitepointD65XYZ());
  EXPECT_LT((m - color::sRGBToXYZMatrix()).cwiseAbs().maxCoeff(), 1e-15);
  // RGB white maps to the white.
  const Eigen::Matrix3d pp =
      color::rgbToXYZMatrix(color::primariesProPhoto(), color::whitepointD65XYZ());
  // Multiplying by a vector of ones adds up the three columns, which is the XYZ of RGB (1, 1, 1).
  EXPECT_TRUE((pp * Vector3d::Ones()).isApprox(color::whitepointD65XYZ(), 1e-14));
}

TEST(ColorMatrices, ChromaticAdaptation) {
  const Vector3d d65 = color::whitepointD65XYZ();
  const Vector3d a = color::xyToXYZ({0.44757, 0.40745}, 1.0);
  for (auto d : {color::XYZ, color::VON_KRIES, color::BRADFORD, color::CIECAM02, color::CIECAM16}) {
    const Eigen::Matrix3d cone = color::coneResponseMatrix(d);
    // Adapting a white to itself must change nothing, whichever cone matrix is used.
    EXPECT_TRUE(color::chromaticAdaptationMatrix(cone, d65, d65).isIdentity(1e-12)) << d;
    // The source white lands on the destination white.
    EXPECT_TRUE((color::chromaticAdaptationMatrix(cone, a, d65) * a).isApprox(d65, 1e-12)) << d;
    // The name of each domain must lead back to the same domain, so the two lookups have to be
    // changed together.
    EXPECT_EQ(color::responseDomainFromName(color::responseDomainName(d)), d);
  }
  EXPECT_EQ(color::coneResponseMatrix(color::VON_KRIES), color::vonKriesMatrix());

  EXPECT_EQ(color::responseDomainFromName("Bradford"), color::BRADFORD);
  // Names are matched by case, and a name that is not recognised falls back to CIECAM02 instead of
  // failing.
  EXPECT_EQ(color::responseDomainFromName("bradford"), color::CIECAM02);
  EXPECT_EQ(color::responseDomainFromName(""), color::CIECAM02);
  // Unlike an unknown name, an enum value outside the domains throws. The try block is there to
  // check the message as well as the type.
  try {
    color::responseDomainName(color::ResponseDomain(7));
    ADD_FAILURE() << "no throw";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "response domain");
  }
  EXPECT_THROW(color::coneResponseMatrix(color::ResponseDomain(5)), std::invalid_argument);
}

TEST(ColorGamut, DesaturateIntoGamut) {
  const Vector3d w(0.2, 0.7, 0.1);
  // The luminance is -0.02 + 0.35 + 0.05 = 0.38. Moving toward the grey of 0.38 until red reaches
  // 0 gives (0, 0.475, 0.475), whose luminance is again 0.8 * 0.475 = 0.38.
  const Vector3d out = color::desaturateIntoGamut({-0.1, 0.5, 0.5}, w);
  EXPECT_NEAR(out.minCoeff(), 0.0, 1e-15);
  EXPECT_NEAR(w.dot(out), w.dot(Vector3d(-0.1, 0.5, 0.5)), 1e-15);
  // A colour without negative components must come back bit for bit.
  EXPECT_EQ(color::desaturateIntoGamut({0.1, 0.5, 0.3}, w), Vector3d(0.1, 0.5, 0.3));
  // The luminance here is -0.2 + 0.07 + 0.01 = -0.12. No colour without negative components can
  // keep that, so the result is black.
  EXPECT_EQ(color::desaturateIntoGamut({-1.0, 0.1, 0.1}, w), Vector3d::Zero());
}

TEST(ColorTransferCurves, SRGBBranchesMeetAndEveryKindRoundTrips) {
  // The flag picks the direction: false encodes linear light, true decodes back to it.
  const auto enc = color::createGammaRamp(color::SRGB, false);
  const auto dec = color::createGammaRamp(color::SRGB, true);
  // On the linear segment 12.92 * 0.0031308 = 0.04044994, which is 6e-8 from 0.04045, so the
  // tolerance cannot be much tighter than 1e-7.
  EXPECT_NEAR(enc(0.0031308), 0.04045, 1e-7);
  EXPECT_NEAR(dec(0.04045), 0.0031308, 1e-7);
  EXPECT_NEAR(enc(1.0), 1.0, 1e-12);

  for (auto kind : {color::LINEAR, color::SRGB, color::CIE_LSTAR, color::GAMMA_1_8, color::GAMMA_2_0,
                    color::GAMMA_2_2, color::GAMMA_2_4, color::GAMMA_2_8}) {
    const auto e = color::createGammaRamp(kind, false);
    const auto d = color::createGammaRamp(kind, true);
    // 0.001 and 0.003 fall on the linear segments of sRGB and L*, and 0.01 lies just above both
    // junctions, so each branch is inverted.
    for (double x : {0.0, 0.001, 0.003, 0.01, 0.18, 0.5, 1.0})
      EXPECT_NEAR(d(e(x)), x, 1e-12) << "kind " << kind << " x " << x;
  }
  // L* of 0.18 is 116 * cbrt(0.18) - 16 = 49.496, here on a scale of 0 to 1.
  EXPECT_NEAR(color::createGammaRamp(color::CIE_LSTAR, false)(0.18), 0.49496, 1e-5);
}

TEST(ColorTemperature, LocusValuesAndClamping) {
  EXPECT_TRUE(color::cctToXy(6500).isApprox(Vector2d(0.31543, 0.32688), 2e-5));
  EXPECT_TRUE(color::cctToXy(2856).isApprox(Vector2d(0.44919, 0.41260), 2e-5));
  // Temperatures outside 1000 K to 40000 K are clamped to the nearer end, hence the exact
  // equality.
  EXPECT_EQ(color::cctToXy(500), color::cctToXy(1000));
  EXPECT_EQ(color::cctToXy(60000), color::cctToXy(40000));
  for (double T : {2000.0, 5000.0, 9000.0})
    EXPECT_LT((color::cctTintToXy(T, 0) - color::cctToXy(T)).cwiseAbs().maxCoeff(), 1e-14) << T;
  // Positive tint is greener: y rises.
  EXPECT_GT(color::cctTintToXy(5000, 0.1).y(), color::cctToXy(5000).y());
}

TEST(ColorTemperature, InverseSearch) {
  // The result holds the temperature in x and the tint in y.
  const Vector2d back = color::xyToCctTint(color::cctTintToXy(5000, 0.1));
  EXPECT_NEAR(back.x(), 5000.0, 0.01);
  EXPECT_NEAR(back.y(), 0.1, 1e-6);

  const Vector2d d65 = color::xyToCctTint({0.31273, 0.32902});
  // D65 reads as 6558 K with a small tint, not 6504 K, because temperatures are measured along
  // this system's own locus.
  EXPECT_NEAR(d65.x(), 6558.09, 0.01);
  EXPECT_NEAR(d65.y(), 0.00755, 1e-5);

  for (double T : {1500.0, 3000.0, 8000.0, 15000.0, 30000.0}) {
    for (double tint : {-0.3, 0.0, 0.2}) {
      const Vector2d r = color::xyToCctTint(color::cctTintToXy(T, tint));
      // The tolerance grows with T, from 0.15 K at 1500 K to 3 K at 30000 K.
      EXPECT_NEAR(r.x(), T, T * 1e-4) << T << " " << tint;
      EXPECT_NEAR(r.y(), tint, 1e-4) << T << " " << tint;
    }
  }

  // Far off the locus, or not a chromaticity at all: the search still ends in range.
  for (const Vector2d &xy : {Vector2d(0.1, 0.8), Vector2d(0.7, 0.1), Vector2d(0.0, 0.0),
                             Vector2d(NAN, 0.3), Vector2d(INFINITY, 0.3)}) {
    const Vector2d r = color::xyToCctTint(xy);
    EXPECT_TRUE(r.allFinite()) << xy.transpose();
    EXPECT_GE(r.x(), 1000.0);
    // The search may end as high as 50000 K, above the 40000 K where cctToXy clamps.
    EXPECT_LE(r.x(), 50000.0);
    EXPECT_GE(r.y(), -1.0);
    EXPECT_LE(r.y(), 1.0);
  }
}

TEST(ColorTemperature, DaylightLocus) {
  EXPECT_TRUE(color::daylightCctToXy(6504).isApprox(Vector2d(0.31271, 0.32912), 2e-5));
  // Both coefficient sets meet near 7000 K.
  EXPECT_NEAR(color::daylightCctToXy(7000).x(), color::daylightCctToXy(7000.001).x(), 1e-4);
  // Out-of-range temperatures throw here, while cctToXy clamps them.
  try {
    color::daylightCctToXy(3999);
    ADD_FAILURE() << "no throw";
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "Temperature T is out of valid range (4000 K to 25000 K)");
  }
  EXPECT_THROW(color::daylightCctToXy(25001), std::out_of_range);
  // NaN compares false with both limits, so a plain test for below or above the range would let it
  // through.
  EXPECT_THROW(color::daylightCctToXy(NAN), std::out_of_range);
}

// Planck's law integrated against the tabulated CIE observer.
Vector2d planckian_xy(double T) {
  using namespace corvane::testing;
  constexpr double c2 = 1.4388e-2;  // m K
  Vector3d XYZ = Vector3d::Zero();
  for (int i = 0; i < kCmfCount; ++i) {
    // The wavelength is converted from nanometres to metres to match the unit of c2.
    const double l = (kCmfFirstNm + i * kCmfStepNm) * 1e-9;
    // The constant factor of Planck's law is left out, as is the wavelength step, because both
    // cancel when the chromaticity is formed.
    const double b = 1.0 / (std::pow(l, 5) * (std::exp(c2 / (l * T)) - 1.0));
    XYZ += b * Vector3d(kCmfX[i], kCmfY[i], kCmfZ[i]);
  }
  return XYZ.head<2>() / XYZ.sum();
}

// Equal distances in uv are closer to equal visible differences than in xy, so nearness is
// measured here. For x = y = 1/3, d = 6.333 and the result is (0.2105, 0.3158).
Vector2d to_uv(const Vector2d &xy) {
  const double d = -2 * xy.x() + 12 * xy.y() + 3;
  return {4 * xy.x() / d, 6 * xy.y() / d};
}

// Temperature of the Planckian point nearest (CIE 1960 uv) to a chromaticity,
// by a golden-section search in mired over 1000 K to 40000 K.
double nearest_planckian_T(const Vector2d &xy) {
  const Vector2d uv = to_uv(xy);
  auto dist = [&](double mired) { return (to_uv(planckian_xy(1e6 / mired)) - uv).norm(); };
  // Mired is 1e6 / T, so 25 is 40000 K and 1000 is 1000 K; the low end of the bracket is the hot
  // one.
  double lo = 25.0, hi = 1000.0;
  for (int it = 0; it < 200; ++it) {
    // The first round probes 397.4 and 627.6. Each round keeps 0.618 of the bracket, so 200 rounds
    // shrink it down to double rounding.
    const double m1 = lo + (hi - lo) * 0.381966, m2 = hi - (hi - lo) * 0.381966;
    // With a single minimum in the bracket, a smaller distance at m1 means the minimum lies below
    // m2, so the part above m2 can go. The search relies on that single minimum.
    if (dist(m1) < dist(m2))
      hi = m2;
    else
      lo = m1;
  }
  return 1e6 / (0.5 * (lo + hi));
}

TEST(ColorTemperature, AgainstThePlanckianLocus) {
  // The reference is Planck's law integrated against the CIE table above. The
  // system's locus is a polynomial fit that runs beside the Planckian locus,
  // not on it, so its temperatures differ from the Planckian ones by tens to
  // hundreds of kelvin; these bounds hold that offset where it is, while the
  // locus inverts onto itself to well under 1 K.
  double max_nearest = 0.0, max_inverse = 0.0, max_duv = 0.0, max_self = 0.0;
  // The range stays well inside the 1000 K to 40000 K bracket, so the nearest point is not cut off
  // at an end.
  for (double T = 2000; T <= 12000; T += 50) {
    const Vector2d locus = color::cctToXy(T);
    const double Tp = nearest_planckian_T(locus);
    max_nearest = std::max(max_nearest, std::abs(Tp - T));
    max_duv = std::max(max_duv, (to_uv(planckian_xy(Tp)) - to_uv(locus)).norm());
    // This is the opposite direction: a true Planckian point goes into the system's inverse, and
    // its error is kept apart from that of the locus.
    const Vector2d back = color::xyToCctTint(planckian_xy(T));
    max_inverse = std::max(max_inverse, std::abs(back.x() - T));
    max_self = std::max(max_self, std::abs(color::xyToCctTint(locus).x() - T));
  }
  // The measured maxima are printed on success too, so a drift within the bounds can be seen.
  std::printf(
      "2000-12000 K: nearest Planckian point of the locus off by at most %.1f K (duv %.2e); "
      "xyToCctTint of Planckian points off by at most %.1f K; locus round trip %.2e K\n",
      max_nearest, max_duv, max_inverse, max_self);
  EXPECT_LT(max_self, 1.0);
  EXPECT_LT(max_nearest, 400.0);
  EXPECT_LT(max_inverse, 400.0);
  EXPECT_LT(max_duv, 4e-3);
  // Known points: the locus at 6500 K is nearly Planckian 6300-6500 K.
  EXPECT_NEAR(nearest_planckian_T(color::cctToXy(6500)), 6500, 300);
}

TEST(ColorMatchingFunctions, FollowTheTabulatedObserver) {
  using namespace corvane::testing;
  double worst = 0.0;
  for (int i = 0; i < kCmfCount; ++i) {
    const double nm = kCmfFirstNm + i * kCmfStepNm;
    // One maximum covers all three curves, so the worst wavelength of the worst curve decides.
    worst = std::max({worst, std::abs(color::cmfXBar(nm) - kCmfX[i]),
                      std::abs(color::cmfYBar(nm) - kCmfY[i]),
                      std::abs(color::cmfZBar(nm) - kCmfZ[i])});
  }
  // The fit's published accuracy is a few hundredths of the peak.
  EXPECT_LT(worst, 0.05);
  // The y curve peaks at 1 near 555 nm, which ties the fit to the right wavelength and scale.
  EXPECT_NEAR(color::cmfYBar(555), 1.0, 0.02);
}

TEST(ColorConeTransform, DefaultMatricesAreInverse) {
  color::ConeTransform t;
  color::initDefaultConeTransform(t);
  EXPECT_TRUE((t.amcRGB_to_XYZ * t.XYZ_to_amcRGB).isIdentity(1e-12));
  // Row 1 is Y, so this entry is the luminance weight of the first cone channel, compared exactly
  // to catch a changed default.
  EXPECT_EQ(t.amcRGB_to_XYZ(1, 0), 0.23091987439087155);
  // A scale of 1 and a zero shift leave the colours as they are.
  EXPECT_EQ(t.chroma_scale, 1.0);
  EXPECT_EQ(t.hue_shift[3], Vector2d::Zero());
}

}  // namespace
