// pelmora::ai::predictors::GrayWorldHighlightPredictor: the white that makes the bright pixels' mean a grey.
#pragma once

#include "pelmora/ai/predictors/Predictor.h"

namespace pelmora::ai::predictors {

class GrayWorldHighlightPredictor : public Predictor<2> {
 public:
  GrayWorldHighlightPredictor() : Predictor("GrayWorldHighlight") {}
  // Parameters: the target chromaticity of the luminance-weighted mean. Says nothing about
  // exposure (EV mean 0, variance 1000).
  Prediction predict(const PhotoFeatures &features, const Parameters &p) const override;
  Rows learn(const PhotoFeatures &features, const corvane::AdjustmentsModel &adjustments) const override;
  Parameters default_parameters() const override;
};

}  // namespace pelmora::ai::predictors
