// Decode + demosaic of a 6000 x 4000 synthetic DNG to level 0, beside LibRaw's
// own unpack + dcraw_process (linear interpolation) on the same file. PM_BENCH_SMALL=1: 600 x 400.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <libraw/libraw.h>

#include "DngWriter.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "pipelines/runtime_error.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "support/bench_mode.h"
#include "support/temp_file.h"

namespace {

// As the engine does at start: pipeline errors come back as codes, and the
// compute API is chosen (PM_COMPUTE_API, else the processor) before any step runs.
const bool engine_start_up = (corvane::pipelines::install_runtime_error_handler(),
                              corvane::select_compute_api(corvane::ComputeAPI::None), true);

// Both statics are set up on the first call, in this order, because the lambda writes to the path
// the temporary file object holds. Later calls return the same path, so all three benchmarks
// decode one file. A failed write aborts the program, since nothing could be measured without it.
const std::filesystem::path &bench_file() {
  static const pm_bench::TempFile file("pm_bench_raw", ".dng");
  static const std::filesystem::path path = [] {
    const auto &p = file.path;
    dngwrite::DngParams params;
    params.width = pm_bench::pick(6000u, 600u);
    params.height = pm_bench::pick(4000u, 400u);
    params.cfa = dngwrite::Cfa::RGGB;
    params.black_level = 512;
    params.white_level = 16383;
    dngwrite::set_camera_colour(params);
    if (!dngwrite::write_scene_dng(params, p)) std::abort();
    return p;
  }();
  return path;
}

// The camera table is parsed once, ahead of the timed loop. Each iteration builds a new
// DataSource, so opening, decoding and releasing the image all count towards the time.
void decode_to_level0(benchmark::State &state, const char *decoder) {
  static const rawspeed::CameraMetaData meta(PM_SOURCE_DIR "/tests/corvane/datasource/cameras.xml");
  const auto &path = bench_file();
  // Set before any DataSource exists, replacing a value already in the environment, and removed
  // after the loop so that the choice does not carry over to the next benchmark.
  setenv("PM_FORCE_RAW_DECODER", decoder, 1);
  for (auto _ : state) {
    corvane::ds::DataSource ds(&meta, path);
    auto image = corvane::ds::run_all_steps(ds);
    if (!image) state.SkipWithError(image.error().to_string().c_str());
    benchmark::DoNotOptimize(image);
  }
  unsetenv("PM_FORCE_RAW_DECODER");
}

void BM_Engine_RawSpeedLayer(benchmark::State &state) { decode_to_level0(state, "rawspeed"); }
void BM_Engine_LibRawBackEnd(benchmark::State &state) { decode_to_level0(state, "libraw"); }

// A new LibRaw object per iteration keeps state from carrying over, and its setup and teardown are
// timed too. The parameters are read by dcraw_process, so they must be set before that call:
// quality 0 selects linear interpolation, output is 16 bits, and automatic brightening is off.
void BM_LibRaw_UnpackAndProcessLinear(benchmark::State &state) {
  const auto &path = bench_file();
  for (auto _ : state) {
    auto p = std::make_unique<LibRaw>();
    if (p->open_file(path.c_str()) != 0 || p->unpack() != 0) state.SkipWithError("LibRaw failed");
    p->imgdata.params.user_qual = 0;
    p->imgdata.params.output_bps = 16;
    p->imgdata.params.no_auto_bright = 1;
    if (p->dcraw_process() != 0) state.SkipWithError("dcraw_process failed");
    benchmark::DoNotOptimize(p->imgdata.image);
  }
}

}  // namespace

// Wall-clock time is reported because work done on other threads would not show in the main
// thread's processor time.
BENCHMARK(BM_Engine_RawSpeedLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Engine_LibRawBackEnd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibRaw_UnpackAndProcessLinear)->Unit(benchmark::kMillisecond)->UseRealTime();
