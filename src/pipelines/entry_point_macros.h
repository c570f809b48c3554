// Macros that define the corvane_<name> entry points over their variant slots.
#pragma once

#include "pipelines/variant_slot.h"

// Slots are constant-initialised: after the first call an entry point costs
// one relaxed load and one indirect call.
#define PM_ALL(fn) {&fn##__baseline, &fn##__sse41, &fn##__avx2, &fn##__opencl, &fn##__cuda}
#define PM_CPU(fn) {&fn##__baseline, &fn##__sse41, &fn##__avx2, nullptr, nullptr}
#define PM_GPU(fn) {nullptr, nullptr, nullptr, &fn##__opencl, &fn##__cuda}
#define PM_SLOT(fn, set, list)                                     \
  static constinit corvane::pipelines::VariantSlot<decltype(&fn##__opencl)> fn##_slot{ \
      corvane::pipelines::VariantSet::set, list(fn)}
#define PM_CPU_SLOT(fn)                                                                  \
  static constinit corvane::pipelines::VariantSlot<decltype(&fn##__baseline)> fn##_slot{ \
      corvane::pipelines::VariantSet::CpuOnly, PM_CPU(fn)}

// An entry point of one input and one output buffer; its slot is declared first.
#define PM_BUFFER_PAIR(fn)                                             \
  extern "C" int fn(halide_buffer_t *input, halide_buffer_t *output) { \
    return fn##_slot.get()(input, output);                             \
  }
