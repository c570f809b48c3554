// corvane::BLADE::BLADE_FilterBank: one trained bank of filters with the weight buffers the pipelines read.
#pragma once

#include <vector>

#include "corvane/common/halide_buffer.h"
#include "corvane/pipeline/blade_header.h"

namespace corvane::BLADE {

struct BladeFilter {
  float *weights = nullptr;           // n: input weights row by row, then guide weights
  float *weight_variances = nullptr;  // n, same order
  double residual_variance = 0.0;
};

class BLADE_FilterBank : public BladeHeader {
 public:
  BLADE_FilterBank();
  BLADE_FilterBank(BLADE_FilterBank &&other) noexcept;
  BLADE_FilterBank &operator=(BLADE_FilterBank &&other) noexcept;
  BLADE_FilterBank(const BLADE_FilterBank &) = delete;
  BLADE_FilterBank &operator=(const BLADE_FilterBank &) = delete;

  const BladeHeader &header() const { return *this; }

  // Takes the header from `source` (unless it is this bank) and sizes the filters for it.
  void allocate_filters(const BladeHeader &source);
  // Rebuilds the three buffers from the header and the filters; call after writing weights.
  void update_buffers();

  std::vector<float> weight_storage;  // filter k: weights at 2kn, variances at (2k+1)n
  std::vector<BladeFilter> filters;
  HalideBuffer<float, 1> tap_weights_buffer;  // over tap_weights, not owned
  HalideBuffer<float, 3> input_filter_bank;   // (x, y, k) = weight y*ifs + x of filter k
  HalideBuffer<float, 3> guide_filter_bank;   // (x, y, k) = weight ifs² + y*gfs + x; empty without guide

 private:
  void point_filters();
  void take(BLADE_FilterBank &other) noexcept;
};

}  // namespace corvane::BLADE
