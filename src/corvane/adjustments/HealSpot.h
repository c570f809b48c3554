// One spot-healing patch: where it is, how large, where it copies from.
#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "corvane/adjustments/AdjustmentParameter.h"

namespace corvane {

struct HealSpot {
  Eigen::Vector2f pos = Eigen::Vector2f::Zero();
  Eigen::Vector2f size = Eigen::Vector2f::Zero();
  Eigen::Vector2f src = Eigen::Vector2f::Zero();
  AdjustmentParameter<float> strength{1.0f, 0.0f, 1.0f};
  int32_t seed = 0;
};

}  // namespace corvane
