/*
 * Takes the mean of the usable pixels to belong at a target colour and derives white and exposure
 * from that. predict() samples the pixel Gaussian for `m`, then builds a wider `b` whose weight
 * depends on the shape of the pixel covariance. learn() applies the edit's adaptation and exposure
 * to the same mean and returns it as x, y, Y with weight 1.
 */
#include "pelmora/ai/predictors/GrayWorldPredictor.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Eigenvalues>
#include <spdlog/spdlog.h>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "pelmora/ai/predictors/ColorPredictorCommon.h"
#include "pelmora/ai/predictors/LearningValues.h"
#include "pelmora/ai/predictors/SigmaPoints.h"

namespace pelmora::ai::predictors {

// Condition 7 gives u = 0.5 and so 0.05 + 0.5 = 0.55.
double gray_world_condition_scaler(double condition) {
  const double u = std::clamp((condition - 4.0) / 6.0, 0.0, 1.0);
  return 0.1 * u + (1.0 - u);
}

Prediction GrayWorldPredictor::predict(const PhotoFeatures &features, const Parameters &p) const {
  const Eigen::Matrix3d cone = features_cone(features);
  const Eigen::Vector3d t = color::xyYToXYZ(Eigen::Vector3d(p[0], p[1], p[2]));
  double s0 = 0.0;
  Eigen::Vector3d s1 = Eigen::Vector3d::Zero();
  Eigen::Matrix3d s2 = Eigen::Matrix3d::Zero();
  accumulate_sigma_points(features.nonclipping_mean_color, features.nonclipping_covar_color, cone, t, 1.0, s0, s1,
                          s2);
  Prediction out;
  // No sample survived (no usable pixel): no opinion rather than a division by zero.
  if (!normalize_moments(s0, s1, s2, out.m.mean, out.m.covariance)) return {};
  out.m.weight = 1.0;

  // Eigen sorts these eigenvalues in ascending order, so the condition compares the two smaller
  // variances: 0.0001 and 0.0049 give 7. The volume is only logged.
  const Eigen::Vector3d lambda =
      Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(features.nonclipping_covar_color, Eigen::EigenvaluesOnly)
          .eigenvalues();
  const double volume = std::sqrt(lambda[0] * lambda[1]);
  const double condition = std::sqrt(lambda[1] / lambda[0]);
  double scaler = gray_world_condition_scaler(condition);
  // Two zero eigenvalues (0/0), or a negative one beside a positive one under the root, arrive
  // here as NaN and leave the weight at 1.
  if (!std::isfinite(scaler)) scaler = 1.0;  // clamp() passes NaN through
  spdlog::info("[GrayWorld] volume={:5f}, condition={:5f}, scaler={:5f}", volume, condition, scaler);

  out.b.weight = scaler;
  out.b.mean = out.m.mean;
  out.b.covariance.setZero();
  // The factor 2 and the 0.003 widen only the white; the EV variance is kept as it is, and its
  // covariances with xy stay zero.
  out.b.covariance.topLeftCorner<2, 2>() = 2.0 * out.m.covariance.topLeftCorner<2, 2>();
  out.b.covariance(0, 0) += 0.003;
  out.b.covariance(1, 1) += 0.003;
  out.b.covariance(2, 2) = out.m.covariance(2, 2);
  out.drop_if_not_finite();
  return out;
}

GrayWorldPredictor::Rows GrayWorldPredictor::learn(const PhotoFeatures &features,
                                                   const corvane::AdjustmentsModel &adj) const {
  Rows rows = Rows::Zero();
  const std::optional<LearningValues> v = learning_values(adj);
  // A photo without usable pixels has no mean colour to learn from.
  if (!v || !(features.nonclipping_mean_color[1] > 0.0)) return rows;
  const Eigen::Vector3d xyy = color::XYZToXyY(v->exposure_factor * v->adaptation * features.nonclipping_mean_color);
  if (!xyy.allFinite()) return rows;
  rows.col(0) = xyy;
  rows.col(1).setOnes();
  return rows;
}

GrayWorldPredictor::Parameters GrayWorldPredictor::default_parameters() const {
  return color::XYZToXyY(0.18 * color::whitepointD65XYZ());
}

}  // namespace pelmora::ai::predictors
