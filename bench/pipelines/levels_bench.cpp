// Demosaic and resize on a 6000 x 4000 photo, each processor variant on 8
// threads, beside a plain memcpy of as many bytes as the pipeline reads and writes.
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <HalideBuffer.h>
#include <HalideRuntime.h>
#include <benchmark/benchmark.h>

#include "pipelines/generated_variants.h"

namespace {

constexpr int kW = 6000, kH = 4000;

template <typename T>
using Buffer = Halide::Runtime::Buffer<T>;

const Buffer<uint16_t> &mosaic() {
  static Buffer<uint16_t> b = [] {
    Buffer<uint16_t> m(kW, kH);
    std::mt19937 rng(1);
    m.for_each_value([&](uint16_t &v) { v = rng() & 0x3FFF; });
    return m;
  }();
  return b;
}

const Buffer<uint16_t> &photo() {
  static Buffer<uint16_t> b = [] {
    Buffer<uint16_t> p(kW, kH, 3);
    std::mt19937 rng(2);
    p.for_each_value([&](uint16_t &v) { v = static_cast<uint16_t>(rng()); });
    return p;
  }();
  return b;
}

// The runtime's thread pool reads its size once, when it starts: 8 threads
// unless HL_NUM_THREADS asks otherwise.
[[maybe_unused]] const bool g_threads_set = setenv("HL_NUM_THREADS", "8", 0) == 0;

void report(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_Memcpy(benchmark::State &state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<char> src(bytes, 1), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  report(state, bytes);
}
// Bytes read plus written: demosaic 1 + 3 planes, halving 3 + 3/4 planes.
constexpr int64_t kPlane = int64_t{kW} * kH * 2;
BENCHMARK(BM_Memcpy)->Name("memcpy/demosaic_bytes")->Arg(4 * kPlane)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Name("memcpy/halving_bytes")->Arg(3 * kPlane + 3 * kPlane / 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Name("memcpy/halving_to_float_bytes")->Arg(3 * kPlane + 3 * kPlane / 2)->UseRealTime()->Unit(benchmark::kMillisecond);

using BayerFn = int (*)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, halide_buffer_t *, halide_buffer_t *);
void BM_Bayer(benchmark::State &state, BayerFn fn) {
  Buffer<uint16_t> raw = mosaic().copy(), out(kW, kH, 3);
  for (auto _ : state) {
    if (fn(2, 512, 512, 512, 512, raw, out) != 0) state.SkipWithError("pipeline failed");
  }
  report(state, 4 * kPlane);
}
BENCHMARK_CAPTURE(BM_Bayer, baseline, &corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__baseline)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bayer, sse41, &corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__sse41)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bayer, avx2, &corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__avx2)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bayer, avx2_0_bit_extra, &corvane_demosaic_bilinear_GRBG_uint16_0_bit_extra__avx2)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

using XTransFn = int (*)(halide_buffer_t *, float, uint16_t, uint16_t, uint16_t, uint16_t, int32_t, int32_t,
                         halide_buffer_t *);
void BM_XTrans(benchmark::State &state, XTransFn fn) {
  Buffer<uint16_t> raw = mosaic().copy(), out(kW, kH, 3);
  for (auto _ : state) {
    if (fn(raw, 4.0f, 512, 512, 512, 512, 0, 0, out) != 0) state.SkipWithError("pipeline failed");
  }
  report(state, 4 * kPlane);
}
BENCHMARK_CAPTURE(BM_XTrans, baseline, &corvane_demosaic_xtrans_naive_uint16__baseline)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XTrans, avx2, &corvane_demosaic_xtrans_naive_uint16__avx2)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

template <typename T>
void halving(benchmark::State &state, int (*fn)(halide_buffer_t *, halide_buffer_t *)) {
  Buffer<uint16_t> in = photo().copy();
  Buffer<T> out(kW / 2, kH / 2, 3);
  for (auto _ : state) {
    if (fn(in, out) != 0) state.SkipWithError("pipeline failed");
  }
  report(state, 3 * kPlane + 3 * kPlane / 4 * sizeof(T) / 2);
}
void BM_Halving(benchmark::State &state, int (*fn)(halide_buffer_t *, halide_buffer_t *)) { halving<uint16_t>(state, fn); }
void BM_HalvingToFloat(benchmark::State &state, int (*fn)(halide_buffer_t *, halide_buffer_t *)) {
  halving<float>(state, fn);
}
BENCHMARK_CAPTURE(BM_Halving, u16_baseline, &corvane_bilinear_resizer_u16__baseline)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Halving, u16_sse41, &corvane_bilinear_resizer_u16__sse41)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Halving, u16_avx2, &corvane_bilinear_resizer_u16__avx2)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HalvingToFloat, f32_baseline, &corvane_bilinear_resizer_u16_to_f32__baseline)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HalvingToFloat, f32_avx2, &corvane_bilinear_resizer_u16_to_f32__avx2)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
