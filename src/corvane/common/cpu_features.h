// corvane::cpu_feature_mask: which SIMD instruction sets this processor and system can run.
#pragma once

#include <cstdint>

namespace corvane {

enum CpuFeature : uint32_t {
  CPU_SSE41 = 1u << 0,
  CPU_AVX = 1u << 1,
  CPU_AVX2 = 1u << 2,
  CPU_AVX512F = 1u << 3,
  CPU_AVX512BW = 1u << 4,
  CPU_AVX512IFMA = 1u << 5,
};

// Computed once and cached.
uint32_t cpu_feature_mask();

}  // namespace corvane
