// pelmora::ai::PredictionSet: the five predictors' estimates of a photo and their two fused estimates.
#pragma once

#include <array>
#include <string>

#include <Eigen/Core>

#include "pelmora/ai/PhotoFeatures.h"
#include "pelmora/ai/predictors/WeightedGaussian.h"

namespace pelmora::ai {

using ParameterVector = Eigen::Matrix<double, 18, 1>;

// A fused estimate: the product of the contributing Gaussians, each precision scaled by its weight.
struct Gaussian {
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();  // the information vector while adding
  Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();  // the information matrix while adding
  double weight = 0.0;
  double spread = 0.0;
  double certainty = 0.0;
  double agreeance = 0.0;

  // Ignores halves of weight 0.0001 or less, and halves whose covariance is not positive
  // definite (their inverse would carry no finite information).
  void add(const predictors::WeightedGaussian &half);
  // Mean, covariance, spread sqrt(det) and certainty 1 / (1000 spread + 1). Without any
  // contribution everything stays 0.
  void finalize();
  // -1/2 d' S^-1 d of this mean under `h`.
  double log_likelihood(const predictors::WeightedGaussian &h) const;

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
};

struct PredictionSet {
  // Absolute, Face, Person, GrayWorld, GrayWorldHighlight; slot 5 stays empty.
  std::array<predictors::Prediction, 6> predictions{};
  std::array<std::string, 6> names{};
  Gaussian merged_m;
  Gaussian merged_b;

  // certainty x exp(agreeance) of `merged_b`: what the automatic edit and the panel show.
  double confidence() const;

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
};

// Runs the five predictors with their slices of `parameters` and fuses them into `out`.
void predict_and_merge(PredictionSet &out, const PhotoFeatures &features, const ParameterVector &parameters);

}  // namespace pelmora::ai
