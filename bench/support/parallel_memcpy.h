// The memory-bandwidth reference of the pipeline benchmarks: a memcpy of as many bytes as a
// pipeline reads and writes, split over as many threads as the pipeline runs on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace pm_bench {

// Arguments: bytes, threads.
inline void BM_Memcpy(benchmark::State &state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const size_t threads = static_cast<size_t>(state.range(1));
  std::vector<char> src(bytes, 1), dst(bytes);
  const size_t part = (bytes + threads - 1) / threads;
  auto copy = [&](size_t i) {
    const size_t begin = std::min(bytes, i * part), end = std::min(bytes, begin + part);
    std::memcpy(dst.data() + begin, src.data() + begin, end - begin);
  };
  for (auto _ : state) {
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(copy, i);
    copy(0);
    for (std::thread &t : helpers) t.join();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// memcpy/<name>/threads:N for each thread count.
inline void register_memcpy(const char *name, int64_t bytes, std::initializer_list<int64_t> thread_counts) {
  for (int64_t threads : thread_counts)
    benchmark::RegisterBenchmark((std::string("memcpy/") + name).c_str(), BM_Memcpy)
        ->Args({bytes, threads})
        ->ArgNames({"bytes", "threads"})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace pm_bench
