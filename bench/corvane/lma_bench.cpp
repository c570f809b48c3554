// The arena's allocate/free against the heap, for image-sized blocks.
#include <cstdint>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "corvane/common/lma.h"

namespace {

using corvane::memory::LargeMemoryAllocator;

LargeMemoryAllocator &arena() {
  static LargeMemoryAllocator *a = [] {
    auto *p = new LargeMemoryAllocator();
    p->init();
    return p;
  }();
  return *a;
}

// Keeps the allocation from being optimised away through an input-only operand: with
// DoNotOptimize's in-out operand on the pointer, GCC 12 builds under AddressSanitizer
// report the free's read of the block header as a stack use after scope.
inline void escape(void *p) { asm volatile("" : : "g"(p) : "memory"); }

// Writes one byte per page, as a pipeline filling the buffer would fault them in.
void touch_pages(void *p, uint64_t bytes) {
  auto *c = static_cast<volatile char *>(p);
  for (uint64_t i = 0; i < bytes; i += 4096) c[i] = 1;
}

void BM_ArenaAllocFree(benchmark::State &state) {
  const auto bytes = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    void *p = corvane::memory::aligned_alloc_from(arena(), 128, bytes);
    escape(p);
    corvane::memory::aligned_free_to(arena(), p);
  }
}

void BM_MallocFree(benchmark::State &state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void *p = std::aligned_alloc(128, (bytes + 127) / 128 * 128);
    escape(p);
    std::free(p);
  }
}

void BM_ArenaAllocTouchFree(benchmark::State &state) {
  const auto bytes = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    void *p = corvane::memory::aligned_alloc_from(arena(), 128, bytes);
    touch_pages(p, bytes);
    corvane::memory::aligned_free_to(arena(), p);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_MallocTouchFree(benchmark::State &state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void *p = std::aligned_alloc(128, (bytes + 127) / 128 * 128);
    touch_pages(p, bytes);
    std::free(p);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

constexpr int64_t k_mib = int64_t(1) << 20;

BENCHMARK(BM_ArenaAllocFree)->Arg(1)->Arg(4 * k_mib)->Arg(64 * k_mib)->Arg(1024 * k_mib);
BENCHMARK(BM_MallocFree)->Arg(1)->Arg(4 * k_mib)->Arg(64 * k_mib)->Arg(1024 * k_mib);
BENCHMARK(BM_ArenaAllocFree)->Arg(24 * k_mib)->Threads(4);
BENCHMARK(BM_MallocFree)->Arg(24 * k_mib)->Threads(4);
BENCHMARK(BM_ArenaAllocTouchFree)->Arg(24 * k_mib)->Arg(256 * k_mib);
BENCHMARK(BM_MallocTouchFree)->Arg(24 * k_mib)->Arg(256 * k_mib);

}  // namespace
