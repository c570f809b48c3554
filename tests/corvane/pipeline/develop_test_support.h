// The develop pipeline's tests: an engine with the FastPipeline on a graphics back end, this
// thread as its GPU thread, and waiting that runs the GPU jobs meanwhile.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "corvane/engine/EngineTestSupport.h"
#include "corvane/pipeline/fast_pipeline.h"
#include "platform/gfx/gfx.h"

namespace develop_test {

// Initialises the graphics layer first and shuts it down last.
struct Graphics {
  explicit Graphics(bgfx::RendererType::Enum type) {
    bgfx::Init init;
    init.type = type;
    ok = bgfx::init(init);
  }
  ~Graphics() {
    if (ok) bgfx::shutdown();
  }
  bool ok = false;
};

struct Develop {
  explicit Develop(bgfx::RendererType::Enum type = bgfx::RendererType::Noop) : graphics(type) {
    t.engine.set_pipeline(&pipeline);
    t.engine.init_gpu();
  }
  ~Develop() { t.engine.shutdown(); }

  corvane::jrs::JobSystem &js() { return t.engine.job_system; }

  std::shared_ptr<corvane::EngineFrame> frame(const std::shared_ptr<corvane::EngineDataFrame> &data, int level,
                                              std::string name = "develop") {
    return std::shared_ptr<corvane::EngineFrame>(t.engine.create_frame(std::shared_ptr(data), level, std::move(name)));
  }

  // Runs GPU jobs on this thread until `done` holds; false after a generous limit.
  bool pump_until(const std::function<bool()> &done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      if (js().run_gpu_thread_jobs(1.1f).jobs_run == 0) std::this_thread::yield();
    }
    return true;
  }

  Graphics graphics;
  corvane::pipeline::FastPipeline pipeline;
  engine_test::TestEngine t;
};

}  // namespace develop_test
