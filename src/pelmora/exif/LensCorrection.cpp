/*
 * Computes the distortion, TCA and vignetting terms for one shot from a lens's calibrations.
 * compute_lens_correction resets the group and fills in unknown settings; then, for each
 * correction switched on, it interpolates a calibration, rescales its terms to the renderer's
 * radius and stores them. Distortion and TCA share one interpolation over focal length, while
 * vignetting weighs its nodes by focal length, aperture and distance. A correction without a
 * usable calibration keeps the reset values.
 */
#include "pelmora/exif/LensCorrection.h"

#include <cfloat>
#include <initializer_list>
#include <cmath>

namespace pelmora {
namespace {

// Cubic Hermite spline between y1 (t = 0) and y2 (t = 1); y0 and y3 are the
// outer neighbours, FLT_MAX where there is none.
float hermite(float y0, float y1, float y2, float y3, float t) {
  // The tangents treat the nodes as evenly spaced. With no outer neighbour on either side both
  // equal y2 - y1 and the curve is a straight line: y1 = 10, y2 = 20 and t = 0.25 give 12.5.
  const float tg1 = y0 == FLT_MAX ? y2 - y1 : (y2 - y0) * 0.5f;
  const float tg2 = y3 == FLT_MAX ? y2 - y1 : (y3 - y1) * 0.5f;
  const float t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * y1 + (t3 - 2 * t2 + t) * tg1 + (-2 * t3 + 3 * t2) * y2 + (t3 - t2) * tg2;
}

// Nodes by focal length: [0] second below, [1] nearest below, [2] nearest above, [3] second above.
template <typename C>
struct Neighbours {
  const C *node[4] = {};
  float dist[4] = {-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};

  // For focal 40 and nodes at 24, 35, 50 and 70 the distances are -16, -5, 10 and 30, which fill
  // slots 0 to 3 in whatever order they arrive. A new nearest node pushes the former one outward.
  void insert(float d, const C *c) {
    if (d < 0) {
      if (d > dist[1]) {
        dist[0] = dist[1], node[0] = node[1];
        dist[1] = d, node[1] = c;
      } else if (d > dist[0]) {
        dist[0] = d, node[0] = c;
      }
    } else {
      if (d < dist[2]) {
        dist[3] = dist[2], node[3] = node[2];
        dist[2] = d, node[2] = c;
      } else if (d < dist[3]) {
        dist[3] = d, node[3] = c;
      }
    }
  }
};

// Terms flagged in `per_focal` are interpolated as term * focal (a displacement
// that grows with the focal length), as the database's own library does.
template <typename C, size_t N>
std::optional<C> interpolate_by_focal(const std::vector<C> &calibrations, float focal, const bool (&per_focal)[N]) {
  if (calibrations.empty()) return std::nullopt;
  // Terms of different models cannot be mixed. The first entry matches its own model, so the
  // searches below have at least one candidate.
  const auto model = calibrations.front().model;
  if (focal <= 0) {
    const C *shortest = nullptr;
    for (const C &c : calibrations)
      if (c.model == model && (!shortest || c.focal < shortest->focal)) shortest = &c;
    return *shortest;
  }
  // `focal` must be finite here: a NaN difference would enter no slot and leave no node to return.
  Neighbours<C> n;
  for (const C &c : calibrations) {
    if (c.model != model) continue;
    const float d = c.focal - focal;
    if (d == 0) return c;
    n.insert(d, &c);
  }
  // With nodes on one side only, the nearest is returned unchanged, its own focal included;
  // nothing is extrapolated.
  if (!n.node[1] || !n.node[2]) return n.node[1] ? *n.node[1] : *n.node[2];
  C out = *n.node[1];
  out.focal = focal;
  const float t = (focal - n.node[1]->focal) / (n.node[2]->focal - n.node[1]->focal);
  for (size_t i = 0; i < N; ++i) {
    // A missing node becomes FLT_MAX, which hermite reads as "no neighbour". With per_focal, terms
    // 0.02 at 20 mm and 0.01 at 40 mm are both 0.4 as products, so 30 mm gives 0.4 / 30 = 0.0133,
    // not the plain mean 0.015.
    auto y = [&](const C *c) { return c ? c->terms[i] * (per_focal[i] ? c->focal : 1.0f) : FLT_MAX; };
    out.terms[i] = hermite(y(n.node[0]), y(n.node[1]), y(n.node[2]), y(n.node[3]), t) / (per_focal[i] ? focal : 1.0f);
  }
  return out;
}

float distortion_scale(const LensFunLens &lens, float camera_crop) {
  // A lens calibrated at crop 1 and aspect ratio 1.5, used on a crop 1.5 camera, gives 1 / 1.5 *
  // sqrt(3.25), about 1.2: the image corner lies at calibration radius 1.2.
  return lens.crop_factor / camera_crop * std::sqrt(lens.aspect_ratio * lens.aspect_ratio + 1.0f);
}

// From our half diagonal to the one between the outermost pixel centres.
float pixel_centre_scale(int width, int height) {
  // An unknown size (0) or a side of one pixel leaves the scale alone. For 6000 x 4000 the factor
  // is about 1.0002.
  if (width < 2 || height < 2) return 1.0f;
  return float(std::hypot(double(width), double(height)) / std::hypot(double(width - 1), double(height - 1)));
}

}  // namespace

std::optional<DistortionCalibration> interpolate_distortion(const LensFunLens &lens, float focal) {
  static constexpr bool per_focal[3] = {true, true, true};
  return interpolate_by_focal<DistortionCalibration, 3>(lens.distortion, focal, per_focal);
}

std::optional<TcaCalibration> interpolate_tca(const LensFunLens &lens, float focal) {
  // The scale terms v (and the linear model's k) as they are, the others per focal length.
  static constexpr bool per_focal[6] = {false, false, true, true, true, true};
  return interpolate_by_focal<TcaCalibration, 6>(lens.tca, focal, per_focal);
}

std::optional<VignettingCalibration> interpolate_vignetting(const LensFunLens &lens, float focal, float aperture,
                                                            float distance) {
  if (lens.vignetting.empty()) return std::nullopt;
  auto node_distance = [&](const VignettingCalibration &c) {
    float f1 = focal - lens.min_focal, f2 = c.focal - lens.min_focal;
    const float df = lens.max_focal - lens.min_focal;
    // A lens with a single focal length has no range to divide by, so the difference stays in
    // millimetres.
    if (df != 0) f1 /= df, f2 /= df;
    // `aperture` and `distance` must be above zero. The reciprocals set the weight of each axis:
    // f/4 and f/8 are 0.5 apart, 1 m and 1000 m only about 0.1.
    const float a1 = 4.0f / aperture, a2 = 4.0f / c.aperture;
    const float d1 = 0.1f / distance, d2 = 0.1f / c.distance;
    return std::sqrt((f2 - f1) * (f2 - f1) + (a2 - a1) * (a2 - a1) + (d2 - d1) * (d2 - d1));
  };
  VignettingCalibration out{focal, aperture, distance, {0, 0, 0}};
  float total = 0, nearest = FLT_MAX;
  for (const VignettingCalibration &c : lens.vignetting) {
    const float d = node_distance(c);
    // Returning here also keeps the weight below from dividing by a distance near zero.
    if (d < 0.0001f) return c;
    nearest = std::min(nearest, d);
    // A node twice as far away counts about 11 times less (2 to the power 3.5).
    const float w = std::fabs(1.0f / std::pow(d, 3.5f));
    for (int i = 0; i < 3; ++i) out.terms[i] += w * c.terms[i];
    total += w;
  }
  // Written as a negated comparison so that a NaN total is refused too.
  if (nearest > 1 || !(total > 0)) return std::nullopt;
  for (float &t : out.terms) t /= total;
  return out;
}

std::array<float, 5> distortion_terms(const DistortionCalibration &c, float s) {
  std::array<float, 5> t{1, 0, 0, 0, 0};
  switch (c.model) {
    case DistortionCalibration::PTLENS: {
      const float a = c.terms[0], b = c.terms[1], cc = c.terms[2];
      // The constant term makes D(1) = 1 in calibration units, so the mapping leaves calibration
      // radius 1 in place; POLY3 does the same with its single term.
      t = {1 - a - b - cc, cc, b, a, 0};
      break;
    }
    case DistortionCalibration::POLY3: t = {1 - c.terms[0], 0, c.terms[0], 0, 0}; break;
    case DistortionCalibration::POLY5: t = {1, 0, c.terms[0], 0, c.terms[1]}; break;
  }
  float sk = 1;
  // Term k is multiplied by s^k: for s = 1.2 the factors are 1, 1.2, 1.44, 1.728 and 2.0736.
  for (float &x : t) x *= sk, sk *= s;
  return t;
}

std::array<float, 6> tca_terms(const TcaCalibration &c, float s) {
  // The linear model is one constant factor per channel, red then blue, so the radius scale does
  // not affect it.
  if (c.model == TcaCalibration::LINEAR) return {c.terms[0], 0, 0, c.terms[1], 0, 0};
  // The database's order is vr, vb, cr, cb, br, bb.
  return {c.terms[0], c.terms[2] * s, c.terms[4] * s * s, c.terms[1], c.terms[3] * s, c.terms[5] * s * s};
}

std::array<float, 3> vignetting_terms(const VignettingCalibration &c, float s) {
  const float s2 = s * s;
  return {c.terms[0] * s2, c.terms[1] * s2 * s2, c.terms[2] * s2 * s2 * s2};
}

float max_valid_radius(const std::array<float, 5> &t) {
  auto mapped = [&](float r) { return r * (t[0] + r * (t[1] + r * (t[2] + r * (t[3] + r * t[4])))); };
  float previous = 0;
  for (int i = 1; i <= 16 * 64; ++i) {
    const float r = float(i) / 64, m = mapped(r);
    // Returns the last step that still grew; the negated test also stops at NaN. For terms {1, 0,
    // -0.1, 0, 0} the value peaks near r = 1.826, step 118 is the first to fall, and the result is
    // 117 / 64 = 1.828125.
    if (!(m > previous)) return float(i - 1) / 64;
    previous = m;
  }
  return 16.0f;
}

void compute_lens_correction(const LensFunLens &lens, const LensCorrectionSettings &given,
                             corvane::AdjustmentsModelData &adjustments) {
  // Comes first so that terms of an earlier lens or setting do not survive for a correction that
  // is skipped below.
  adjustments.reset_groups(corvane::adjustment_groups::LENS_CORRECTIONS);
  // A setting that is not finite counts as unknown: NaN would reach every term.
  LensCorrectionSettings settings = given;
  for (float *v : {&settings.camera_crop_factor, &settings.focal, &settings.f_number, &settings.distance})
    if (!std::isfinite(*v)) *v = 0;
  // Falling back to the lens's own crop factor makes the crop ratio 1.
  const float camera_crop = settings.camera_crop_factor > 0 ? settings.camera_crop_factor : lens.crop_factor;
  const float centres = pixel_centre_scale(settings.image_width, settings.image_height);
  const float s_geometry = distortion_scale(lens, camera_crop) * centres;
  const float s_vignetting = lens.crop_factor / camera_crop * centres;
  if (settings.distortion)
    if (auto d = interpolate_distortion(lens, settings.focal)) {
      const std::array<float, 5> t = distortion_terms(*d, s_geometry);
      for (int i = 0; i < 5; ++i) adjustments.distortion.terms[i] = t[size_t(i)];
      adjustments.max_valid_r = max_valid_radius(t);
    }
  if (settings.tca)
    if (auto c = interpolate_tca(lens, settings.focal)) {
      const std::array<float, 6> t = tca_terms(*c, s_geometry);
      for (int i = 0; i < 6; ++i) adjustments.tca.terms[i] = t[size_t(i)];
    }
  // The emptiness check guards the front() calls below. Focal length and aperture need their
  // fallbacks here, because interpolate_vignetting uses its arguments as given.
  if (settings.vignetting && !lens.vignetting.empty()) {
    float focal = settings.focal, aperture = settings.f_number;
    if (focal <= 0) {
      focal = lens.vignetting.front().focal;
      for (const auto &v : lens.vignetting) focal = std::min(focal, v.focal);
    }
    if (aperture <= 0) {
      // When the lens records no aperture either, the smallest calibrated f-number is used, so the
      // division by aperture has a real value.
      aperture = lens.min_aperture;
      if (aperture <= 0) {
        aperture = lens.vignetting.front().aperture;
        for (const auto &v : lens.vignetting) aperture = std::min(aperture, v.aperture);
      }
    }
    const float distance = settings.distance > 0 ? settings.distance : 1000.0f;
    if (auto v = interpolate_vignetting(lens, focal, aperture, distance)) {
      const std::array<float, 3> t = vignetting_terms(*v, s_vignetting);
      for (int i = 0; i < 3; ++i) adjustments.vignetting.terms[i] = t[size_t(i)];
    }
  }
}

}  // namespace pelmora
