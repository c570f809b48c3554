// Small pieces the colour predictors share: the features' cone matrix and the face weight.
#pragma once

#include <algorithm>

#include <Eigen/Core>

#include "corvane/color/ChromaticAdaptation.h"
#include "pelmora/ai/PhotoFeatures.h"

namespace pelmora::ai::predictors {

inline Eigen::Matrix3d features_cone(const PhotoFeatures &features) {
  return color::coneResponseMatrix(color::ResponseDomain(features.cone_domain));
}

// (2 max(c - 0.5, 0))^2: faces at 0.5 or below count nothing.
inline double face_weight(float confidence) {
  const double c = 2.0 * std::max(double(confidence) - 0.5, 0.0);
  return c * c;
}

}  // namespace pelmora::ai::predictors
