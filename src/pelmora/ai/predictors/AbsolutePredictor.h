// pelmora::ai::predictors::AbsolutePredictor: the user's usual white and exposure, whatever the photo shows.
#pragma once

#include "pelmora/ai/predictors/Predictor.h"

namespace pelmora::ai::predictors {

class AbsolutePredictor : public Predictor<9> {
 public:
  AbsolutePredictor() : Predictor("Absolute") {}
  // Mean (p0, p1, p2) and the second moments p3..p8 less the mean's, plus a small floor.
  Prediction predict(const PhotoFeatures &features, const Parameters &p) const override;
  Rows learn(const PhotoFeatures &features, const corvane::AdjustmentsModel &adjustments) const override;
  Parameters default_parameters() const override;
};

}  // namespace pelmora::ai::predictors
