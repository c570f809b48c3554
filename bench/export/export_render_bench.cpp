// The whole export of a 24 MP raw photo through a real Application: full-resolution render,
// read-back, EXIF, JPEG quality 80 and atomic write, the photo's data frame kept decoded, beside
// encoding the read-back pixels alone (goal: at most 1.5x) and the render alone. A synthetic 6000 x 4000 DNG;
// PM_BENCH_SMALL=1 uses 600 x 400. SDL's dummy video driver, OpenGL through EGL.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DngWriter.h"
#include "corvane/common/lma.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/ExportEncoding.h"
#include "pelmora/ExportReadBack.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace {

bool small() {
  const char *v = std::getenv("PM_BENCH_SMALL");
  return v != nullptr && std::string(v) == "1";
}

struct World {
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("pm_bench_export_app_" + std::to_string(getpid()));
  corvane::EngineMemoryPools pools;
  pelmora::ApplicationInit init;
  std::unique_ptr<pelmora::Application> app;
  std::shared_ptr<pelmora::photo::Edit> edit;
  pelmora::EngineDataFrameHandle decoded;  // keeps the decoded photo between runs
  pelmora::Image pixels;                   // the render read back, for the encode alone
  std::string error;

  World() {
    corvane::memory::lma_init();
    std::filesystem::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    dngwrite::DngParams params;
    params.width = small() ? 600 : 6000;
    params.height = small() ? 400 : 4000;
    dngwrite::set_camera_colour(params);
    if (!dngwrite::write_scene_dng(params, root / "photo.dng")) {
      error = "cannot write the DNG";
      return;
    }
    init.video_driver = "dummy";
    init.memory_pools = &pools;
    init.renderer = bgfx::RendererType::OpenGL;
    app = std::make_unique<pelmora::Application>(&init);
    corvane::select_compute_api(corvane::ComputeAPI::None);
    app->initialize_sdl_and_bgfx_and_ui(&init);
    if (!app->engine->effects_renderer.initialized()) {
      error = "the effects renderer has no shaders";
      return;
    }
    auto photo = std::make_shared<pelmora::photo::Photo>(root / "photo.dng");
    edit = std::make_shared<pelmora::photo::Edit>(photo);
    photo->edits.push_back(edit);
    decoded = app->get_engine_data_frame(photo, {});
    pelmora::EditRenderHandle render =
        app->render_edit(edit, edit->adjustments, pelmora::photo::Intent::FULL_RESOLUTION, false, {});
    run_until([&] { return render.signal.state() == corvane::jrs::ResourceState::READY; });
    if (render.signal.get().is_error()) {
      error = render.signal.get().error().to_string();
      return;
    }
    corvane::Result<pelmora::Image> image = pelmora::read_back_texture(*render.texture);
    if (!image) {
      error = image.error().to_string();
      return;
    }
    pixels = std::move(image.value());
  }
  ~World() {
    if (edit) edit->photo->edits.clear();  // the photo and its edits hold each other
    edit.reset();
    decoded.reset();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  template <typename Pred>
  void run_until(Pred done) {
    while (!done()) {
      if (app->run_pass() == pelmora::Application::PassEnd::QUIT) return;
      SDL_Event e{};
      e.type = app->user_event_type.load();
      e.user.code = pelmora::Application::k_event_wake_up;
      SDL_PushEvent(&e);
    }
  }
};

World &world() {
  static World w;
  return w;
}

void BM_EncodeRenderAlone(benchmark::State &state) {
  World &w = world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  for (auto _ : state) {
    corvane::Result<std::vector<uint8_t>> jpeg = pelmora::encode_jpeg_8bit(w.pixels, 80);
    if (!jpeg) return state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(jpeg.value().data());
  }
  state.counters["MP"] = double(w.pixels.width) * w.pixels.height / 1e6;
}
BENCHMARK(BM_EncodeRenderAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The full-resolution render alone, as the export asks for it: what the export adds is the rest.
void BM_RenderAlone(benchmark::State &state) {
  World &w = world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  for (auto _ : state) {
    pelmora::EditRenderHandle render =
        w.app->render_edit(w.edit, w.edit->adjustments, pelmora::photo::Intent::FULL_RESOLUTION, false, {});
    w.run_until([&] { return render.signal.state() == corvane::jrs::ResourceState::READY; });
    if (render.signal.get().is_error()) return state.SkipWithError("render failed");
    bgfx::frame();  // the recorded render runs
  }
}
BENCHMARK(BM_RenderAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_WholeExportWithRender(benchmark::State &state) {
  World &w = world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  pelmora::ExportSettings settings;
  settings.quality = 80;
  for (auto _ : state) {
    pelmora::ExportRef ref = w.app->exporter->queue_export(w.edit, w.root / "whole.jpg", settings);
    w.run_until([&] { return ref.state() == corvane::jrs::ResourceState::READY; });
    if (ref.get().is_error()) return state.SkipWithError(ref.get().error().to_string().c_str());
    w.app->exporter->collect_finished();
  }
}
BENCHMARK(BM_WholeExportWithRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
