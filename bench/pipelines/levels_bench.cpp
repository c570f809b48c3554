// Demosaic and resize on a 6000 x 4000 photo, each processor variant on 8 threads and on
// one (where memory bandwidth does not hide the instruction set), beside a memcpy of as many
// bytes as the pipeline reads and writes on as many threads. PM_BENCH_SMALL=1: 600 x 400.
#include <cstdlib>
#include <random>

#include <HalideBuffer.h>
#include <HalideRuntime.h>
#include <benchmark/benchmark.h>

#include "pipelines/generated_variants.h"
#include "support/bench_mode.h"
#include "support/parallel_memcpy.h"

namespace {

// Initialisers at namespace scope in one file run in order of definition. The plane size and the
// memcpy registration further down read these two values before main starts, so the sizes must
// stay above them; read too early, they would be zero.
const int kW = pm_bench::pick(6000, 600), kH = pm_bench::pick(4000, 400);
constexpr int kThreads = 8;

template <typename T>
using Buffer = Halide::Runtime::Buffer<T>;

// Built on the first call and then shared. The mask keeps samples in 0 to 16383, and the fixed
// seed gives every variant the same pixels. Benchmarks take a deep copy, so the pipelines, which
// want a non-const halide_buffer_t, never get the shared buffer.
const Buffer<uint16_t> &mosaic() {
  static Buffer<uint16_t> b = [] {
    Buffer<uint16_t> m(kW, kH);
    std::mt19937 rng(1);
    m.for_each_value([&](uint16_t &v) { v = rng() & 0x3FFF; });
    return m;
  }();
  return b;
}

// Same scheme as the mosaic, but with three planes, another seed and the full 16-bit range.
const Buffer<uint16_t> &photo() {
  static Buffer<uint16_t> b = [] {
    Buffer<uint16_t> p(kW, kH, 3);
    std::mt19937 rng(2);
    p.for_each_value([&](uint16_t &v) { v = static_cast<uint16_t>(rng()); });
    return p;
  }();
  return b;
}

// The runtime's thread pool starts with 8 threads unless HL_NUM_THREADS asks otherwise;
// each benchmark then sets how many of them work.
[[maybe_unused]] const bool g_threads_set = setenv("HL_NUM_THREADS", "8", 0) == 0;

// Runs as the Setup hook, before the timed loop, so changing the thread count is not measured.
// Argument 0 must therefore stay the thread count in each pipeline registration.
void use_threads(const benchmark::State &state) { halide_set_num_threads(int(state.range(0))); }

void report(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Bytes read plus written: demosaic 1 + 3 planes, halving 3 + 3/4 planes.
const int64_t kPlane = int64_t{kW} * kH * 2;
// Registration happens as a side effect of initialising this constant, before main runs the
// benchmarks. At 6000 x 4000 a plane is 48,000,000 bytes, which gives 192, 180 and 216 million
// bytes for the three copies.
[[maybe_unused]] const bool g_memcpy_registered = [] {
  pm_bench::register_memcpy("demosaic_bytes", 4 * kPlane, {kThreads, 1});
  pm_bench::register_memcpy("halving_bytes", 3 * kPlane + 3 * kPlane / 4, {kThreads, 1});
  pm_bench::register_memcpy("halving_to_float_bytes", 3 * kPlane + 3 * kPlane / 2, {kThreads, 1});
  return true;
}();

// Argument: threads.
#define PM_PIPELINE(...) \
  BENCHMARK_CAPTURE(__VA_ARGS__)->Setup(use_threads)->Arg(kThreads)->Arg(1)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond)

using BayerFn = int (*)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, halide_buffer_t *, halide_buffer_t *);
void BM_Bayer(benchmark::State &state, BayerFn fn) {
  Buffer<uint16_t> raw = mosaic().copy(), out(kW, kH, 3);
  for (auto _ : state) {
    if (fn(2, 512, 512, 512, 512, raw, out) != 0) state.SkipWithError("pipeline failed");
  }
  report(state, 4 * kPlane);
}
PM_PIPELINE(BM_Bayer, baseline, &corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__baseline);
PM_PIPELINE(BM_Bayer, sse41, &corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__sse41);
PM_PIPELINE(BM_Bayer, avx2, &corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__avx2);
PM_PIPELINE(BM_Bayer, avx2_0_bit_extra, &corvane_demosaic_bilinear_GRBG_uint16_0_bit_extra__avx2);

using XTransFn = int (*)(halide_buffer_t *, float, uint16_t, uint16_t, uint16_t, uint16_t, int32_t, int32_t,
                         halide_buffer_t *);
// Reads one mosaic plane and writes three, like the Bayer runs, so the same memcpy reference
// applies.
void BM_XTrans(benchmark::State &state, XTransFn fn) {
  Buffer<uint16_t> raw = mosaic().copy(), out(kW, kH, 3);
  for (auto _ : state) {
    if (fn(raw, 4.0f, 512, 512, 512, 512, 0, 0, out) != 0) state.SkipWithError("pipeline failed");
  }
  report(state, 4 * kPlane);
}
PM_PIPELINE(BM_XTrans, baseline, &corvane_demosaic_xtrans_naive_uint16__baseline);
PM_PIPELINE(BM_XTrans, avx2, &corvane_demosaic_xtrans_naive_uint16__avx2);

// The pipeline is given no scale factor; the halved extents of the output buffer are what ask for
// half size.
template <typename T>
void halving(benchmark::State &state, int (*fn)(halide_buffer_t *, halide_buffer_t *)) {
  Buffer<uint16_t> in = photo().copy();
  Buffer<T> out(kW / 2, kH / 2, 3);
  for (auto _ : state) {
    if (fn(in, out) != 0) state.SkipWithError("pipeline failed");
  }
  // kPlane counts two-byte samples, so sizeof(T) / 2 rescales the output share: 36,000,000 bytes
  // for uint16_t, 72,000,000 for float. The totals must match the sizes registered for memcpy
  // above.
  report(state, 3 * kPlane + 3 * kPlane / 4 * sizeof(T) / 2);
}
void BM_Halving(benchmark::State &state, int (*fn)(halide_buffer_t *, halide_buffer_t *)) { halving<uint16_t>(state, fn); }
void BM_HalvingToFloat(benchmark::State &state, int (*fn)(halide_buffer_t *, halide_buffer_t *)) {
  halving<float>(state, fn);
}
PM_PIPELINE(BM_Halving, u16_baseline, &corvane_bilinear_resizer_u16__baseline);
PM_PIPELINE(BM_Halving, u16_sse41, &corvane_bilinear_resizer_u16__sse41);
PM_PIPELINE(BM_Halving, u16_avx2, &corvane_bilinear_resizer_u16__avx2);
PM_PIPELINE(BM_HalvingToFloat, f32_baseline, &corvane_bilinear_resizer_u16_to_f32__baseline);
PM_PIPELINE(BM_HalvingToFloat, f32_avx2, &corvane_bilinear_resizer_u16_to_f32__avx2);

}  // namespace
