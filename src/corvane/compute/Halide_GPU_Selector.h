// The once-at-start-up choice of GPU compute API for the pipelines, and the runtime hooks that enforce it.
#pragma once

#include <array>
#include <cstdint>

#include <HalideRuntime.h>

#include "corvane/compute/ComputeApi.h"

namespace corvane {

struct ComputeApiEntry {
  const char *name = nullptr;
  int32_t target_feature = -1;  // the runtime's feature marking this API's GPU variants; -1: none
  const halide_device_interface_t *device_interface = nullptr;
  int32_t crop_alignment = 0;
  bool supported = false;
  bool disabled = false;
  int32_t error_code = 0;
  int32_t compute_capability[2] = {0, 0};
};

// Runs the selection once: PM_COMPUTE_API overrides `requested`; the first
// API in table order whose probe succeeds is kept, else the CPU. Later calls
// change nothing.
void select_compute_api(ComputeAPI requested);

// Index of the chosen API (0 for the CPU); fatal before the selection.
int32_t selected_compute_api();
// Whether the selection has run, for code that may start before it.
bool compute_api_selected();
const halide_device_interface_t *selected_compute_api_device_interface();
int32_t compute_api_crop_alignment(int32_t index);
const ComputeApiEntry &compute_api_entry(int32_t index);

// True when the probe succeeded; the runtime's errors meanwhile go to probe_error_handler.
bool probe_compute_api(ComputeApiEntry &entry);
void probe_error_handler(void *user_context, const char *message);
int can_use_target_features_hook(int count, const uint64_t *features);

namespace detail {
// The selection over given CUDA and OpenCL interfaces (the runtime's own in
// select_compute_api), so that tests can put stand-ins in their place.
void select_compute_api_from(ComputeAPI requested, const halide_device_interface_t *cuda,
                             const halide_device_interface_t *opencl);
void reset_compute_api_selection();  // for tests: the next call selects again
}  // namespace detail

}  // namespace corvane
