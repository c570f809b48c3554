#include "pipelines/target_choice.h"

#include "pipelines/runtime_error.h"

#include <atomic>

#include <HalideRuntime.h>

namespace corvane::pipelines {
namespace {

std::atomic<bool> g_compute_api_selected{false};

constexpr uint64_t bit(halide_target_feature_t f) { return uint64_t{1} << f; }

bool can_use(Variant v) {
  FeatureQuery q = query_words(v);
  return halide_can_use_target_features(2, q.words) != 0;
}

}  // namespace

FeatureQuery query_words(Variant variant) {
  // Words are built from the runtime header's own enum, which is what the
  // runtime decodes; the numbering differs between Halide releases.
  uint64_t w = bit(halide_target_feature_no_bounds_query) | bit(halide_target_feature_no_runtime);
  switch (variant) {
    case Variant::Baseline: break;
    case Variant::Sse41: w |= bit(halide_target_feature_sse41); break;
    case Variant::Avx2: w |= bit(halide_target_feature_avx2) | bit(halide_target_feature_fma); break;
    case Variant::OpenCL: w |= bit(halide_target_feature_opencl); break;
    case Variant::Cuda: w |= bit(halide_target_feature_cuda); break;
  }
  static_assert(halide_target_feature_end <= 128);
  return FeatureQuery{{w, 0}};
}

VariantChoice choose_variant(VariantSet set) {
  const bool selected = compute_api_selected();
  if (set == VariantSet::GpuOnly) {
    return {can_use(Variant::Cuda) ? Variant::Cuda : Variant::OpenCL, selected};
  }
  Variant chosen = Variant::Baseline;
  if (can_use(Variant::Sse41)) chosen = Variant::Sse41;
  if (can_use(Variant::Avx2)) chosen = Variant::Avx2;
  if (set == VariantSet::CpuOnly) return {chosen, true};
  if (!selected) return {chosen, false};
  if (can_use(Variant::OpenCL)) chosen = Variant::OpenCL;
  if (can_use(Variant::Cuda)) chosen = Variant::Cuda;
  return {chosen, true};
}

void mark_compute_api_selected() { g_compute_api_selected.store(true, std::memory_order_release); }

bool compute_api_selected() { return g_compute_api_selected.load(std::memory_order_acquire); }

const char *variant_name(Variant variant) {
  switch (variant) {
    case Variant::Baseline: return "baseline";
    case Variant::Sse41: return "sse41";
    case Variant::Avx2: return "avx2";
    case Variant::OpenCL: return "opencl";
    case Variant::Cuda: return "cuda";
  }
  return "?";
}

}  // namespace corvane::pipelines

namespace {
// The runtime's own handler ends the process; every entry point links this
// file, so until the engine installs its hook a failing call logs and returns
// its code.
[[maybe_unused]] const bool error_handler_installed =
    (corvane::pipelines::install_runtime_error_handler(), true);
}  // namespace
