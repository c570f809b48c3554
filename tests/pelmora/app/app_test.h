// pelmora::AppTest: a real Application for a test (SDL's dummy driver, OpenGL through EGL) in a
// scratch folder with a home of its own, and a bounded loop of its passes.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "DngWriter.h"
#include "app_scratch_folder.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"

namespace pelmora {

class AppTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string suite = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    scratch = std::make_unique<AppScratchFolder>(suite);
    root = scratch->root;
    init.video_driver = "dummy";
    init.memory_pools = &pools;
    init.renderer = bgfx::RendererType::OpenGL;
    app = std::make_unique<Application>(&init);
    corvane::select_compute_api(corvane::ComputeAPI::None);  // as main() does
    app->initialize_sdl_and_bgfx_and_ui(&init);
  }
  void TearDown() override {
    app.reset();
    scratch.reset();
  }

  // A synthetic DNG of the generated scene under the scratch folder, with a camera matrix and
  // an as-shot white that are not the identity.
  std::filesystem::path write_dng(uint32_t width, uint32_t height, const std::string &name) {
    dngwrite::DngParams params;
    params.width = width;
    params.height = height;
    dngwrite::set_camera_colour(params);
    const auto path = root / name;
    EXPECT_TRUE(dngwrite::write_scene_dng(params, path));
    return path;
  }

  // Runs passes, waking the loop after each (jobs finish on workers), until `done` holds;
  // false when the Application quits or two minutes pass first.
  bool run_passes_until(const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      if (app->run_pass() == Application::PassEnd::QUIT) return false;
      SDL_Event e{};
      e.type = app->user_event_type.load();
      e.user.code = Application::k_event_wake_up;
      SDL_PushEvent(&e);
    }
    return done();
  }

  std::unique_ptr<AppScratchFolder> scratch;
  std::filesystem::path root;
  corvane::EngineMemoryPools pools;
  ApplicationInit init;
  std::unique_ptr<Application> app;
};

}  // namespace pelmora
