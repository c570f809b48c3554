// The whole program started headless for a benchmark (SDL's dummy video driver, OpenGL through EGL, the processor compute path), in a home of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "DngWriter.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"
#include "support/bench_mode.h"

namespace pm_bench {

// The benchmark's own home under `root` (HOME set to it, XDG_DATA_HOME unset) and `root`/photos
// holding `count` synthetic scene DNGs p0.dng, p1.dng, ... of 6000 x 4000 (600 x 400 in small
// mode); false when a DNG cannot be written.
inline bool make_home_and_photos(const std::filesystem::path &root, int count) {
  std::filesystem::create_directories(root / "home");
  std::filesystem::create_directories(root / "photos");
  setenv("HOME", (root / "home").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  dngwrite::DngParams params;
  params.width = pick(6000u, 600u);
  params.height = pick(4000u, 400u);
  dngwrite::set_camera_colour(params);
  for (int i = 0; i < count; ++i)
    if (!dngwrite::write_scene_dng(params, root / "photos" / ("p" + std::to_string(i) + ".dng"))) return false;
  return true;
}

// `init` and `pools` must outlive the program returned.
inline std::unique_ptr<pelmora::Application> start_headless_app(pelmora::ApplicationInit &init,
                                                                 corvane::EngineMemoryPools &pools) {
  init.video_driver = "dummy";
  init.memory_pools = &pools;
  init.renderer = bgfx::RendererType::OpenGL;
  auto app = std::make_unique<pelmora::Application>(&init);
  corvane::select_compute_api(corvane::ComputeAPI::None);
  app->initialize_sdl_and_bgfx_and_ui(&init);
  return app;
}

}  // namespace pm_bench
