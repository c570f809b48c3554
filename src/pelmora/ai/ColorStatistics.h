// The colour statistics of the analysis: mean and covariance of the usable pixels, and of a box.
#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "corvane/common/halide_buffer.h"
#include "pelmora/ai/PhotoFeatures.h"

namespace pelmora::ai {

// A pixel is usable (non-clipping) when its largest sample is at most this and its smallest
// at least k_nonclipping_min.
inline constexpr uint16_t k_nonclipping_max = 0xBFFF;
inline constexpr uint16_t k_nonclipping_min = 5;

// Fills the five non-clipping fields from a planar camera image (x, y, channel), expressed in
// XYZ by `camera_to_xyz`; `y_weights` give each pixel's luminance for the highlight weight.
// Without a usable pixel the fraction is 0 and every mean and covariance zero.
void extract_nonclipping_statistics(PhotoFeatures &features, const corvane::HalideBuffer<uint16_t, 3> &image,
                                    const Eigen::Matrix3d &camera_to_xyz, const Eigen::Vector3d &y_weights);

// The box's mean colour and covariance, weighted towards its centre by exp(-k (du^2 + dv^2)).
// An empty box gives a zero mean and the covariance floor alone.
void extract_region_color(DetectedObject &box, float sharpness, const corvane::HalideBuffer<uint16_t, 3> &image,
                          const Eigen::Matrix3f &camera_to_xyz);

}  // namespace pelmora::ai
