// The whole program started headless for a benchmark: SDL's dummy video driver, OpenGL through EGL, the processor compute path.
#pragma once

#include <memory>

#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"

namespace pm_bench {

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
