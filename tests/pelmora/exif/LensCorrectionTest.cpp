// Lens-correction terms: model conversions, interpolation by focal length, radius scaling, switches.
#include <gtest/gtest.h>

#include <cmath>

#include "LensFunFixture.h"
#include "pelmora/exif/LensCorrection.h"

namespace pelmora {
namespace {

// Checks the lens-correction arithmetic from the smallest step to the whole. The first tests feed
// hand-made calibrations to the term converters; the next ones load the small fixture database,
// interpolate its calibrations at a focal length and run compute_lens_correction, which joins both
// steps. Where the radius is scaled, a coefficient of r^n must grow by the scale to the power n.
// The last test gives max_valid_radius bare polynomials. Tests that need a database write it to a
// scratch folder of their own and delete that folder as soon as it is loaded.
TEST(LensCorrectionTerms, ModelsInTheRenderersForm) {
  struct Case {
    DistortionCalibration c;
    std::array<float, 5> want;
  };
  // Slot i of the wanted array is the factor of r^i. PTLENS lists its terms from r^3 down to r^1,
  // so they come out reversed, and its constant is one minus their sum: 1 - 0.01 + 0.03 - 0.02 =
  // 1. POLY3 has 1 - k1 = 1.02 as its constant, while POLY5 keeps a plain 1.
  const Case cases[] = {
      {{DistortionCalibration::PTLENS, 18, {0.01f, -0.03f, 0.02f}}, {1.0f, 0.02f, -0.03f, 0.01f, 0}},
      {{DistortionCalibration::POLY3, 18, {-0.02f, 0, 0}}, {1.02f, 0, -0.02f, 0, 0}},
      {{DistortionCalibration::POLY5, 18, {-0.05f, 0.01f, 0}}, {1, 0, -0.05f, 0, 0.01f}},
  };
  for (const Case &k : cases) {
    const std::array<float, 5> t = distortion_terms(k.c, 1);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(t[size_t(i)], k.want[size_t(i)]) << int(k.c.model) << " " << i;
    // Scaling r by s multiplies the term of r^k by s^k.
    const std::array<float, 5> scaled = distortion_terms(k.c, 2);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(scaled[size_t(i)], k.want[size_t(i)] * std::pow(2.0f, float(i)));
  }
  // Linear TCA is one constant factor per channel, so the scale of 3 must leave it alone.
  const std::array<float, 6> lin = tca_terms({TcaCalibration::LINEAR, 17, {1.0002f, 0.9998f}}, 3);
  EXPECT_EQ(lin, (std::array<float, 6>{1.0002f, 0, 0, 0.9998f, 0, 0}));
  // The calibration interleaves red and blue, while the result holds three red terms and then
  // three blue ones. With scale 2 the red terms are 1.1, 0.2 * 2 = 0.4 and 0.03 * 4 = 0.12.
  const std::array<float, 6> p3 = tca_terms({TcaCalibration::POLY3, 17, {1.1f, 0.9f, 0.2f, -0.2f, 0.03f, -0.03f}}, 2);
  EXPECT_EQ(p3, (std::array<float, 6>{1.1f, 0.4f, 0.12f, 0.9f, -0.4f, -0.12f}));
  // Vignetting has only even powers, r^2, r^4 and r^6, so a scale of 2 multiplies its terms by 4,
  // 16 and 64.
  const std::array<float, 3> v = vignetting_terms({18, 4, 10, {-0.5f, 0.25f, -0.125f}}, 2);
  EXPECT_EQ(v, (std::array<float, 3>{-2.0f, 4.0f, -8.0f}));
}

TEST(LensCorrectionTerms, InterpolationByFocalLength) {
  const auto dir = pm_test::scratch_folder("lenscorr");
  pm_test::write_fixture_database(dir);
  const LensFunDatabase db = std::move(load_lensfun_database(dir).value());
  std::filesystem::remove_all(dir);
  const LensFunLens &kit = db.lenses[0];  // ptlens at 18, 24, 35, 55

  EXPECT_FLOAT_EQ(interpolate_distortion(kit, 24)->terms[0], 0.004f);   // a node
  EXPECT_FLOAT_EQ(interpolate_distortion(kit, 100)->terms[0], 0.0f);    // clamped above
  EXPECT_FLOAT_EQ(interpolate_distortion(kit, 10)->terms[0], 0.01f);    // clamped below
  EXPECT_FLOAT_EQ(interpolate_distortion(kit, 0)->terms[0], 0.01f);     // unknown focal: the shortest
  // 29.5 is halfway between the two nodes. Only the bounds are checked, so the test does not tie
  // the code to one kind of curve.
  const float mid = interpolate_distortion(kit, 29.5f)->terms[0];       // between 24 and 35
  EXPECT_LT(mid, 0.004f);
  EXPECT_GT(mid, 0.001f);
  EXPECT_FALSE(interpolate_distortion(db.lenses[1], 18).has_value());  // no calibration

  // Vignetting: a node is taken as it is; far from every node nothing.
  EXPECT_FLOAT_EQ(interpolate_vignetting(kit, 18, 8, 10)->terms[0], -0.2f);
  // f/5 lies between the nodes at f/3.5 (-0.5) and f/8 (-0.2). Distortion is clamped outside its
  // nodes, but f/0.5 below gets no vignetting at all.
  const float between = interpolate_vignetting(kit, 18, 5, 10)->terms[0];
  EXPECT_LT(between, -0.2f);
  EXPECT_GT(between, -0.5f);
  EXPECT_FALSE(interpolate_vignetting(kit, 18, 0.5f, 10).has_value());
}

TEST(LensCorrectionTerms, ComputeFillsTheSwitchedOnCorrections) {
  const auto dir = pm_test::scratch_folder("lenscorr2");
  pm_test::write_fixture_database(dir);
  const LensFunDatabase db = std::move(load_lensfun_database(dir).value());
  std::filesystem::remove_all(dir);
  const LensFunLens &kit = db.lenses[0];
  const corvane::AdjustmentsModelData neutral;

  corvane::AdjustmentsModelData all;
  LensCorrectionSettings s;
  s.camera_crop_factor = 1.611f;  // the lens's own: only the aspect term scales r
  s.focal = 18;
  s.f_number = 3.5f;
  s.distance = 10;
  compute_lens_correction(kit, s, all);
  // The factor on r for distortion and TCA at the default 3:2 aspect, about 1.803. Vignetting does
  // not get it, which is why its first term stays at -0.5 below.
  const float k = std::sqrt(1.5f * 1.5f + 1);
  EXPECT_FLOAT_EQ(all.distortion.terms[3], 0.01f * k * k * k);
  EXPECT_FLOAT_EQ(all.tca.terms[0], 1.0003f);
  EXPECT_FLOAT_EQ(all.tca.terms[1], 0.0001f * k);
  EXPECT_FLOAT_EQ(all.vignetting.terms[0], -0.5f);
  EXPECT_EQ(all.max_valid_r, 16.0f);

  // A smaller sensor than the calibration's sees a smaller part of the image circle.
  corvane::AdjustmentsModelData cropped;
  // Twice the crop factor halves r, so the r^2 vignetting term falls to a quarter and the r^1
  // distortion term to half.
  s.camera_crop_factor = 1.611f * 2;
  compute_lens_correction(kit, s, cropped);
  EXPECT_FLOAT_EQ(cropped.vignetting.terms[0], -0.5f / 4);
  EXPECT_FLOAT_EQ(cropped.distortion.terms[1], 0.02f * k / 2);

  // Switched off, or not calibrated: neutral, and what was there before is reset.
  corvane::AdjustmentsModelData none = all;
  s.distortion = s.vignetting = s.tca = false;
  compute_lens_correction(kit, s, none);
  EXPECT_EQ(none.distortion.terms, neutral.distortion.terms);
  EXPECT_EQ(none.tca.terms, neutral.tca.terms);
  EXPECT_EQ(none.vignetting.terms, neutral.vignetting.terms);
  corvane::AdjustmentsModelData uncalibrated = all;
  compute_lens_correction(db.lenses[1], LensCorrectionSettings{}, uncalibrated);
  EXPECT_EQ(uncalibrated.distortion.terms, neutral.distortion.terms);
}

TEST(LensCorrectionTerms, SettingsThatAreNotFiniteCountAsUnknown) {
  const auto dir = pm_test::scratch_folder("lenscorr3");
  pm_test::write_fixture_database(dir);
  const LensFunDatabase db = std::move(load_lensfun_database(dir).value());
  std::filesystem::remove_all(dir);
  LensCorrectionSettings unknown;
  unknown.camera_crop_factor = unknown.focal = unknown.f_number = unknown.distance = 0;
  LensCorrectionSettings broken;
  broken.camera_crop_factor = INFINITY;
  broken.focal = NAN;
  broken.f_number = -INFINITY;
  broken.distance = NAN;
  corvane::AdjustmentsModelData want, got;
  compute_lens_correction(db.lenses[0], unknown, want);
  compute_lens_correction(db.lenses[0], broken, got);
  // NaN never equals itself, so these comparisons also fail if a NaN reaches the terms on either
  // side.
  EXPECT_EQ(got.distortion.terms, want.distortion.terms);
  EXPECT_EQ(got.tca.terms, want.tca.terms);
  EXPECT_EQ(got.vignetting.terms, want.vignetting.terms);
  EXPECT_EQ(got.max_valid_r, want.max_valid_r);
}

TEST(LensCorrectionTerms, MaxValidRadiusIsWhereTheMappingFoldsBack) {
  // With the identity mapping r grows for ever, and the search ends at its upper limit of 16.
  EXPECT_EQ(max_valid_radius({1, 0, 0, 0, 0}), 16.0f);
  // r (1 - 0.1 r^2) grows while 1 - 0.3 r^2 > 0: up to r = 1.826.
  const float r = max_valid_radius({1, 0, -0.1f, 0, 0});
  EXPECT_NEAR(r, std::sqrt(1 / 0.3f), 1.0f / 64);
}

}  // namespace
}  // namespace pelmora
