// corvane::BLADE::BLADE_Checkpoint: the training state of a bank, as training tools save and resume it.
#pragma once

#include <cstdint>

#include "corvane/common/halide_buffer.h"
#include "corvane/pipeline/blade_header.h"

namespace corvane::BLADE {

class BLADE_Checkpoint : public BladeHeader {
 public:
  BLADE_Checkpoint();

  // M: the accumulated sums per filter for n weights.
  static int64_t accumulator_count(int64_t n) { return (n + 1) * (n + 2) / 2; }

  const BladeHeader &header() const { return *this; }
  // Takes the header and zeroes buffers sized for its N and M.
  void initialize(const BladeHeader &source);

  uint64_t progress_counter = 0;
  HalideBuffer<double, 2> accumulators;     // (k, j): sum k of filter j
  HalideBuffer<uint64_t, 1> sample_counts;  // samples per filter
};

}  // namespace corvane::BLADE
