// The lens-correction terms of an edit, computed from a lens's calibrations at one shot's settings.
//
// The renderer reads these terms through the uniform u_lenscorr; both follow
// this convention (docs/develop-pipeline.md, "Lens corrections"):
//
// - Coordinates. c is the centre of the full image (W/2, H/2 with pixel
//   centres at i + 0.5), p a pixel of the corrected image, and
//   r = |p - c| / (sqrt(W^2 + H^2) / 2): r is 1 at the corners, whatever the
//   aspect ratio. Every term below is already scaled to this r.
// - Distortion, terms t0..t4: the corrected pixel p is read from the source at
//   c + (p - c) * D(r), D(r) = t0 + t1 r + t2 r^2 + t3 r^3 + t4 r^4.
//   Neutral (1, 0, 0, 0, 0).
// - TCA, terms (vr, cr, br, vb, cb, bb): with q = c + (p - c) * D(r) the green
//   source position and rq = |q - c| / half diagonal, red is read at
//   c + (q - c) * (vr + cr rq + br rq^2), blue likewise with (vb, cb, bb).
//   Neutral (1, 0, 0, 1, 0, 0).
// - Vignetting, terms (k1, k2, k3): the source at q lost light by the gain
//   G(rq) = 1 + k1 rq^2 + k2 rq^4 + k3 rq^6; the corrected value is the source
//   value divided by G. Neutral (0, 0, 0).
// - max_valid_r: D(r) * r grows up to this r; beyond it the mapping folds
//   back and the renderer treats the pixel as outside the source. 16 when it
//   grows over the whole useful range.
//
// The database's calibrations count r from other units: distortion and TCA
// from half the shorter side of a sensor with the lens's crop factor and
// calibration aspect ratio a, vignetting from half that sensor's diagonal. The
// terms are rescaled with r_calib = s * r: s = (crop_lens / crop_camera) *
// sqrt(a^2 + 1) for distortion and TCA, s = crop_lens / crop_camera for
// vignetting; a term of r^k is multiplied by s^k. The database's own library
// spans the image from the outermost pixel centres, a half diagonal of
// sqrt((W - 1)^2 + (H - 1)^2) / 2; with the image size known, s also holds
// the ratio sqrt(W^2 + H^2) / sqrt((W - 1)^2 + (H - 1)^2), so that both move
// every pixel alike.
#pragma once

#include <array>
#include <optional>

#include "corvane/adjustments/AdjustmentsModelData.h"
#include "pelmora/exif/LensFunDatabase.h"

namespace pelmora {

// The calibration at one focal length, interpolated as the database's own
// library does: the exact node when there is one; between nodes a cubic
// Hermite spline through the nearest node on either side, with tangents from
// the outer neighbours where they exist, applied to term * focal for the terms
// that grow with the focal length (every distortion term, TCA's c and b);
// outside the nodes the nearest one. Only calibrations of the first model met
// count. Nothing when the lens has none.
std::optional<DistortionCalibration> interpolate_distortion(const LensFunLens &lens, float focal);
std::optional<TcaCalibration> interpolate_tca(const LensFunLens &lens, float focal);
// Inverse-distance weighting (power 3.5) in (focal over the lens's range,
// 4 / aperture, 0.1 / distance); the exact node when one lies within 1e-4;
// nothing when every node is farther than 1.
std::optional<VignettingCalibration> interpolate_vignetting(const LensFunLens &lens, float focal, float aperture,
                                                            float distance);

// Terms in the convention above, for a radius scale s (r_calib = s * r).
std::array<float, 5> distortion_terms(const DistortionCalibration &c, float s);
std::array<float, 6> tca_terms(const TcaCalibration &c, float s);
std::array<float, 3> vignetting_terms(const VignettingCalibration &c, float s);
// The first r (steps of 1/64 up to 16) at which D(r) * r stops growing, else 16.
float max_valid_radius(const std::array<float, 5> &distortion);

// A value that is not finite counts as 0.
struct LensCorrectionSettings {
  float camera_crop_factor = 0;  // 0: the lens's own
  float focal = 0;               // 0: the lens's shortest calibrated focal length
  float f_number = 0;            // 0: the lens's widest aperture
  float distance = 3.0f;         // metres; 0 or less counts as far away
  bool distortion = true, vignetting = true, tca = true;
  int image_width = 0, image_height = 0;  // of the full source image; 0: unknown
};

// Resets the lens-correction group of `adjustments` and fills the corrections
// switched on that the lens has calibrations for.
void compute_lens_correction(const LensFunLens &lens, const LensCorrectionSettings &settings,
                             corvane::AdjustmentsModelData &adjustments);

}  // namespace pelmora
