// The Nazari demosaic, histograms, colour transforms, bilateral grid and
// highlight fields on a 6000 x 4000 photo through their entry points on 8 threads,
// each beside a memcpy of as many bytes as it reads and writes on 8 threads and on
// one; and the Nazari demosaic's PSNR on real photographs, beside the bilinear
// demosaic's. PM_BENCH_SMALL=1: 600 x 400, one photograph.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <cstring>
#include <random>
#include <vector>

#include <HalideBuffer.h>
#include <HalideRuntime.h>
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include "pipelines/entry_points.h"
#include "support/bench_mode.h"
#include "support/parallel_memcpy.h"

namespace {

// Times the demosaic, histogram, colour, bilateral grid and highlight field entry points on
// synthetic images, and measures how close two demosaics come to real photographs. The throughput
// benchmarks prepare their buffers first and pass a lambda to run(), which calls it once per
// iteration and reports a rate from a hand-kept count of bytes read and written. The same counts
// size the memcpy benchmarks, so the rates can be compared directly. Registration happens in
// static initializers, which run from top to bottom in a file, so the sizes must stay above the
// code that uses them.
const int kW = pm_bench::pick(6000, 600), kH = pm_bench::pick(4000, 400);
const int64_t kPixels = int64_t{kW} * kH;
constexpr int kGZ = 51;
// One grid cell covers 8 x 8 pixels: 750 x 500 cells at full size, 75 x 50 in small mode.
const int kGX = kW / 8, kGY = kH / 8;
const int64_t kCells = int64_t{kGX} * kGY;
constexpr int kThreads = 8;

template <typename T>
using Buffer = Halide::Runtime::Buffer<T>;

// hi is included: 16383 gives the whole 14-bit range from 0. The generator's sequence is fixed by
// the standard, so a seed gives the same image in each run.
Buffer<uint16_t> random_u16(std::vector<int> shape, uint32_t seed, int hi) {
  Buffer<uint16_t> b(shape);
  std::mt19937 rng(seed);
  b.for_each_value([&](uint16_t &v) { v = static_cast<uint16_t>(rng() % (hi + 1)); });
  return b;
}

// A smooth bright scene with clipped highlights, like the develop pipeline's input.
const Buffer<uint16_t> &photo() {
  static Buffer<uint16_t> b = [] {
    Buffer<uint16_t> p(kW, kH, 3);
    std::mt19937 rng(2);
    for (int c = 0; c < 3; c++)
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          // The waves repeat about every 628 pixels across and 483 down. Adding c shifts the
          // phase, so the channels differ in more than noise.
          const float v = 30000.0f + 25000.0f * std::sin(x * 0.01f + c) * std::cos(y * 0.013f) + float(rng() % 2000);
          p(x, y, c) = static_cast<uint16_t>(std::clamp(v, 0.0f, 65535.0f));
        }
    return p;
  }();
  return b;
}

void setup(const benchmark::State &) { halide_set_num_threads(kThreads); }

// The count is for one iteration: 192,000,000 bytes in 20 ms show as 9.6e9 bytes per second.
void report(benchmark::State &state, int64_t bytes) { state.SetBytesProcessed(state.iterations() * bytes); }

template <typename F>
void run(benchmark::State &state, int64_t bytes, F call) {
  for (auto _ : state) {
    if (call() != 0) state.SkipWithError("pipeline failed");
  }
  report(state, bytes);
}

// Bytes read plus written by each pipeline.
const int64_t kNazariBytes = kPixels * 2 * 4;
// Counts the three input channels only; the histogram written, 4 x 1024 x 4 = 16 KiB, is tiny
// beside their 144,000,000 bytes.
const int64_t kHistogramBytes = kPixels * 2 * 3;
const int64_t kFloatTransformBytes = kPixels * 4 * 6;
const int64_t kByteTransformBytes = kPixels * (6 + 3);
// Two floats per cell: 375,000 x 51 x 2 x 4 = 153,000,000 bytes for one grid.
const int64_t kGridBytes = kCells * kGZ * 2 * 4;
const int64_t kConstructorBytes = kPixels * 6 + kGridBytes;
// Half a grid is counted as read, one of its two channels, and kGZ + 1 = 52 float layers as
// written: 76,500,000 + 78,000,000 bytes.
const int64_t kCumsumBytes = kGridBytes / 2 + kCells * (kGZ + 1) * 4;
const int64_t kConnectivityBytes = kPixels * (6 + 2);
const int64_t kRatioBytes = kPixels * (6 + 16);
// A field pixel is four floats, 16 bytes. The half-size output has a quarter of the pixels, hence
// 16 / 4 = 4 bytes per input pixel.
const int64_t kFieldMipBytes = kPixels * (16 + 4);
const int64_t kConnMipBytes = kPixels * 2 + kPixels / 2;
const int64_t kSweepBytes = kPixels * (16 + 16 + 2 + 16);
const int64_t kUpsampleBytes = kPixels * (4 + 16);

[[maybe_unused]] const bool g_memcpy_registered = [] {
  pm_bench::register_memcpy("nazari_bytes", kNazariBytes, {kThreads, 1});
  pm_bench::register_memcpy("histogram_bytes", kHistogramBytes, {kThreads, 1});
  pm_bench::register_memcpy("float_transform_bytes", kFloatTransformBytes, {kThreads, 1});
  pm_bench::register_memcpy("byte_transform_bytes", kByteTransformBytes, {kThreads, 1});
  pm_bench::register_memcpy("grid_constructor_bytes", kConstructorBytes, {kThreads, 1});
  pm_bench::register_memcpy("grid_blur_bytes", 2 * kGridBytes, {kThreads, 1});
  pm_bench::register_memcpy("grid_cumsum_bytes", kCumsumBytes, {kThreads, 1});
  pm_bench::register_memcpy("connectivity_bytes", kConnectivityBytes, {kThreads, 1});
  pm_bench::register_memcpy("ratio_bytes", kRatioBytes, {kThreads, 1});
  pm_bench::register_memcpy("field_mipmap_bytes", kFieldMipBytes, {kThreads, 1});
  pm_bench::register_memcpy("connectivity_mipmap_bytes", kConnMipBytes, {kThreads, 1});
  pm_bench::register_memcpy("sweep_bytes", kSweepBytes, {kThreads, 1});
  pm_bench::register_memcpy("upsample_bytes", kUpsampleBytes, {kThreads, 1});
  return true;
}();

// Halide's work runs on pool threads, so wall time is used; the processor time of the calling
// thread would miss it.
#define PM_BENCH(fn) BENCHMARK(fn)->Setup(setup)->UseRealTime()->Unit(benchmark::kMillisecond)

void BM_Nazari(benchmark::State &state) {
  Buffer<uint16_t> raw = random_u16({kW, kH}, 1, 16383), out(kW, kH, 3);
  run(state, kNazariBytes, [&] { return corvane_demosaic_bayer_nazari_uint16(raw, 4.0f, 512, 512, 512, 512, 1, 0, out); });
}
PM_BENCH(BM_Nazari);

void BM_Histogram(benchmark::State &state) {
  Buffer<uint16_t> in = photo().copy();
  Buffer<uint32_t> hist(4, 1024);
  run(state, kHistogramBytes, [&] { return corvane_histogram_u16(in, 0.2126f, 0.7152f, 0.0722f, hist); });
}
PM_BENCH(BM_Histogram);

void BM_NormalizeHistogram(benchmark::State &state) {
  Buffer<uint32_t> hist(4, 1024);
  std::mt19937 rng(3);
  hist.for_each_value([&](uint32_t &v) { v = rng() % 100000; });
  Buffer<uint16_t> out(4, 1024);
  run(state, 4 * 1024 * (4 + 2), [&] { return corvane_normalize_histogram_u32_u16(hist, out); });
}
// Only 24,576 bytes per call, so this one is registered by itself in microseconds instead of
// through PM_BENCH.
BENCHMARK(BM_NormalizeHistogram)->Setup(setup)->UseRealTime()->Unit(benchmark::kMicrosecond);

const float kMatrix[9] = {1.6f, -0.2f, 0.0f, -0.5f, 1.4f, -0.3f, -0.1f, -0.2f, 1.3f};

void BM_FloatTransform(benchmark::State &state) {
  Buffer<float> in(kW, kH, 3), out(kW, kH, 3), matrix(9);
  in.for_each_element([&](int x, int y, int c) { in(x, y, c) = float(photo()(x, y, c)) * (1.0f / 65535.0f); });
  for (int i = 0; i < 9; i++) matrix(i) = kMatrix[i];
  run(state, kFloatTransformBytes, [&] { return corvane_linear_color_transform_sqrt_f32(in, matrix, out); });
}
PM_BENCH(BM_FloatTransform);

void BM_ByteTransform(benchmark::State &state) {
  Buffer<uint16_t> in = photo().copy();
  Buffer<float> matrix(9);
  for (int i = 0; i < 9; i++) matrix(i) = kMatrix[i];
  Buffer<uint8_t> out = Buffer<uint8_t>::make_interleaved(kW, kH, 3);
  run(state, kByteTransformBytes,
      [&] { return corvane_linear_color_transform_sqrt_interleaved_u16_to_u8(in, matrix, out); });
}
PM_BENCH(BM_ByteTransform);

// Fills a grid with the arguments BM_GridConstructor uses, so the blurs and the cumsum work on a
// grid of the scene. Call it outside the timed loop, as it costs a whole construction.
Buffer<float> grid_of_photo() {
  Buffer<uint16_t> in = photo().copy();
  Buffer<float> grid(kGX, kGY, kGZ, 2);
  corvane_bilateral_grid_loglum_constructor_8(in, 1.0f / 51.0f, 0.25f, 0.65f, 0.1f, grid);
  return grid;
}

void BM_GridConstructor(benchmark::State &state) {
  Buffer<uint16_t> in = photo().copy();
  Buffer<float> grid(kGX, kGY, kGZ, 2);
  run(state, kConstructorBytes,
      [&] { return corvane_bilateral_grid_loglum_constructor_8(in, 1.0f / 51.0f, 0.25f, 0.65f, 0.1f, grid); });
}
PM_BENCH(BM_GridConstructor);

void BM_GridBlurSpatiallyAndRange(benchmark::State &state) {
  Buffer<float> grid = grid_of_photo(), out(kGX, kGY, kGZ, 2);
  run(state, 2 * kGridBytes, [&] { return corvane_bilateral_grid_blurrer_spatially_and_range(grid, out); });
}
PM_BENCH(BM_GridBlurSpatiallyAndRange);

void BM_GridBlurSpatially(benchmark::State &state) {
  Buffer<float> grid = grid_of_photo(), out(kGX, kGY, kGZ, 2);
  run(state, 2 * kGridBytes, [&] { return corvane_bilateral_grid_blurrer_spatially(grid, out); });
}
PM_BENCH(BM_GridBlurSpatially);

void BM_GridCumsum(benchmark::State &state) {
  Buffer<float> grid = grid_of_photo(), out(kGX, kGY, kGZ + 1);
  run(state, kCumsumBytes, [&] { return corvane_bilateral_grid_cumsum(grid, out); });
}
PM_BENCH(BM_GridCumsum);

void BM_ConnectivityMap(benchmark::State &state) {
  Buffer<uint16_t> in = photo().copy();
  Buffer<uint8_t> out(kW, kH, 2);
  run(state, kConnectivityBytes, [&] { return corvane_connectivity_map(in, 1.02f / 65535.0f, out); });
}
PM_BENCH(BM_ConnectivityMap);

void BM_RatioExtractor(benchmark::State &state) {
  Buffer<uint16_t> in = photo().copy();
  Buffer<float> out(kW, kH, 4);
  run(state, kRatioBytes,
      [&] { return corvane_highlight_ratio_extractor(in, 1.04f / 65536.0f, 0.25f, 0.65f, 0.1f, out); });
}
PM_BENCH(BM_RatioExtractor);

Buffer<float> field(int w, int h) {
  Buffer<float> f(w, h, 4);
  std::mt19937 rng(5);
  // Channels 0 to 2 hold 0 to 0.999, channel 3 whole numbers from 0 to 99. The seed is fixed, so
  // two fields of one size are equal.
  f.for_each_element([&](int x, int y, int c) { f(x, y, c) = c == 3 ? float(rng() % 100) : float(rng() % 1000) * 1e-3f; });
  return f;
}

void BM_FieldMipmapper(benchmark::State &state) {
  Buffer<float> in = field(kW, kH), out(kW / 2, kH / 2, 4);
  run(state, kFieldMipBytes, [&] { return corvane_field_mipmapper(in, out); });
}
PM_BENCH(BM_FieldMipmapper);

void BM_ConnectivityMipmapper(benchmark::State &state) {
  Buffer<uint16_t> img = photo().copy();
  Buffer<uint8_t> in(kW, kH, 2), out(kW / 2, kH / 2, 2);
  // Run once, untimed, so the mipmapper reduces a map of the scene and not uninitialized memory.
  corvane_connectivity_map(img, 1.02f / 65535.0f, in);
  run(state, kConnMipBytes, [&] { return corvane_connectivity_mipmapper(in, out); });
}
PM_BENCH(BM_ConnectivityMipmapper);

void BM_GaussSeidel(benchmark::State &state) {
  Buffer<float> in = field(kW, kH), knowns = field(kW, kH), out(kW, kH, 4);
  Buffer<uint8_t> conn(kW, kH, 2);
  conn.fill(200);
  run(state, kSweepBytes, [&] { return corvane_field_gauss_seidel(true, in, knowns, 3000000.0f, conn, 150, out); });
}
PM_BENCH(BM_GaussSeidel);

void BM_FieldUpsampler(benchmark::State &state) {
  Buffer<float> in = field(kW / 2, kH / 2), out(kW, kH, 4);
  run(state, kUpsampleBytes, [&] { return corvane_field_upsampler(in, out); });
}
PM_BENCH(BM_FieldUpsampler);

// PSNR of a demosaiced RGGB mosaic of a real photograph against the
// photograph, over the interior (the borders are each method's own guess).
double psnr(const Buffer<uint16_t> &a, const Buffer<uint16_t> &b) {
  // A border of 8 on each side is left out, so images must be larger than 16 x 16 or n stays 0.
  const int m = 8;
  double se = 0;
  int64_t n = 0;
  for (int c = 0; c < 3; c++)
    for (int y = m; y < a.dim(1).extent() - m; y++)
      for (int x = m; x < a.dim(0).extent() - m; x++) {
        const double d = double(a(x, y, c)) - double(b(x, y, c));
        se += d * d;
        n++;
      }
  // An RMS error of 655.35, a hundredth of full scale, gives 40 dB; equal images give infinity.
  return 10.0 * std::log10(65535.0 * 65535.0 / (se / double(n)));
}

void BM_NazariPsnr(benchmark::State &state, const std::string &path) {
  int w = 0, h = 0, channels = 0;
  unsigned char *pixels = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (pixels == nullptr) {
    state.SkipWithError("cannot read the photograph");
    return;
  }
  // raw keeps one channel per pixel: (x & 1) + (y & 1) picks 0 at (0, 0), 1 at (1, 0) and (0, 1),
  // and 2 at (1, 1).
  Buffer<uint16_t> truth(w, h, 3), raw(w, h);
  // Multiplying by 257 stretches 8 bits to the full 16: 0 stays 0 and 255 becomes 65535.
  truth.for_each_element([&](int x, int y, int c) { truth(x, y, c) = uint16_t(pixels[(size_t(y) * w + x) * 3 + c] * 257); });
  stbi_image_free(pixels);
  // RGGB: red at (0, 0), so the green of the red row is at (1, 0).
  raw.for_each_element([&](int x, int y) { raw(x, y) = truth(x, y, (x & 1) + (y & 1)); });
  Buffer<uint16_t> nazari(w, h, 3), bilinear(w, h, 3);
  for (auto _ : state) {
    // Both demosaics share one iteration, so the reported time is their sum; the counters below
    // carry the result.
    if (corvane_demosaic_bayer_nazari_uint16(raw, 1.0f, 0, 0, 0, 0, 1, 0, nazari) != 0 ||
        corvane_demosaic_bilinear_RGGB_uint16_0_bit_extra(0, 0, 0, 0, 0, raw, bilinear) != 0)
      state.SkipWithError("pipeline failed");
  }
  const double n = psnr(nazari, truth), b = psnr(bilinear, truth);
  state.counters["psnr_nazari_dB"] = n;
  state.counters["psnr_bilinear_dB"] = b;
  state.counters["gain_dB"] = n - b;
}

// The photographs of Debian packages that scripts/setup.sh installs: one
// benchmark each, since the gain depends on how much fine detail a photo has.
const bool kPsnrRegistered = [] {
  std::vector<std::string> photos;
  // With ec a missing directory yields an empty range. An exception here would end the program,
  // since this runs before main.
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator("/usr/share/backgrounds", ec))
    if (e.path().extension() == ".jpg") photos.push_back(e.path().string());
  // Directory order is unspecified; sorting keeps the benchmark order the same from run to run.
  std::sort(photos.begin(), photos.end());
  // Inserted after the sort so that it stays first, which makes it the one that resize(1) keeps in
  // small mode.
  photos.insert(photos.begin(), "/usr/share/doc/rawtran/IMG_5952_orig.png");
  if (pm_bench::small() && photos.size() > 1) photos.resize(1);
  for (const std::string &p : photos) {
    if (!std::filesystem::exists(p)) continue;
    // p is captured by value because photos is gone by the time the benchmark runs. The name uses
    // the stem, so IMG_5952_orig.png becomes BM_NazariPsnr/IMG_5952_orig.
    benchmark::RegisterBenchmark(("BM_NazariPsnr/" + std::filesystem::path(p).stem().string()).c_str(),
                                 [p](benchmark::State &state) { BM_NazariPsnr(state, p); })
        ->Setup(setup)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
