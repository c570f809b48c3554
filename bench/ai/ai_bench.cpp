// The analysis of a 6000 x 4000 photo beside its decode, in one run on 8 threads: face detection
// (the whole photo and the 3 x 3 tiles, on the level the extraction feeds it), person detection
// (the object network at its input size), and the whole feature extraction as the application
// runs it (statistics on level 3, faces on the finest level). PM_BENCH_SMALL=1: a 600 x 400
// photo, one iteration. Without the set-up's models the detector benchmarks report an error
// that the CTest run skips.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <opencv2/core.hpp>

#include "corvane/color/Constants.h"
#include "corvane/common/lma.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine.h"
#include "pelmora/ai/FeatureExtractorSuite.h"
#include "support/bench_mode.h"
#include "support/scene_dng.h"

namespace {

namespace fs = std::filesystem;
constexpr int k_threads = 8;

const fs::path &photo() {
  static const pm_bench::SceneDng photo("pm_ai_bench", pm_bench::pick(6000u, 600u), pm_bench::pick(4000u, 400u));
  return photo.path;
}

const std::string k_darknet = std::string(PM_SOURCE_DIR) + "/res/pelmora/darknet/";
const std::string k_face_model = std::string(PM_SOURCE_DIR) + "/" + pelmora::ai::k_face_model_path;

bool have_models() {
  return fs::exists(k_face_model) && fs::exists(k_darknet + "yolov7-tiny.weights") && fs::exists(k_darknet + "darknet_x64.so");
}

struct Setup {
  Setup() {
    setenv("PM_WORKER_THREADS", std::to_string(k_threads).c_str(), 1);
    cv::setNumThreads(k_threads);
    corvane::memory::lma_activate();
    corvane::memory::lma_init();
    corvane::select_compute_api(corvane::ComputeAPI::None);
    engine = std::make_unique<corvane::Engine>(
        pools, corvane::EngineResources{fs::path(PM_SOURCE_DIR) / "res/corvane/cameras.xml",
                                            fs::path(PM_SOURCE_DIR) / "res/corvane/phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade"});
  }
  corvane::EngineMemoryPools pools;
  std::unique_ptr<corvane::Engine> engine;
};

Setup &setup() {
  static Setup *s = new Setup();
  return *s;
}

template <typename Done>
void pump_until(corvane::Engine &e, Done done) {
  while (!done())
    if (e.job_system.run_gpu_thread_jobs(1.1f).jobs_run == 0) std::this_thread::yield();
}

std::shared_ptr<corvane::EngineDataFrame> open_photo(corvane::Engine &e) {
  auto meta = e.get_camera_metadata();
  return std::shared_ptr<corvane::EngineDataFrame>(
      e.create_data_frame(corvane::ds::DataSource(meta.has_value() ? meta.value() : nullptr, photo())));
}

std::shared_ptr<corvane::jrs::SemaphoreToken> token(corvane::Engine &e) {
  return e.job_system.make_semaphore_token(uint8_t(e.photo_semaphore));
}

// The photo's finest level, its level 3 and its colour information, decoded once.
struct Decoded {
  std::shared_ptr<corvane::EngineDataFrame> frame;
  corvane::LodRef finest, thumbnail;
};

Decoded &decoded() {
  static Decoded *d = [] {
    Setup &s = setup();
    auto *out = new Decoded;
    out->frame = open_photo(*s.engine);
    out->finest = s.engine->get_lod(out->frame, 0, token(*s.engine));
    out->thumbnail = s.engine->get_lod(out->frame, 3, token(*s.engine));
    pump_until(*s.engine, [&] {
      return out->finest.state() == corvane::jrs::ResourceState::READY &&
             out->thumbnail.state() == corvane::jrs::ResourceState::READY &&
             out->frame->color_info.state() == corvane::jrs::ResourceState::READY;
    });
    return out;
  }();
  return *d;
}

pelmora::ai::SuiteRef &suite() {
  static pelmora::ai::SuiteRef *s = [] {
    auto *ref = new pelmora::ai::SuiteRef(
        pelmora::ai::make_feature_extractors(setup().engine->job_system, 0, {k_darknet, k_face_model}));
    setup().engine->job_system.wait_until_idle();
    return ref;
  }();
  return *s;
}

// The decode that every analysis follows: all of the photo's levels.
void BM_Decode(benchmark::State &state) {
  Setup &s = setup();
  photo();
  for (auto _ : state) {
    auto data = open_photo(*s.engine);
    auto chain = s.engine->get_lod_chain(data, 0, token(*s.engine));
    pump_until(*s.engine, [&] {
      for (const corvane::LodRef &l : chain)
        if (l.state() != corvane::jrs::ResourceState::READY) return false;
      return true;
    });
  }
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(pm_bench::pick(5, 1));

// The face input as the extraction makes it: the finest level shrunk by halves while it stays
// at least 1500 px wide (1500 x 1000 here), 8-bit BGR; then the whole photo and the tiles.
void BM_FaceDetection(benchmark::State &state) {
  if (!have_models()) return state.SkipWithError("models missing: run scripts/setup.sh");
  const corvane::EngineDataFrameLOD &lod = **decoded().finest.get().value();
  int w = lod.image.dim[0].extent, h = lod.image.dim[1].extent;
  while (w / 2 >= pelmora::ai::k_face_level_min_width) w /= 2, h /= 2;
  std::vector<unsigned char> pixels(size_t(w) * h * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (unsigned char)((i * 2654435761u) >> 24);
  corvane::HalideBuffer<unsigned char, 3> bgr(w, h, 3);
  bgr.dim[0].stride = 3;
  bgr.dim[1].stride = 3 * w;
  bgr.dim[2].stride = 1;
  bgr.set_host(pixels.data());
  pelmora::ai::LibfacedetctionFaceDetection detector(k_face_model);
  detector.load();
  for (auto _ : state) benchmark::DoNotOptimize(detector.detect(bgr));
  state.counters["width"] = w;
}
BENCHMARK(BM_FaceDetection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(pm_bench::pick(20, 1));

void BM_PersonDetection(benchmark::State &state) {
  if (!have_models()) return state.SkipWithError("models missing: run scripts/setup.sh");
  pelmora::ai::DarknetObjectDetection detector(0, 0, k_darknet);
  if (!detector.load()) return state.SkipWithError("models missing: run scripts/setup.sh");
  int w = 0, h = 0, c = 0;
  detector.input_size(w, h, c);
  corvane::HalideBuffer<float, 3> input(w, h, 3);
  input.allocate_host();
  for (int i = 0; i < w * h * 3; ++i) input.data()[i] = float((i * 2654435761u) >> 24) / 255.0f;
  for (auto _ : state) benchmark::DoNotOptimize(detector.detect(input));
  state.counters["input"] = w;
}
BENCHMARK(BM_PersonDetection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(pm_bench::pick(20, 1));

// The whole extraction of one photo, as its "feature_extraction" job runs it.
void BM_FeatureExtraction(benchmark::State &state) {
  if (!have_models()) return state.SkipWithError("models missing: run scripts/setup.sh");
  Decoded &d = decoded();
  pelmora::ai::SuiteRef &s = suite();
  if (s.state() != corvane::jrs::ResourceState::READY || !s.get()) return state.SkipWithError("no suite");
  const corvane::ds::ColorInfo &info = *d.frame->color_info.get().value();
  const corvane::EngineDataFrameLOD &finest = **d.finest.get().value();
  const corvane::EngineDataFrameLOD &level3 = **d.thumbnail.get().value();
  for (auto _ : state) {
    pelmora::ai::PhotoFeatures f;
    corvane::TimerSuite timers("pm:ai", "bench");
    (*s.get().value())->extract(f, info, timers, level3, 1, &finest);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_FeatureExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(pm_bench::pick(10, 1));

}  // namespace
