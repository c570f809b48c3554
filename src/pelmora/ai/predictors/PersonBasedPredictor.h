// pelmora::ai::predictors::PersonBasedPredictor: the exposure that gives persons their usual brightness.
#pragma once

#include "pelmora/ai/predictors/Predictor.h"

namespace pelmora::ai::predictors {

class PersonBasedPredictor : public Predictor<1> {
 public:
  PersonBasedPredictor() : Predictor("Person") {}
  // Parameter: the target luminance Y of persons. Says nothing about the illuminant.
  Prediction predict(const PhotoFeatures &features, const Parameters &p) const override;
  Rows learn(const PhotoFeatures &features, const corvane::AdjustmentsModel &adjustments) const override;
  Parameters default_parameters() const override { return Parameters(0.18); }
};

// max(r, 1/r) with r = extent_y / (aspect extent_x): 1 for a box as tall as it is wide in pixels.
float person_aspect_weight(const DetectedObject &person, float aspect);

}  // namespace pelmora::ai::predictors
