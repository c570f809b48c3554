/*
 * Sizes and zeroes the training sums and sample counts for a header, keeping storage whose shape
 * already fits.
 */
#include "corvane/pipeline/blade_checkpoint.h"

#include <algorithm>

namespace corvane::BLADE {

BLADE_Checkpoint::BLADE_Checkpoint() : accumulators(0, 0), sample_counts(0) {}

void BLADE_Checkpoint::initialize(const BladeHeader &source) {
  if (&source != static_cast<const BladeHeader *>(this)) static_cast<BladeHeader &>(*this) = source;
  const int32_t n = std::max(filter_count(), 0);
  // A negative weight count is taken as 0, which still gives one sum; 2 weights give 3 * 4 / 2 =
  // 6.
  const int32_t m = int32_t(accumulator_count(std::max(weights_per_filter(), 0)));
  if (accumulators.dim[0].extent != m || accumulators.dim[1].extent != n) accumulators.reset({m, n});
  if (sample_counts.dim[0].extent != n) sample_counts.reset({n});
  if (accumulators.host == nullptr) accumulators.allocate_host();
  if (sample_counts.host == nullptr) sample_counts.allocate_host();
  accumulators.fill(0.0);
  sample_counts.fill(0);
}

}  // namespace corvane::BLADE
