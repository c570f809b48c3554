// What the user waits for when exporting a decoded 24 MP raw photo through a real Application:
// from queue_export to the file written (full-resolution render, read-back, EXIF, JPEG quality
// 80, atomic write), beside the full-resolution render alone and the encode of its pixels alone,
// all three in each iteration so that they share the machine's load. Goal: the export at most
// 1.1 x (render + encode). Each figure is the median over the iterations; "wait_ratio" is the
// export's median over the sum of the other two. A synthetic 6000 x 4000 DNG, its data frame
// kept decoded; PM_BENCH_SMALL=1 uses 600 x 400. SDL's dummy video driver, OpenGL through EGL.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DngWriter.h"
#include "corvane/common/lma.h"
#include "corvane/engine.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/ExportEncoding.h"
#include "pelmora/ExportReadBack.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "support/bench_mode.h"
#include "support/headless_app.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

struct World {
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("pm_bench_export_app_" + std::to_string(getpid()));
  corvane::EngineMemoryPools pools;
  pelmora::ApplicationInit init;
  std::unique_ptr<pelmora::Application> app;
  std::shared_ptr<pelmora::photo::Edit> edit;
  pelmora::EngineDataFrameHandle decoded;  // keeps the decoded photo between runs
  corvane::gpu::Texture one_pixel;         // the render alone is waited for through it
  std::string error;

  World() {
    corvane::memory::lma_init();
    std::filesystem::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    dngwrite::DngParams params;
    params.width = pm_bench::small() ? 600 : 6000;
    params.height = pm_bench::small() ? 400 : 4000;
    dngwrite::set_camera_colour(params);
    if (!dngwrite::write_scene_dng(params, root / "photo.dng")) {
      error = "cannot write the DNG";
      return;
    }
    app = pm_bench::start_headless_app(init, pools);
    if (!app->engine->effects_renderer.initialized()) {
      error = "the effects renderer has no shaders";
      return;
    }
    auto photo = std::make_shared<pelmora::photo::Photo>(root / "photo.dng");
    edit = std::make_shared<pelmora::photo::Edit>(photo);
    photo->edits.push_back(edit);
    decoded = app->get_engine_data_frame(photo, {});
    // A first render decodes the photo; the data frame handle keeps it for every run.
    if (render_alone() < 0) return;
  }
  ~World() {
    one_pixel.destroy();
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

  // The full-resolution render as the export asks for it, until its pixels are drawn: its
  // signal only says the render is recorded, so one pixel of it is read back, which waits
  // for the graphics driver to finish the picture. Milliseconds, or -1 with `error` set.
  double render_alone() {
    const Clock::time_point start = Clock::now();
    pelmora::EditRenderHandle render =
        app->render_edit(edit, edit->adjustments, pelmora::photo::Intent::FULL_RESOLUTION, false, {});
    run_until([&] { return render.signal.state() == corvane::jrs::ResourceState::READY; });
    if (render.signal.get().is_error()) {
      error = render.signal.get().error().to_string();
      return -1;
    }
    one_pixel.allocate_2d(1, 1, false, render.texture->format, bgfx::TEXTURE_BLIT_DST | bgfx::TEXTURE_READ_BACK);
    bgfx::blit(1, one_pixel.handle, 0, 0, render.texture->handle, 0, 0, 1, 1);
    uint8_t pixel[8];
    if (corvane::Result<void> read = one_pixel.read_back_now(pixel, sizeof pixel); !read) {
      error = read.error().to_string();
      return -1;
    }
    const double ms = ms_since(start);
    if (last_pixels.width == 0) {
      // The pixels the encode alone compresses: this render's, read back once.
      corvane::Result<pelmora::Image> image = pelmora::read_back_texture(*render.texture);
      if (!image) {
        error = image.error().to_string();
        return -1;
      }
      last_pixels = std::move(image.value());
    }
    return ms;
  }

  pelmora::Image last_pixels;
};

World &world() {
  static World w;
  return w;
}

void BM_ExportWait(benchmark::State &state) {
  World &w = world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  pelmora::ExportSettings settings;
  settings.quality = 80;
  std::vector<double> render_ms, encode_ms, export_ms;
  for (auto _ : state) {
    // The three in turn, the order reversed every other iteration: neither the render alone
    // nor the export always runs right after the other.
    const bool export_first = export_ms.size() % 2 == 1;
    auto run_export = [&]() -> bool {
      const Clock::time_point start = Clock::now();
      pelmora::ExportRef ref = w.app->exporter->queue_export(w.edit, w.root / "whole.jpg", settings);
      w.run_until([&] { return ref.state() == corvane::jrs::ResourceState::READY; });
      export_ms.push_back(ms_since(start));
      state.SetIterationTime(export_ms.back() / 1000.0);
      if (ref.get().is_error()) {
        w.error = ref.get().error().to_string();
        return false;
      }
      w.app->exporter->collect_finished();
      return true;
    };
    if (export_first && !run_export()) return state.SkipWithError(w.error.c_str());
    const double render = w.render_alone();
    if (render < 0) return state.SkipWithError(w.error.c_str());
    render_ms.push_back(render);

    const Clock::time_point start = Clock::now();
    corvane::Result<std::vector<uint8_t>> jpeg =
        pelmora::encode_jpeg_8bit(w.last_pixels, settings.quality, {}, pelmora::parallel_for_of(w.app->engine->job_system));
    encode_ms.push_back(ms_since(start));
    if (!jpeg) return state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(jpeg.value().data());
    jpeg = std::vector<uint8_t>();

    if (!export_first && !run_export()) return state.SkipWithError(w.error.c_str());
  }
  const double render = median(render_ms), encode = median(encode_ms), whole = median(export_ms);
  state.counters["render_ms"] = render;
  state.counters["encode_ms"] = encode;
  state.counters["export_ms"] = whole;
  state.counters["wait_ratio"] = whole / (render + encode);
  state.counters["MP"] = double(w.last_pixels.width) * w.last_pixels.height / 1e6;
}
BENCHMARK(BM_ExportWait)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(pm_bench::small() ? 1 : 7);

}  // namespace
