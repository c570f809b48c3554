// The two directions between the adjustments panel's controls and an edit's model, and the
// dimming of controls by the develop strengths.
#pragma once

#include <array>
#include <optional>

#include <Eigen/Core>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/ui/develop/AdjustmentsPanel.h"

namespace pelmora::ui::components {

// The aspect-ratio item (0 "Original" .. 6 "21:9") and flip state that show a model ratio.
struct AspectChoice {
  int item = 0;
  bool flipped = false;
};
AspectChoice aspect_choice_of(double ratio);
double aspect_ratio_of(AspectChoice choice);

// Every control into the model, each value clamped into its record. The denoiser's engine
// step is the caller's. Skew has no control and stays as the model holds it. False when the
// aspect combobox has no known item (the ratio is then left alone).
bool write_panel_into_model(const AdjustmentsPanel &panel, corvane::AdjustmentsModel &model);

struct LensSwitches {
  bool distortion = false, vignetting = false, tca = false;
};
// The model into the controls; no handler runs. A source white without a chromaticity shows
// `fallback_white` (the camera's as-shot white) when given, else the picker stays.
void read_model_into_panel(const corvane::AdjustmentsModel &model, AdjustmentsPanel &panel, LensSwitches lens,
                           std::optional<Eigen::Vector2d> fallback_white);

// Opacity 0.3 + 0.7 × strength for the controls of each of the 14 strengths.
void dim_by_strengths(AdjustmentsPanel &panel, const std::array<float, 14> &strengths);

}  // namespace pelmora::ui::components
