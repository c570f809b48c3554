/*
 * Estimates only the source white, from the highlight pixels' colour Gaussian and a target
 * chromaticity. predict() takes the white from the shared sigma points and replaces the exposure
 * part with a nearly flat one. learn() yields the chromaticity those pixels have after the edit's
 * adaptation, with weight 1.
 */
#include "pelmora/ai/predictors/GrayWorldHighlightPredictor.h"

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "pelmora/ai/predictors/ColorPredictorCommon.h"
#include "pelmora/ai/predictors/LearningValues.h"
#include "pelmora/ai/predictors/SigmaPoints.h"

namespace pelmora::ai::predictors {

Prediction GrayWorldHighlightPredictor::predict(const PhotoFeatures &features, const Parameters &p) const {
  const Eigen::Matrix3d cone = features_cone(features);
  // The luminance 0.18 only shifts the samples' EV, which is dropped below; scaling the target
  // scales the gains alike and leaves the white's xy unchanged.
  const Eigen::Vector3d t = color::xyToXYZ(Eigen::Vector2d(p[0], p[1]), 0.18);
  double s0 = 0.0;
  Eigen::Vector3d s1 = Eigen::Vector3d::Zero();
  Eigen::Matrix3d s2 = Eigen::Matrix3d::Zero();
  accumulate_sigma_points(features.nonclipping_highlight_mean_color, features.nonclipping_highlight_covar_color, cone,
                          t, 1.0, s0, s1, s2);
  Eigen::Vector3d mu;
  Eigen::Matrix3d sigma;
  if (!normalize_moments(s0, s1, s2, mu, sigma)) return {};
  Prediction out;
  out.m.weight = 1.0;
  out.m.mean = Eigen::Vector3d(mu.x(), mu.y(), 0.0);
  // Starting from zero also drops the covariances between xy and EV, which would otherwise tie the
  // white to an exposure this predictor does not claim.
  out.m.covariance.setZero();
  out.m.covariance.topLeftCorner<2, 2>() = sigma.topLeftCorner<2, 2>();
  out.m.covariance(2, 2) = 1000.0;
  out.b = out.m;
  out.b.covariance(0, 0) += 0.001;
  out.b.covariance(1, 1) += 0.001;
  out.drop_if_not_finite();
  return out;
}

GrayWorldHighlightPredictor::Rows GrayWorldHighlightPredictor::learn(const PhotoFeatures &features,
                                                                     const corvane::AdjustmentsModel &adj) const {
  Rows rows = Rows::Zero();
  const std::optional<LearningValues> v = learning_values(adj);
  // A photo without usable pixels has no mean colour to learn from.
  if (!v || !(features.nonclipping_highlight_mean_color[1] > 0.0)) return rows;
  // The exposure factor is left out because it scales X, Y and Z alike and cancels in xy.
  const Eigen::Vector2d xy = color::XYZToXy(v->adaptation * features.nonclipping_highlight_mean_color);
  if (!xy.allFinite()) return rows;
  rows.col(0) = xy;
  rows.col(1).setOnes();
  return rows;
}

GrayWorldHighlightPredictor::Parameters GrayWorldHighlightPredictor::default_parameters() const {
  return color::whitepointD65xy();
}

}  // namespace pelmora::ai::predictors
