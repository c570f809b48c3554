// The sampling step shared by the colour predictors: a colour Gaussian in XYZ pushed through to (x, y, EV).
#pragma once

#include <Eigen/Core>

namespace pelmora::ai::predictors {

// Seven sigma points of (mean, covariance), each turned into the source white and exposure
// that would map it onto `target`, accumulated with weight `w` into S0, S1, S2. Samples that
// fall below 1e-7 after shrinking, or that give no finite value, are skipped.
void accumulate_sigma_points(const Eigen::Vector3d &mean, const Eigen::Matrix3d &covariance,
                             const Eigen::Matrix3d &cone, const Eigen::Vector3d &target, double w, double &s0,
                             Eigen::Vector3d &s1, Eigen::Matrix3d &s2);

// The xy of the white that per-cone gains `r` in the cone space of `cone` adapt to D65.
Eigen::Vector2d source_white_from_gains(const Eigen::Matrix3d &cone, const Eigen::Vector3d &r);

// The mean and covariance from the sums; false when nothing was accumulated.
bool normalize_moments(double s0, const Eigen::Vector3d &s1, const Eigen::Matrix3d &s2, Eigen::Vector3d &mean,
                       Eigen::Matrix3d &covariance);

}  // namespace pelmora::ai::predictors
