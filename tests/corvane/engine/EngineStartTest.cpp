// The Engine's construction: worker and photo limits, the two start-up loads, view ids and
// what a view id keeps from one frame to the next.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "base/log.h"
#include "corvane/pipeline/blade_multiscale_array.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/recording.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "support/log_capture.h"

namespace {

using engine_test::ScopedEnv;
using engine_test::TestEngine;

// With the variable unset, the limit is half the workers but never below 2, so 10 workers give 5
// and 1 worker gives 2. A set variable wins over the worker count and is held to 1 through 32:
// "33" becomes 32, "-3" becomes 1, and "7" stays 7 even with 2 workers. Text that is no number,
// like "many", counts as 1.
TEST(EngineLimits, PhotoLimitFollowsWorkersOrItsVariable) {
  const struct {
    const char *variable;
    int32_t workers;
    int32_t limit;
  } cases[] = {
      {nullptr, 4, 2}, {nullptr, 8, 4}, {nullptr, 10, 5}, {nullptr, 1, 2},
      {"0", 8, 1},     {"-3", 8, 1},    {"1", 8, 1},      {"2", 8, 2},
      {"33", 8, 32},   {"32", 8, 32},   {"7", 2, 7},      {"many", 8, 1},
  };
  for (const auto &c : cases) {
    // A fresh ScopedEnv per case puts the old value back at the end of the pass, so one case
    // cannot leak into the next. A null value unsets the variable.
    ScopedEnv env("PM_MAX_CONCURRENT_PHOTOS", c.variable);
    EXPECT_EQ(corvane::max_concurrent_photos_from_environment(c.workers), c.limit)
        << (c.variable ? c.variable : "unset") << " with " << c.workers << " workers";
  }
}

TEST(EngineLimits, WorkerVariableSetsWorkersAndPhotoSemaphore) {
  ScopedEnv workers("PM_WORKER_THREADS", "10");
  // Unset on purpose: a value inherited from the shell would override the half of 10 workers
  // expected below.
  ScopedEnv photos("PM_MAX_CONCURRENT_PHOTOS", nullptr);
  // The capture has to exist before the engine, because the limit is logged while the engine is
  // being constructed.
  pm_test::LogCapture log(corvane::log::cv());
  TestEngine t;
  EXPECT_EQ(t.engine.job_system.worker_count(), 10);
  EXPECT_EQ(t.engine.max_concurrent_photos, 5);
  EXPECT_EQ(t.engine.job_system.semaphore_limit(uint8_t(t.engine.photo_semaphore)), 5);
  EXPECT_EQ(t.engine.job_system.semaphore_name(uint8_t(t.engine.photo_semaphore)), "semaphore photos");
  EXPECT_EQ(log.count("Determined maximum number of concurrent full-res photos to be: 5"), 1);
}

TEST(EngineLimits, NoWorkerVariableStillLeavesAWorkerForTheLoads) {
  for (const char *value : {"0", "-4"}) {
    // Zero and negative counts must still end with one worker. The start-up loads are jobs, so
    // without a thread to run them the metadata getter below would have nothing to wait for but a
    // load that never ends.
    ScopedEnv workers("PM_WORKER_THREADS", value);
    TestEngine t;
    EXPECT_GE(t.engine.job_system.worker_count(), 1) << value;
    EXPECT_TRUE(t.engine.get_camera_metadata().has_value()) << value;
  }
}

TEST(EngineStartUp, LoadsTheCameraDatabaseAndTheFilterBank) {
  TestEngine t;
  auto meta = t.engine.get_camera_metadata();
  ASSERT_TRUE(meta.has_value()) << meta.error();
  ASSERT_NE(meta.value(), nullptr);
  EXPECT_GT(meta.value()->size(), 0u);
  auto banks = t.engine.get_denoising_filter_banks();
  ASSERT_TRUE(banks.has_value()) << banks.error();
  ASSERT_EQ(banks.value()->size(), 1u);
  EXPECT_EQ(banks.value()->front()->banks.size(), 1u);

  // Once loaded, a getter returns at once and says nothing about waiting.
  pm_test::LogCapture log(*spdlog::default_logger());
  // By now both getters have answered once, so the loads are finished. The capture starts after
  // those first calls because they may well have waited and logged it.
  EXPECT_TRUE(t.engine.get_camera_metadata().has_value());
  EXPECT_TRUE(t.engine.get_denoising_filter_banks().has_value());
  EXPECT_EQ(log.count("Spinned"), 0);
}

TEST(EngineStartUp, LoadsTheInstalledCameraDatabase) {
  const auto installed = engine_test::installed_cameras_xml();
  if (!std::filesystem::exists(installed)) GTEST_SKIP() << "no " << installed << " (scripts/setup.sh fetches it)";
  TestEngine t({installed, engine_test::write_test_bank()});
  auto meta = t.engine.get_camera_metadata();
  ASSERT_TRUE(meta.has_value()) << meta.error();
  EXPECT_GT(meta.value()->size(), 100u);  // a real database, not the test's few cameras
}

TEST(EngineStartUp, MissingResourcesFailTheirGettersInsteadOfStopping) {
  const auto dir = engine_test::temp_dir();
  std::vector<uint8_t> not_a_bank(64, 7);
  // This file exists and can be read but holds no bank, which takes a different path from the
  // missing file in the case above it.
  ASSERT_TRUE(dngwrite::write_file(dir / "bad.blade", not_a_bank));
  const struct {
    const char *name;
    corvane::EngineResources resources;
    bool cameras;
    bool banks;
  } cases[] = {
      {"no camera database", {dir / "missing.xml", engine_test::write_test_bank()}, false, true},
      {"no filter bank", {engine_test::cameras_xml(), dir / "missing.blade"}, true, false},
      {"bad filter bank", {engine_test::cameras_xml(), dir / "bad.blade"}, true, false},
  };
  for (const auto &c : cases) {
    pm_test::LogCapture denoise_log(corvane::log::denoise());
    // Output printed during the loads is swallowed. GoogleTest allows one stdout capture at a
    // time, so it is closed again in the same pass, after both getters have waited for their
    // loads.
    testing::internal::CaptureStdout();
    TestEngine t(c.resources);
    auto meta = t.engine.get_camera_metadata();
    auto banks = t.engine.get_denoising_filter_banks();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(meta.has_value(), c.cameras) << c.name;
    EXPECT_EQ(banks.has_value(), c.banks) << c.name;
    if (!c.banks) {
      EXPECT_STREQ(banks.error().category, "engine");
      EXPECT_EQ(denoise_log.count("Denoising is off"), 1) << c.name;
    }
    // The getters keep answering with the stored error.
    EXPECT_EQ(t.engine.get_denoising_filter_banks().has_value(), c.banks) << c.name;
  }
}

TEST(EngineViews, IdsCountUpWithinADisplayFrame) {
  TestEngine t;
  // Numbering is put back to 0 first, so the test does not depend on ids handed out earlier.
  t.engine.reset_view_ids();
  EXPECT_EQ(t.engine.next_view_id("ui"), 0);
  EXPECT_EQ(t.engine.next_view_id("develop"), 1);
  EXPECT_EQ(t.engine.next_view_id("thumbnails"), 2);
  t.engine.reset_view_ids();
  EXPECT_EQ(t.engine.next_view_id("ui"), 0);
}

// The develop render's target stayed on the id the next frame's interface drew with, and the
// window showed a stale picture clipped to that target's size.
TEST(EngineViews, AnIdHandedOutAgainKeepsNothingOfItsLastUse) {
  // The Noop renderer needs no GPU and records what is submitted; the checks at the end read that
  // recording.
  gfx::Init init;
  init.type = gfx::RendererType::Noop;
  ASSERT_TRUE(gfx::init(init));
  {
    // The inner scope destroys the engine before gfx::shutdown() runs.
    TestEngine t;
    gfx::TextureHandle both[] = {gfx::createTexture2D(8, 8, false, 1, gfx::TextureFormat::RGBA8, gfx::TEXTURE_RT),
                                 gfx::createTexture2D(8, 8, false, 1, gfx::TextureFormat::RGBA8, gfx::TEXTURE_BLIT_DST)};
    const gfx::FrameBufferHandle target = gfx::createFrameBuffer(1, both, false);
    t.engine.reset_view_ids();
    const gfx::ViewId develop = t.engine.next_view_id("develop");
    // The first frame gives the view a frame buffer and a scissor. The second frame sets neither
    // on the same id, so a frame buffer on its blit could only be left over from here.
    gfx::setViewFrameBuffer(develop, target);
    gfx::setViewScissor(develop, 0, 0, 4, 4);
    gfx::blit(develop, both[1], 0, 0, both[0]);
    gfx::frame();
    t.engine.reset_view_ids();
    const gfx::ViewId ui = t.engine.next_view_id("ui");
    // With two different ids the rest would pass without testing reuse, so this has to stop the
    // test.
    ASSERT_EQ(ui, develop);
    gfx::blit(ui, both[1], 0, 0, both[0]);
    gfx::frame();
    const auto &items = gfx::noop::recording().items;
    // One blit from each of the two frames; the size is asserted before the items are indexed.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].frame_buffer, target.idx);
    EXPECT_EQ(items[1].view_name, "ui");
    EXPECT_EQ(items[1].frame_buffer, gfx::kInvalidHandle) << "the interface draws into the window";
    gfx::destroy(target);
    for (gfx::TextureHandle h : both) gfx::destroy(h);
  }
  gfx::shutdown();
}

}  // namespace
