// pelmora::ai::predictors::Predictor<N>: one kind of evidence turned into an estimate, and learned from edits.
#pragma once

#include <string>

#include <Eigen/Core>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/ai/PhotoFeatures.h"
#include "pelmora/ai/predictors/WeightedGaussian.h"

namespace pelmora::ai::predictors {

template <int N>
class Predictor {
 public:
  using Parameters = Eigen::Matrix<double, N, 1>;
  using Rows = Eigen::Matrix<double, N, 2>;  // column 0 sums, column 1 weights

  explicit Predictor(std::string name_) : name(std::move(name_)) {}
  virtual ~Predictor() = default;

  virtual Prediction predict(const PhotoFeatures &, const Parameters &) const { return {}; }
  virtual void reserved() {}
  // One edited photo as (sum, weight) rows; all zero when the edit has no source white.
  virtual Rows learn(const PhotoFeatures &features, const corvane::AdjustmentsModel &adjustments) const = 0;
  virtual Parameters default_parameters() const = 0;

  std::string name;
};

}  // namespace pelmora::ai::predictors
