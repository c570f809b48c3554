// The lens-correction terms against liblensfun (a test-only oracle) on Debian's lens data:
// the interpolated calibrations as functions of r, and the pixel mapping of whole images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "LensfunOracle.h"
#include "pelmora/exif/LensCorrection.h"

namespace pelmora {
namespace {

using pm_test::LensfunOracle;

// Evaluates t[0] + t[1] r + ... + t[n-1] r^(n-1) by Horner's scheme, from the highest term down.
// For t = {1, 2, 3} and r = 2, v runs 3, 8, 17, which is 1 + 4 + 12.
double poly(const float *t, int n, double r) {
  double v = 0;
  for (int k = n - 1; k >= 0; --k) v = v * r + t[k];
  return v;
}

// Rd / Ru of lensfun's model.
double their_distortion(const lfLensCalibDistortion &c, double r) {
  const float *k = c.Terms;
  // POLY3 and PTLENS take their constant from the other terms, so the ratio is 1 at r = 1 whatever
  // the calibration: with k[0] = 0.02 POLY3 gives 0.985 at r = 0.5 and 1 at r = 1. POLY5 has a
  // constant of 1 instead and is free at the edge. A model not listed counts as no distortion.
  switch (c.Model) {
    case LF_DIST_MODEL_POLY3: return 1 - k[0] + k[0] * r * r;
    case LF_DIST_MODEL_POLY5: return 1 + k[0] * r * r + k[1] * r * r * r * r;
    case LF_DIST_MODEL_PTLENS: return k[0] * r * r * r + k[1] * r * r + k[2] * r + 1 - k[0] - k[1] - k[2];
    default: return 1;
  }
}

// Rd / Ru of red (channel 0) or blue (1).
double their_tca(const lfLensCalibTCA &c, int channel, double r) {
  const float *k = c.Terms;
  if (c.Model == LF_TCA_MODEL_LINEAR) return k[channel];
  // lensfun interleaves the channels: red uses terms 0, 2 and 4, blue 1, 3 and 5, from the
  // constant up to the square. Our terms hold red's three first and then blue's.
  return k[4 + channel] * r * r + k[2 + channel] * r + k[channel];
}

// One lens setting: focal length in mm, aperture as an f-number, distance in metres.
struct Row {
  const char *lens;
  float focal, aperture, distance;
};

const Row k_rows[] = {
    {"Canon EF-S 18-55mm f/3.5-5.6", 18, 5.6f, 3},   // a node
    {"Canon EF-S 18-55mm f/3.5-5.6", 22, 5.6f, 3},   // between nodes
    {"Canon EF-S 18-55mm f/3.5-5.6", 54, 8, 3},      // next to the last node
    {"Canon EF-S 18-55mm f/3.5-5.6", 70, 8, 3},      // past the range: clamped
    {"Canon EF-S 18-55mm f/3.5-5.6", 10, 8, 3},      // before the range
    {"XC50-230mmF4.5-6.7 OIS", 50, 4.5f, 3},
    {"XC50-230mmF4.5-6.7 OIS", 83, 6.3f, 1000},
    {"XC50-230mmF4.5-6.7 OIS", 175, 11, 1.5f},
    {"Nikon AF-S DX Nikkor 35mm f/1.8G", 35, 1.8f, 3},
    {"Nikon AF-S DX Nikkor 35mm f/1.8G", 35, 2.8f, 0.5f},
    {"Canon PowerShot A610 & compatibles, with CHDK's DNG", 12, 4, 3},
    {"Canon EF-M 22mm f/2 STM", 22, 3.2f, 2},
};

TEST_F(LensfunOracle, InterpolatedTermsMatchOverTheUnitRadius) {
  for (const Row &row : k_rows) {
    SCOPED_TRACE(testing::Message() << row.lens << " " << row.focal << "mm f/" << row.aperture << " " << row.distance
                                    << "m");
    const LensFunLens *mine = our_lens(row.lens);
    ASSERT_TRUE(mine);
    const lfLens *ref = their_lens(*mine);
    ASSERT_TRUE(ref);
    // These four show that both databases describe the same lens before any calibration is
    // compared.
    EXPECT_FLOAT_EQ(mine->crop_factor, ref->CropFactor);
    EXPECT_FLOAT_EQ(mine->aspect_ratio, ref->AspectRatio);
    EXPECT_FLOAT_EQ(mine->min_focal, ref->MinFocal);
    EXPECT_FLOAT_EQ(mine->max_focal, ref->MaxFocal);

    lfLensCalibDistortion rd{};
    const bool has_d = ref->InterpolateDistortion(row.focal, rd);
    const std::optional<DistortionCalibration> d = interpolate_distortion(*mine, row.focal);
    // Both sides must agree on whether a calibration exists. After this the loop below needs to
    // test only our optional, because the reference was filled whenever ours is present.
    ASSERT_EQ(d.has_value(), has_d);
    lfLensCalibTCA rt{};
    const bool has_t = ref->InterpolateTCA(row.focal, rt);
    const std::optional<TcaCalibration> t = interpolate_tca(*mine, row.focal);
    ASSERT_EQ(t.has_value(), has_t);
    lfLensCalibVignetting rv{};
    const bool has_v = ref->InterpolateVignetting(row.focal, row.aperture, row.distance, rv);
    const std::optional<VignettingCalibration> v = interpolate_vignetting(*mine, row.focal, row.aperture, row.distance);
    ASSERT_EQ(v.has_value(), has_v);

    // 101 radii from 0 to 1, both ends included.
    for (int i = 0; i <= 100; ++i) {
      const double r = i / 100.0;
      if (d) {
        // Five coefficients can hold each of lensfun's models: POLY3 as {1 - k0, 0, k0, 0, 0},
        // POLY5 as {1, 0, k0, 0, k1}, and PTLENS with its constant first and its cubic factor
        // fourth. That is why one polynomial is compared with three different formulas.
        const std::array<float, 5> terms = distortion_terms(*d, 1.0f);
        EXPECT_NEAR(poly(terms.data(), 5, r), their_distortion(rd, r), 1e-4) << "distortion at r " << r;
      }
      if (t) {
        const std::array<float, 6> terms = tca_terms(*t, 1.0f);
        EXPECT_NEAR(poly(terms.data(), 3, r), their_tca(rt, 0, r), 1e-4) << "red at r " << r;
        EXPECT_NEAR(poly(terms.data() + 3, 3, r), their_tca(rt, 1, r), 1e-4) << "blue at r " << r;
      }
      if (v) {
        const std::array<float, 3> terms = vignetting_terms(*v, 1.0f);
        const double r2 = r * r;
        // The gain has even powers of r only, so it is written out in r2; with terms of -0.3, 0
        // and 0 it falls from 1 at the centre to 0.7 at r = 1.
        const double gain = 1 + terms[0] * r2 + terms[1] * r2 * r2 + terms[2] * r2 * r2 * r2;
        const double their = 1 + rv.Terms[0] * r2 + rv.Terms[1] * r2 * r2 + rv.Terms[2] * r2 * r2 * r2;
        EXPECT_NEAR(gain, their, 1e-4) << "vignetting at r " << r;
      }
    }
  }
}

struct Shot {
  float focal, aperture, distance, camera_crop;
  int width, height;
};

struct Disagreement {
  double pixels = 0, gain = 0;  // the largest over the samples: positions in pixels, the gain G
  bool geometry = false, vignetting = false;  // what liblensfun corrects
};

// lensfun's own modifier maps each corrected pixel to a source position for red,
// green and blue and a brightness; our terms, in our convention (r from half the
// image's diagonal, the sensor ratio and the image size baked in), must give the same.
Disagreement compare_with_modifier(const LensFunLens &mine, const lfLens &ref, const Shot &s) {
  corvane::AdjustmentsModelData adj;
  LensCorrectionSettings settings;
  settings.camera_crop_factor = s.camera_crop;
  settings.focal = s.focal;
  settings.f_number = s.aperture;
  settings.distance = s.distance;
  settings.image_width = s.width;
  settings.image_height = s.height;
  compute_lens_correction(mine, settings, adj);

  // The corners lie at r = 1: for 6000 x 4000 the half diagonal is about 3605.6 pixels. A portrait
  // image gets the same scale as its landscape twin.
  const double cx = s.width / 2.0, cy = s.height / 2.0, half_diagonal = std::hypot(s.width, s.height) / 2;
  auto radius = [&](double x, double y) { return std::hypot(x - cx, y - cy) / half_diagonal; };
  const float *dt = adj.distortion.terms.data(), *tt = adj.tca.terms.data(), *vt = adj.vignetting.terms.data();

  lfModifier geometry(&ref, s.camera_crop, s.width, s.height);
  // Initialize returns the corrections that are really in effect, which can be fewer than those
  // asked for. A scale of 1 and the lens's own type as the target keep resizing and a change of
  // projection out of the comparison.
  const int geometry_flags = geometry.Initialize(&ref, LF_PF_F32, s.focal, s.aperture, s.distance, 1.0f, ref.Type,
                                                 LF_MODIFY_DISTORTION | LF_MODIFY_TCA, false);
  // A second modifier for brightness alone, so that its flags and results stay apart from the
  // geometry.
  lfModifier colour(&ref, s.camera_crop, s.width, s.height);
  const int colour_flags = colour.Initialize(&ref, LF_PF_F32, s.focal, s.aperture, s.distance, 1.0f, ref.Type,
                                             LF_MODIFY_VIGNETTING, false);
  Disagreement out;
  out.geometry = geometry_flags & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA);
  out.vignetting = colour_flags & LF_MODIFY_VIGNETTING;
  // 81 samples reaching the outermost pixels. The division is in integers: at a width of 6000, i =
  // 1 gives 749 and i = 8 gives 5999.
  for (int j = 0; j <= 8; ++j) {
    for (int i = 0; i <= 8; ++i) {
      // Pixel indices; their centres lie at index + 0.5 in our coordinates.
      const float px = float(i * (s.width - 1) / 8), py = float(j * (s.height - 1) / 8);
      const double x = px + 0.5, y = py + 0.5;
      // Starts as the pixel's own position for red, green and blue. If lensfun corrects no
      // geometry it stays so, and our terms must then leave the pixel in place as well.
      float sub[6] = {px, py, px, py, px, py};
      if (out.geometry) geometry.ApplySubpixelGeometryDistortion(px, py, 1, 1, sub);
      const double dr = poly(dt, 5, radius(x, y));
      // Distortion moves the point along its ray from the centre. The colour terms are then
      // applied at the new radius rq, not the original one, so the two steps cannot be swapped.
      const double qx = cx + (x - cx) * dr, qy = cy + (y - cy) * dr, rq = radius(qx, qy);
      // Green is the reference channel and gets distortion alone; red and blue are shifted
      // relative to it.
      const double green[2] = {qx, qy};
      const double red[2] = {cx + (qx - cx) * poly(tt, 3, rq), cy + (qy - cy) * poly(tt, 3, rq)};
      const double blue[2] = {cx + (qx - cx) * poly(tt + 3, 3, rq), cy + (qy - cy) * poly(tt + 3, 3, rq)};
      for (int c = 0; c < 3; ++c) {
        const double *want = c == 0 ? red : c == 1 ? green : blue;
        // Adding 0.5 turns lensfun's pixel indices into our coordinates. The largest error over x,
        // y and the three colours is kept.
        out.pixels = std::max({out.pixels, std::fabs(sub[2 * c] + 0.5 - want[0]), std::fabs(sub[2 * c + 1] + 0.5 - want[1])});
      }
      // Starting from 1, the pixel holds the correction factor itself after the call, and stays 1
      // where lensfun has no vignetting data. The last argument of the call is the row size in
      // bytes, four floats.
      alignas(16) float pixel[4] = {1, 1, 1, 1};
      if (out.vignetting) colour.ApplyColorModification(pixel, px, py, 1, 1, LF_CR_4(RED, GREEN, BLUE, UNKNOWN), 16);
      // Vignetting is taken at the pixel's own radius, before any distortion.
      const double r2 = radius(x, y) * radius(x, y);
      const double gain = 1 + vt[0] * r2 + vt[1] * r2 * r2 + vt[2] * r2 * r2 * r2;
      // The gains themselves: past the calibrated field a gain near 0 makes its inverse, the pixel, huge.
      out.gain = std::max(out.gain, std::fabs(1.0 / pixel[1] - gain));
    }
  }
  return out;
}

TEST_F(LensfunOracle, ImageMappingMatchesTheModifier) {
  struct Case {
    const char *lens;
    Shot shot;
  };
  const Case cases[] = {
      {"Canon EF-S 18-55mm f/3.5-5.6", {22, 5.6f, 3, 1.6f, 3504, 2336}},
      {"XC50-230mmF4.5-6.7 OIS", {83, 6.3f, 1000, 1.53f, 6000, 4000}},
      {"Nikon AF-S DX Nikkor 35mm f/1.8G", {35, 2.8f, 3, 1.5f, 4000, 6000}},  // portrait
      {"Canon PowerShot A610 & compatibles, with CHDK's DNG", {12, 4, 3, 4.8f, 2592, 1944}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lens);
    const LensFunLens *mine = our_lens(c.lens);
    ASSERT_TRUE(mine);
    const lfLens *ref = their_lens(*mine);
    ASSERT_TRUE(ref);
    const Disagreement d = compare_with_modifier(*mine, *ref, c.shot);
    // Without this, a lens that neither side corrects would pass with a difference of 0.
    EXPECT_TRUE(d.geometry);
    EXPECT_LT(d.pixels, 0.01) << "pixels";
    EXPECT_LT(d.gain, 1e-5) << "gain";
  }
}

// Seeded random shots over the whole database: every calibrated lens that both read alike
// (the same model at the same crop factor), any focal length (also past the calibrated
// range), aperture, distance and image size, and a camera sensor that the calibration
// covers (as the lens look-up prefers: past it the models are not valid).
TEST_F(LensfunOracle, RandomShotsAgreeWithTheModifier) {
  std::vector<std::pair<const LensFunLens *, const lfLens *>> lenses;
  for (const LensFunLens &l : ours->lenses) {
    // A lens without calibrations would add draws that compare nothing.
    if (l.num_distortion() + l.num_tca() + l.num_vignetting() == 0) continue;
    size_t twins = 0;
    // lensfun's list ends with a null pointer, and the list itself may be null.
    for (const lfLens *const *t = theirs->GetLenses(); t && *t; ++t)
      twins += l.model == (*t)->Model && l.crop_factor == (*t)->CropFactor;
    // Exactly one match is required: with none there is no reference, and with several it would be
    // unclear which one to compare with.
    if (twins == 1) lenses.emplace_back(&l, their_lens(l));
  }
  // Guards the draws below as well: with an empty list, size() - 1 would wrap round to a huge
  // index.
  ASSERT_GT(lenses.size(), 800u);

  // A fixed seed repeats the same shots on each run with the same standard library. Adding,
  // removing or reordering a draw changes all the shots after it.
  std::mt19937 random(29);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  const std::pair<int, int> sizes[] = {{6000, 4000}, {4000, 6000}, {3504, 2336}, {1734, 1156},
                                       {4608, 3456}, {5472, 3648}, {2592, 1944}, {8256, 5504}};
  size_t geometry = 0, vignetting = 0;
  double worst_pixels = 0, worst_gain = 0;
  for (int draw = 0; draw < 400; ++draw) {
    const auto [mine, ref] = lenses[std::uniform_int_distribution<size_t>(0, lenses.size() - 1)(random)];
    float lo = mine->min_focal, hi = mine->max_focal;
    // Written as a negation so that a NaN is caught along with zero and negative values; such a
    // lens is drawn around 50 mm.
    if (!(lo > 0)) lo = hi = 50;
    float min_ap = 1.4f, max_ap = 22;
    // Widens the usual range to take in the apertures that this lens was calibrated at.
    for (const VignettingCalibration &v : mine->vignetting)
      min_ap = std::min(min_ap, v.aperture), max_ap = std::max(max_ap, v.aperture);
    const auto [w, h] = sizes[std::uniform_int_distribution<size_t>(0, std::size(sizes) - 1)(random)];
    // Aperture and distance are drawn evenly on a logarithmic scale: half of the distances fall
    // below about 17 m, where an even draw up to 1000 m would almost never go. The focal length
    // goes 10 % past both ends, so 18-55 mm gives 16.2 to 60.5. The camera's crop runs from about
    // 0.96 to 1.5 times the lens's. Values in braces are evaluated from left to right, which keeps
    // the sequence of draws fixed.
    const Shot shot{float(uniform(lo * 0.9, hi * 1.1)), float(std::exp(uniform(std::log(min_ap), std::log(max_ap)))),
                    float(std::exp(uniform(std::log(0.3), std::log(1000.0)))),
                    float(mine->crop_factor * uniform(1 / 1.04, 1.5)), w, h};
    SCOPED_TRACE(testing::Message() << "draw " << draw << ": " << mine->model << " [" << mine->crop_factor << "] "
                                    << shot.focal << "mm f/" << shot.aperture << " " << shot.distance << "m, crop "
                                    << shot.camera_crop << ", " << w << "x" << h);
    // The assertions on this result stop at the first bad shot, and the trace above gives its
    // settings.
    const Disagreement d = compare_with_modifier(*mine, *ref, shot);
    geometry += d.geometry;
    vignetting += d.vignetting;
    worst_pixels = std::max(worst_pixels, d.pixels);
    worst_gain = std::max(worst_gain, d.gain);
    ASSERT_LT(d.pixels, 0.01) << "pixels";
    ASSERT_LT(d.gain, 1e-4) << "gain";
  }
  // Most draws exercise both kinds of correction.
  EXPECT_GT(geometry, 300u);
  // Lower floor than for geometry, but still enough to show that the gain comparison was not idle.
  EXPECT_GT(vignetting, 50u);
  // Printed on success too, so a loss of accuracy can be seen before it reaches the limits.
  std::printf("400 shots: %zu with geometry, %zu with vignetting; worst %.5f px, gain %.2e\n", geometry, vignetting,
              worst_pixels, worst_gain);
}

}  // namespace
}  // namespace pelmora
