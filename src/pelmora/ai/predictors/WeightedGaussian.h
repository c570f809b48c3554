// pelmora::ai::predictors::WeightedGaussian and Prediction: a predictor's estimate of (x, y, EV).
#pragma once

#include <cmath>

#include <Eigen/Core>

namespace pelmora::ai::predictors {

// Over (source x, source y, EV). Weight 0 means no opinion.
struct WeightedGaussian {
  double weight = 0.0;
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();

  bool is_finite() const { return std::isfinite(weight) && mean.allFinite() && covariance.allFinite(); }
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
};

// `m` carries the predictor's own spread, `b` the same estimate widened or down-weighted.
struct Prediction {
  WeightedGaussian m;
  WeightedGaussian b;

  // A prediction that is not finite says nothing: both halves become weight 0.
  void drop_if_not_finite() {
    if (!m.is_finite() || !b.is_finite()) *this = Prediction{};
  }
};

}  // namespace pelmora::ai::predictors
