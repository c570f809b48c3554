#include "corvane/common/cpu_features.h"

#include <atomic>

namespace corvane {

uint32_t cpu_feature_mask() {
  static std::atomic<uint32_t> mask{0};
  static std::atomic<bool> computed{false};
  if (computed.load(std::memory_order_acquire)) return mask.load(std::memory_order_relaxed);
  // libgcc's feature word already accounts for the system's support of the wide register states.
  __builtin_cpu_init();
  uint32_t m = 0;
  if (__builtin_cpu_supports("sse4.1")) m |= CPU_SSE41;
  if (__builtin_cpu_supports("avx")) m |= CPU_AVX;
  if (__builtin_cpu_supports("avx2")) m |= CPU_AVX2;
  if (__builtin_cpu_supports("avx512f")) m |= CPU_AVX512F;
  if (__builtin_cpu_supports("avx512bw")) m |= CPU_AVX512BW;
  if (__builtin_cpu_supports("avx512ifma")) m |= CPU_AVX512IFMA;
  mask.store(m, std::memory_order_relaxed);
  computed.store(true, std::memory_order_release);
  return m;
}

}  // namespace corvane
