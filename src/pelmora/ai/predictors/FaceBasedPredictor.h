// pelmora::ai::predictors::FaceBasedPredictor: the white and exposure that give faces their usual colour.
#pragma once

#include "pelmora/ai/predictors/Predictor.h"

namespace pelmora::ai::predictors {

class FaceBasedPredictor : public Predictor<3> {
 public:
  FaceBasedPredictor() : Predictor("Face") {}
  // Parameters: the target colour of faces as x, y, Y. All zero without a confident face.
  Prediction predict(const PhotoFeatures &features, const Parameters &p) const override;
  Rows learn(const PhotoFeatures &features, const corvane::AdjustmentsModel &adjustments) const override;
  Parameters default_parameters() const override { return Parameters(0.335, 0.353, 0.18); }
};

}  // namespace pelmora::ai::predictors
