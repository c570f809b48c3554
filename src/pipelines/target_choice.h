// Which compiled variant of a pipeline this machine runs: the feature queries
// asked of the pipeline runtime and the point from which their answer is final.
#pragma once

#include <cstdint>

namespace corvane::pipelines {

enum class Variant : uint8_t { Baseline = 0, Sse41, Avx2, OpenCL, Cuda };
inline constexpr int kVariantCount = 5;

// Which variants a pipeline was compiled for.
enum class VariantSet : uint8_t { All, CpuOnly, GpuOnly };

struct VariantChoice {
  Variant variant;
  // False while the compute API is not chosen yet: the caller must not keep it.
  bool final;
};

// Asks halide_can_use_target_features the queries of `set` (all: sse41, avx2,
// opencl, cuda; the last yes wins). Before the compute API is chosen only the
// processor queries are asked, so no GPU variant can be kept for the run.
VariantChoice choose_variant(VariantSet set);

// The query words (two 64-bit words of Halide 14 feature bits).
struct FeatureQuery {
  uint64_t words[2];
};
FeatureQuery query_words(Variant variant);

// Seam for the compute-API selection: it calls this once its target-feature
// hook is installed; from then on the entry points keep their first choice.
void mark_compute_api_selected();
bool compute_api_selected();

const char *variant_name(Variant variant);

}  // namespace corvane::pipelines
