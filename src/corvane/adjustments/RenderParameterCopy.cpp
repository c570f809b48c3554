// Filling RenderParameters from the adjustments model.
#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/RenderParameters.h"

namespace corvane {

void AdjustmentsModelData::copy_to_render_parameters(RenderParameters &) const {}

void AdjustmentsModel::compute_render_parameters(RenderParameters &params) const {
  copy_to_render_parameters(params);
}

}  // namespace corvane
