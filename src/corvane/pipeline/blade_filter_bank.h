// corvane::BLADE::BLADE_FilterBank: one trained bank of filters with the weight buffers the pipelines read.
#pragma once

#include <vector>

#include <HalideRuntime.h>

#include "corvane/common/halide_buffer.h"
#include "corvane/pipeline/blade_header.h"

namespace corvane::BLADE {

// Returned by the dispatch for a bank whose configuration has no generated pipeline.
inline constexpr int k_unsupported_configuration = halide_error_code_generic_error;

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

  // Pipeline dispatch: each picks the generated pipeline of this bank's
  // configuration and returns its result code. Images are uint16 (x, y, c),
  // filter indices uint16 (x, y). A configuration without a pipeline is logged
  // at critical level and returns k_unsupported_configuration.
  int inference(halide_buffer_t *observed, halide_buffer_t *filter_index, halide_buffer_t *filtered) const;
  int filter_selection(halide_buffer_t *input, halide_buffer_t *filter_index) const;
  int filter_selection(halide_buffer_t *tap_weights, halide_buffer_t *input, halide_buffer_t *filter_index) const;
  int multiscale_inference(halide_buffer_t *input, halide_buffer_t *guide, halide_buffer_t *filter_index,
                           halide_buffer_t *filtered) const;
  int multiscale_filter_selection(halide_buffer_t *input, halide_buffer_t *guide, float noise_amplitude,
                                  halide_buffer_t *filter_index) const;
  int multiscale_filter_selection(halide_buffer_t *tap_weights, halide_buffer_t *input, halide_buffer_t *guide,
                                  float noise_amplitude, halide_buffer_t *filter_index) const;
  // Fused kernels are not part of the build: these print so and stop the program.
  [[noreturn]] void inference_fused() const;
  [[noreturn]] void multiscale_inference_fused() const;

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
