/*
 * Supplies the starting strengths, full for each effect.
 */
#include "corvane/adjustments/RenderParameters.h"

namespace corvane {

std::array<AdjustmentParameter<float>, STRENGTH_COUNT> RenderParameters::make_strengths() {
  const AdjustmentParameter<float> full{1.0f, 0.0f, 1.0f};
  // The number of entries must follow STRENGTH_COUNT; an omitted one would not be a copy of full.
  std::array<AdjustmentParameter<float>, STRENGTH_COUNT> out{
      full, full, full, full, full, full, full, full, full, full, full, full, full, full};
  return out;
}

}  // namespace corvane
