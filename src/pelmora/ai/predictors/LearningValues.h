// What learning reads of an edit: the adaptation from the user's source white to the destination, and 2^EV.
#pragma once

#include <optional>

#include <Eigen/Core>

#include "corvane/adjustments/AdjustmentsModel.h"

namespace pelmora::ai::predictors {

struct LearningValues {
  Eigen::Vector2d source_xy;
  Eigen::Matrix3d adaptation;  // source white to destination white, in the edit's cone space
  double exposure_factor;      // 2^base_exposure, in single precision as the edit holds it

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
};

// Empty when the edit has no explicit source white.
std::optional<LearningValues> learning_values(const corvane::AdjustmentsModel &adjustments);

}  // namespace pelmora::ai::predictors
