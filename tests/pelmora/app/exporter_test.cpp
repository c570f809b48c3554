// The Application's Exporter: made with the window, fed by the engine's jobs, reporting through
// the Application, and deleted at shutdown without reporting what is still pending.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/engine_memory_pools.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "support/log_capture.h"

namespace pelmora {
namespace {

class ApplicationExporterTest : public testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("pelmora-app-export-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "photos");
    std::ofstream(root / "photos" / "a.nef", std::ios::binary) << std::string(20000, '\0');
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    init.video_driver = "dummy";
    init.memory_pools = &pools;
    init.renderer = bgfx::RendererType::OpenGL;
    app = std::make_unique<Application>(&init);
    app->initialize_sdl_and_bgfx_and_ui(&init);
    edit = std::make_shared<photo::Edit>(std::make_shared<photo::Photo>(root / "photos" / "a.nef"));
  }
  void TearDown() override {
    edit.reset();
    app.reset();
    std::filesystem::remove_all(root);
  }
  void run_passes_until(const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      ASSERT_NE(app->run_pass(), Application::PassEnd::QUIT);
      SDL_Event e{};
      e.type = app->user_event_type.load();
      e.user.code = Application::k_event_wake_up;
      SDL_PushEvent(&e);
    }
    ASSERT_TRUE(done());
  }
  size_t reports_of(const pm_test::LogCapture &log, const std::string &text) const {
    size_t n = 0;
    for (const std::string &line : log.texts(spdlog::level::err)) n += line.find(text) != std::string::npos;
    return n;
  }

  std::filesystem::path root;
  corvane::EngineMemoryPools pools;
  ApplicationInit init;
  std::unique_ptr<Application> app;
  std::shared_ptr<photo::Edit> edit;
};

TEST_F(ApplicationExporterTest, ExportsRunOnTheEnginesJobsAndFailuresReachTheReport) {
  ASSERT_TRUE(app->exporter);
  EXPECT_EQ(app->exporter->pending_count(), 0);
  pm_test::LogCapture log;
  ExportRef ref = app->exporter->queue_export(edit, root / "photos" / "a.jpg", ExportSettings{});
  ref.reset();  // the exporter keeps its own
  int collected = 0;
  run_passes_until([&] { return (collected += app->exporter->collect_finished()) == 1; });
  // Until the develop pipeline renders at full resolution, every export says so, once.
  EXPECT_EQ(reports_of(log, "The full-resolution render is not available."), 1u);
  EXPECT_EQ(app->exporter->pending_count(), 0);
  EXPECT_FALSE(std::filesystem::exists(root / "photos" / "a.jpg"));
}

TEST_F(ApplicationExporterTest, QuittingWithExportsPendingDropsThemUnreported) {
  std::vector<ExportRef> refs;
  for (int i = 0; i < 3; ++i)
    refs.push_back(app->exporter->queue_export(edit, root / "photos" / ("p" + std::to_string(i) + ".jpg"), ExportSettings{}));
  // Finished, every one failed, none collected yet.
  run_passes_until([&] {
    for (const ExportRef &r : refs)
      if (r.state() != corvane::jrs::ResourceState::READY) return false;
    return true;
  });
  refs.clear();
  EXPECT_EQ(app->exporter->pending_count(), 3);
  pm_test::LogCapture log;
  app.reset();
  EXPECT_EQ(reports_of(log, "render is not available"), 0u);
}

}  // namespace
}  // namespace pelmora
