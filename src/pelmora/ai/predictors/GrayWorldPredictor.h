// pelmora::ai::predictors::GrayWorldPredictor: the white and exposure that make the usable pixels' mean a grey.
#pragma once

#include "pelmora/ai/predictors/Predictor.h"

namespace pelmora::ai::predictors {

class GrayWorldPredictor : public Predictor<3> {
 public:
  GrayWorldPredictor() : Predictor("GrayWorld") {}
  // Parameters: the target of the non-clipping mean as x, y, Y. `b` loses weight, down to 0.1,
  // as the colours spread along one axis (condition 4 to 10).
  Prediction predict(const PhotoFeatures &features, const Parameters &p) const override;
  Rows learn(const PhotoFeatures &features, const corvane::AdjustmentsModel &adjustments) const override;
  Parameters default_parameters() const override;
};

// 1 up to condition 4, 0.1 from condition 10, linear between.
double gray_world_condition_scaler(double condition);

}  // namespace pelmora::ai::predictors
