/*
 * Turns an edit into the XYZ transform and the linear gain that predictors apply to a photo's mean
 * colours when learning.
 */
#include "pelmora/ai/predictors/LearningValues.h"

#include <cmath>

#include "corvane/color/ChromaticAdaptation.h"
#include "corvane/color/Conversions.h"

namespace pelmora::ai::predictors {

std::optional<LearningValues> learning_values(const corvane::AdjustmentsModel &adj) {
  if (!adj.source_illuminant.xy) return std::nullopt;
  LearningValues v;
  v.source_xy = *adj.source_illuminant.xy;
  const Eigen::Matrix3d cone = color::coneResponseMatrix(adj.cone_domain);
  // Both whites get luminance 1, so brightness is left to the exposure factor: +1 EV gives 2.
  v.adaptation = color::chromaticAdaptationMatrix(cone, color::xyToXYZ(v.source_xy, 1.0),
                                                  color::xyToXYZ(adj.destination_illuminant, 1.0));
  v.exposure_factor = double(std::exp2(adj.base_exposure.value));
  return v;
}

}  // namespace pelmora::ai::predictors
