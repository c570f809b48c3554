/*
 * Picks one GPU compute API for the process and makes the Halide runtime keep to it. The selection
 * fills a table indexed by ComputeAPI value, disables what was not asked for, and probes the
 * remaining entries in order until one works. It then publishes the index and installs a hook that
 * refuses pipeline variants for the other APIs. The accessors read that table and index, so the
 * selection has to run before they give a useful answer.
 */
#include "corvane/compute/Halide_GPU_Selector.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <HalideRuntimeCuda.h>
#include <HalideRuntimeOpenCL.h>
#include <spdlog/spdlog.h>

#include "corvane/common/assert.h"
#include "corvane/common/halide_buffer.h"
#include "base/log.h"
#include "corvane/compute/DeviceMemory.h"
#include "corvane/jrs/JobSystem.h"
#include "pipelines/target_choice.h"

namespace corvane {

namespace {
// Slot 0 stands for the CPU and keeps its defaults, so its device interface is null.
std::array<ComputeApiEntry, 6> g_entries{};
// Stays -1 until a selection has finished; 0 is a valid result and means the CPU.
std::atomic<int32_t> selected_compute_api_idx{-1};
// Lets probe_error_handler say which API was being tried, since the runtime passes it just a
// context and a message.
std::atomic<const char *> g_probe_name{nullptr};
std::mutex g_selection_mutex;

bool has_feature(int count, const uint64_t *features, int32_t feature) {
  // A feature of -1, as in the Vulkan entry, is reported as absent. Otherwise the bits lie in
  // 64-bit words: feature 70 is bit 6 of word 1, and needs a count of at least 2.
  if (feature < 0 || feature >= count * 64) return false;
  return (features[feature / 64] >> (feature % 64)) & 1;
}
}  // namespace

void probe_error_handler(void *, const char *message) {
  const char *name = g_probe_name.load();
  log::halide().info("[{}] Halide Runtime Error: {}", name ? name : "", message);
}

// Asks the interface for its compute capability if it can report one, and otherwise tries a small
// device allocation. The outcome is written into the entry, which the hook and the accessors read
// later.
bool probe_compute_api(ComputeApiEntry &entry) {
  g_probe_name.store(entry.name);
  log::halide().debug("Testing {} support for Halide...", entry.name);
  bool supported = false;
  if (entry.device_interface->compute_capability != nullptr) {
    int major = 0, minor = 0;
    entry.error_code = entry.device_interface->compute_capability(nullptr, &major, &minor);
    entry.compute_capability[0] = major;
    entry.compute_capability[1] = minor;
    // A zero error code is not enough: a major version of 0 means that no device was found.
    if (entry.error_code != 0) {
      log::halide().info("Halide {} device error_code: {}", entry.name, entry.error_code);
    } else if (major != 0) {
      log::halide().info("Found a compatible GPU for {} with CC {}.{}.", entry.name, major, minor);
      supported = true;
    } else {
      log::halide().info("{} not found. Skipping.", entry.name);
    }
  } else {
    HalideBuffer<uint16_t, 3> test(128, 128, 3);
    entry.error_code = test.device_malloc(entry.device_interface, false, nullptr);
    if (entry.error_code != 0) {
      log::halide().info("Halide {} device error_code: {}", entry.name, entry.error_code);
    } else {
      log::halide().info("Found a compatible GPU for {}.", entry.name);
      supported = true;
    }
  }
  if (!supported) {
    log::halide().info("Tried {}, but not available.", entry.name);
    g_probe_name.store(nullptr);
    return false;
  }
  entry.supported = true;
  // Compared with the table's own OpenCL entry, so an interface handed in through
  // select_compute_api_from is recognised as well.
  entry.crop_alignment = entry.device_interface == g_entries[int(ComputeAPI::OpenCL)].device_interface ? 4096 : 1;
  g_probe_name.store(nullptr);
  return true;
}

// Returning 0 makes the runtime pass over a pipeline variant. An entry that was not probed counts
// as unsupported: once CUDA is chosen, OpenCL keeps supported = false and its variants are
// refused, even though it was not disabled.
int can_use_target_features_hook(int count, const uint64_t *features) {
  log::halide().trace("Can use target features: {:#064b} {:#064b}", count > 0 ? features[0] : 0,
                      count > 1 ? features[1] : 0);
  for (int i = int(ComputeAPI::CUDA); i <= int(ComputeAPI::D3D12); ++i) {
    const ComputeApiEntry &e = g_entries[i];
    if (has_feature(count, features, e.target_feature) && (e.disabled || !e.supported)) {
      log::halide().trace("  Skipping because feature includes {}, but: disabled={}, supported={}", e.name,
                          e.disabled, e.supported);
      return 0;
    }
  }
  // With no refused GPU feature among them, the runtime's own check decides on the rest, such as
  // processor features.
  return halide_default_can_use_target_features(count, features);
}

namespace detail {

void select_compute_api_from(ComputeAPI requested, const halide_device_interface_t *cuda,
                             const halide_device_interface_t *opencl) {
  // The choice is made once per process; a later call, also one racing the
  // first, leaves it as it is.
  std::lock_guard<std::mutex> once(g_selection_mutex);
  // Checked under the lock, so a caller that waited for a racing selection returns with the result
  // already in place.
  if (selected_compute_api_idx.load() >= 0) return;
  link_device_memory_hooks();
  spdlog::info("Pelmora compiled with support for: CUDA OpenCL");
  // Halide 14 numbers its features differently from later releases and has no Vulkan feature.
  g_entries[0] = {};
  // The position must equal the ComputeAPI value, because the request is compared with the index.
  // It is also the probe order, so CUDA is preferred to OpenCL.
  g_entries[1] = {"CUDA", halide_target_feature_cuda, cuda};
  g_entries[2] = {"OpenCL", halide_target_feature_opencl, opencl};
  g_entries[3] = {"Vulkan", -1, nullptr};
  g_entries[4] = {"Metal", halide_target_feature_metal, nullptr};
  g_entries[5] = {"D3D12", halide_target_feature_d3d12compute, nullptr};
  log::halide().debug("Compute API Overview");
  for (int i = 1; i <= 5; ++i)
    log::halide().debug("  {:20}: feature={:2}, device_interface={}", g_entries[i].name, g_entries[i].target_feature,
                        static_cast<const void *>(g_entries[i].device_interface));

  // The variable wins even when its text is unknown: that parses as Auto and replaces the caller's
  // request.
  if (const char *env = std::getenv("PM_COMPUTE_API")) requested = parse_compute_api(env);
  if (requested != ComputeAPI::Auto) {
    for (int i = 1; i <= 5; ++i) {
      // None is 0 and matches no index here, so all five entries are disabled and the CPU is
      // selected without a probe.
      if (i == int(requested)) continue;
      g_entries[i].disabled = true;
      log::halide().debug("Disabled {} as Compute API.", g_entries[i].name);
    }
  }

  // Left to choose, OpenCL is taken for a graphics card or an accelerator only: the
  // pipelines' own processor code outruns a processor's OpenCL driver (PoCL) many times
  // over, and such a driver compiles every kernel at first use. Asked for by name, any
  // device will do; HL_OCL_DEVICE_TYPE, when set, decides.
  const char *device_type = std::getenv("HL_OCL_DEVICE_TYPE");
  // Set before the probes, because the runtime looks for its OpenCL device when it first creates a
  // context.
  halide_opencl_set_device_type(device_type ? device_type : requested == ComputeAPI::Auto ? "gpu,acc" : "");

  // A probe may fail as a matter of course, and Halide's default error handler aborts. This one
  // just logs, and the previous handler returns after the loop.
  halide_error_handler_t previous = halide_set_error_handler(&probe_error_handler);
  int32_t selected = -1;
  for (int i = 1; i <= 5 && selected < 0; ++i) {
    ComputeApiEntry &e = g_entries[i];
    if (e.disabled || e.device_interface == nullptr) continue;
    if (probe_compute_api(e)) {
      selected = i;
      spdlog::info("Selected compute API: {}", e.name);
    }
  }
  if (selected < 0) {
    log::halide().critical(
        "No compatible compute API found. All computations will happen on CPU and will be slower than intended!\n");
    // Storing 0 rather than -1 records that the selection is done, so later calls do not probe
    // again.
    selected = 0;
  }
  halide_set_error_handler(previous);
  // Published after the table is complete, so a thread that reads an index of 0 or more also sees
  // finished entries.
  selected_compute_api_idx.store(selected);

  if (selected != 0) {
    spdlog::debug("Set JRS halide_has_device = true");
    if (jrs::JobSystem *js = jrs::JobSystem::instance()) js->halide_has_device = true;
  }
  // Installed for the CPU too, where it refuses the variants of all the GPU APIs that have a
  // feature number.
  halide_set_custom_can_use_target_features(&can_use_target_features_hook);
  pipelines::mark_compute_api_selected();
}

void reset_compute_api_selection() {
  std::lock_guard<std::mutex> once(g_selection_mutex);
  selected_compute_api_idx.store(-1);
  // The hook stays installed, but with each target_feature back at -1 it refuses nothing and
  // defers to the runtime.
  g_entries = {};
}

}  // namespace detail

void select_compute_api(ComputeAPI requested) {
  detail::select_compute_api_from(requested, halide_cuda_device_interface(), halide_opencl_device_interface());
}

int32_t selected_compute_api() {
  CV_ASSERT(selected_compute_api_idx >= 0, "Compute API selection not completed yet.");
  return selected_compute_api_idx.load();
}

bool compute_api_selected() { return selected_compute_api_idx.load() >= 0; }

const halide_device_interface_t *selected_compute_api_device_interface() {
  const int32_t idx = selected_compute_api_idx.load();
  CV_ASSERT(selected_compute_api_idx >= 0 && selected_compute_api_idx < int(ComputeAPI::Auto),
            "Compute API selection not completed yet.");
  // Null when the CPU was selected.
  return g_entries[idx].device_interface;
}

// The index must be 0 to 5. An entry whose probe did not succeed, the CPU's included, gives 0 and
// not 1, so check before dividing by it.
int32_t compute_api_crop_alignment(int32_t index) { return g_entries[index].crop_alignment; }

const ComputeApiEntry &compute_api_entry(int32_t index) { return g_entries[index]; }

}  // namespace corvane
