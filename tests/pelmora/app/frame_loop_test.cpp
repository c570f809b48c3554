// The frame loop of a real Application on SDL's dummy video driver, rendering off screen.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_scratch_folder.h"

#include "corvane/engine.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/plugin.h"
#include "support/log_capture.h"

namespace pelmora {
namespace {

using corvane::jrs::Job;

// Writes what reaches it into a shared log; optionally consumes input.
struct Recorder : Plugin {
  Recorder(Application *app, const char *name, std::vector<std::string> *log, uint8_t layer, bool consume,
           uint64_t mask)
      : Plugin(app, name), log(log), consume(consume) {
    input_layer = layer;
    event_mask = mask;
  }
  bool input_event(const SDL_Event &event) override {
    log->push_back(name);
    if (throws) throw std::runtime_error("receiver failed");
    if (event.type == SDL_EVENT_MOUSE_WHEEL) wheel_y = event.wheel.y;
    return consume;
  }
  void e_jobs_job_finished(const std::shared_ptr<Job> &job) override {
    finished.push_back(job);
    off_main_thread += std::this_thread::get_id() != main_thread;
  }
  void e_jobs_gpu_batch_done() override { ++gpu_batches; }
  void update(float dt) override {
    steps.push_back(dt);
    update_times.push_back(SDL_GetPerformanceCounter());
  }
  void e_app_quit_requested() override { log->push_back("quit requested"); }

  bool saw_finished(const std::string &job_name) const {
    for (const auto &job : finished)
      if (job->name == job_name) return true;
    return false;
  }

  std::vector<std::string> *log;
  bool consume;
  bool throws = false;
  float wheel_y = 0.0f;
  int gpu_batches = 0;
  int off_main_thread = 0;
  std::vector<std::shared_ptr<Job>> finished;
  std::vector<float> steps;
  std::vector<uint64_t> update_times;
  std::thread::id main_thread = std::this_thread::get_id();
};

constexpr uint64_t k_all_input = EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE | EVENT_INPUT_OTHER;

class FrameLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch = std::make_unique<AppScratchFolder>("loop");
    init.video_driver = "dummy";
    init.memory_pools = &pools;
    init.renderer = bgfx::RendererType::OpenGL;
    app = std::make_unique<Application>(&init);
    app->initialize_sdl_and_bgfx_and_ui(&init);
  }
  void TearDown() override {
    app.reset();
    scratch.reset();
  }

  // The Application owns its plugins; subscribe() hands them to the bus once, as the start-up does.
  Recorder *add(const char *name, uint8_t layer, bool consume, uint64_t mask) {
    app->plugins.push_back(std::make_unique<Recorder>(app.get(), name, &log, layer, consume, mask));
    return static_cast<Recorder *>(app->plugins.back().get());
  }
  void subscribe() { app->event_bus->set_plugins(app->plugin_pointers()); }
  void run_passes_until(const std::function<bool()> &done) {
    for (int i = 0; i < 100000 && !done(); ++i) ASSERT_NE(app->run_pass(), Application::PassEnd::QUIT);
    ASSERT_TRUE(done());
  }
  // Lets the next event wait return at once, as a job result would.
  void wake() {
    SDL_Event e{};
    e.type = app->user_event_type.load();
    e.user.code = Application::k_event_wake_up;
    ASSERT_TRUE(SDL_PushEvent(&e));
  }
  // Start-up leaves GPU jobs (the window's and the toolbar's icon) and window events: let
  // them pass first.
  void settle() {
    Recorder *jobs = add("start-up", 0, false, EVENT_GROUP_JOBS);
    subscribe();
    run_passes_until([&] { return jobs->saw_finished("set icon") && jobs->saw_finished("set icon in toolbar"); });
    wake();
    app->run_pass();
  }
  uint16_t view_limit() const { return uint16_t(std::min<uint32_t>(bgfx::getCaps()->limits.maxViews, 64)); }
  std::shared_ptr<Job> gpu_job(const std::string &name, float cost, std::vector<std::string> *ran) {
    auto job = app->engine->job_system.create_job(name);
    job->kind = Job::GPU;
    job->cost = cost;
    job->set_fixed_priority(100);
    job->set_task([ran, name] {
      ran->push_back(name);
      return Job::Status::SUCCESS;
    });
    return job;
  }

  std::unique_ptr<AppScratchFolder> scratch;
  corvane::EngineMemoryPools pools;
  ApplicationInit init;
  std::unique_ptr<Application> app;
  std::vector<std::string> log;
};

TEST_F(FrameLoopTest, GpuJobsRunWithinTheBudgetOfEachFrame) {
  Recorder *jobs = add("jobs", 0, false, EVENT_GROUP_JOBS);
  subscribe();
  // The start-up's own GPU jobs (the window's and the toolbar's icon, and any other still
  // waiting) must not share the budget under test.
  run_passes_until([&] {
    return jobs->saw_finished("set icon") && jobs->saw_finished("set icon in toolbar") &&
           app->engine->job_system.list_sizes().gpu == 0;
  });
  app->render_frame();
  jobs->gpu_batches = 0;
  jobs->finished.clear();

  std::vector<std::string> ran;
  std::vector<std::shared_ptr<Job>> owned;
  for (const char *name : {"a", "b", "c", "d", "e"}) owned.push_back(gpu_job(name, 0.5f, &ran));
  for (auto &job : owned) job->launch();
  // A start-up job still running on a worker may yet launch a GPU job of its own: its batch
  // is not one of these.
  auto own_batches = [&] {
    int others = 0;
    for (const std::shared_ptr<Job> &j : jobs->finished)
      others += j->kind == Job::GPU && std::find(owned.begin(), owned.end(), j) == owned.end();
    return jobs->gpu_batches - others;
  };

  app->run_pass();
  // 0.5 + 0.5 fit into 1.1; the third would not, so it waits for the flush frame.
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(own_batches(), 2);

  size_t before = ran.size();
  for (int pass = 0; pass < 10 && ran.size() < owned.size(); ++pass) {
    app->run_pass();
    EXPECT_LE(ran.size() - before, 2u) << "more than 1.1 of cost in one budget";
    before = ran.size();
  }
  EXPECT_EQ(ran.size(), owned.size());
  EXPECT_EQ(own_batches(), int(owned.size()));
}

TEST_F(FrameLoopTest, JobsFinishedOnWorkersReachTheBusOnTheMainThreadOnce) {
  Recorder *jobs = add("jobs", 0, false, EVENT_GROUP_JOBS);
  subscribe();
  std::vector<std::shared_ptr<Job>> owned;
  for (int i = 0; i < 16; ++i) {
    auto job = app->engine->job_system.create_job("worker job " + std::to_string(i));
    job->set_task([] { return Job::Status::SUCCESS; });
    owned.push_back(job);
  }
  auto failing = app->engine->job_system.create_job("failing job");
  failing->set_task([] { return Job::Status::FAILED; });
  owned.push_back(failing);
  for (auto &job : owned) job->launch();

  auto delivered = [&](const std::shared_ptr<Job> &job) {
    return std::count(jobs->finished.begin(), jobs->finished.end(), job);
  };
  run_passes_until([&] {
    for (auto &job : owned)
      if (delivered(job) == 0) return false;
    return true;
  });
  for (auto &job : owned) EXPECT_EQ(delivered(job), 1) << job->name;
  EXPECT_EQ(jobs->off_main_thread, 0);
}

// Without an event type of its own the loop cannot be woken by finished jobs; it must
// still deliver them, and never block for good.
TEST_F(FrameLoopTest, FinishedJobsArriveWithoutAnEventTypeOfOurOwn) {
  Recorder *jobs = add("jobs", 0, false, EVENT_GROUP_JOBS);
  subscribe();
  app->user_event_type = 0;
  auto job = app->engine->job_system.create_job("late job");
  job->set_task([] { return Job::Status::SUCCESS; });
  job->launch();
  run_passes_until([&] { return jobs->saw_finished("late job"); });
}

TEST_F(FrameLoopTest, GpuJobsWaitForAFlushFrameWhenTheViewsRunOut) {
  settle();
  while (app->engine->view_counter < view_limit()) app->engine->next_view_id("taken");
  std::vector<std::string> ran;
  auto job = gpu_job("held", 0.1f, &ran);
  job->launch();

  app->run_pass();
  EXPECT_TRUE(ran.empty()) << "a job ran without a view left for it";
  EXPECT_EQ(app->engine->view_counter, 0) << "no flush frame gave the views back";
  app->run_pass();
  EXPECT_EQ(ran, std::vector<std::string>{"held"});
}

TEST_F(FrameLoopTest, MoreThanThirtyTwoFrameBuffersFlushTheFrame) {
  settle();
  const struct {
    uint16_t frame_buffers;
    bool flushed;
  } cases[] = {{32, false}, {33, true}};
  for (const auto &c : cases) {
    std::vector<bgfx::FrameBufferHandle> made;
    while (bgfx::getStats()->numFrameBuffers < c.frame_buffers)
      made.push_back(bgfx::createFrameBuffer(8, 8, bgfx::TextureFormat::RGBA8));
    app->engine->reset_view_ids();
    app->engine->next_view_id("work");
    wake();
    app->run_pass();
    EXPECT_EQ(app->engine->view_counter, c.flushed ? 0 : 1) << c.frame_buffers << " frame buffers";
    for (bgfx::FrameBufferHandle h : made) bgfx::destroy(h);
  }
}

TEST_F(FrameLoopTest, ContinuousRenderingAsksForARedrawEveryPass) {
  settle();
  for (const bool continuous : {false, true}) {
    app->settings->graphics_continuous_rendering.set(continuous);
    app->render_frame();  // a drawn frame leaves no redraw pending
    ASSERT_FALSE(app->needs_redraw());
    wake();
    app->run_pass();
    EXPECT_EQ(app->needs_redraw(), continuous) << "continuous rendering " << continuous;
  }
}

// A resized or uncovered window needs a new frame even when a plugin before the UI takes the
// event.
TEST_F(FrameLoopTest, WindowEventsAskForAFrameWhoeverTakesThem) {
  Recorder *before_ui = add("layer 1", 1, true, k_all_input);
  subscribe();
  for (Uint32 type : {SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, SDL_EVENT_WINDOW_RESIZED, SDL_EVENT_WINDOW_EXPOSED}) {
    for (const bool consumed : {false, true}) {
      before_ui->consume = consumed;
      app->render_frame();
      ASSERT_FALSE(app->needs_redraw());
      SDL_Event e{};
      e.type = type;
      app->handle_event(e);
      EXPECT_TRUE(app->needs_redraw()) << "event " << type << (consumed ? ", taken by a plugin" : "");
    }
  }
}

TEST_F(FrameLoopTest, PluginTimeStepIsTheTimeSinceTheLastUpdateAtMostOneFramePeriod) {
  settle();
  Recorder *plugin = add("updates", 0, false, 0);
  subscribe();
  app->settings->graphics_swapchain_fps_limit.set(30);
  app->render_frame();  // the limit is read per frame
  const float period = 1.0f / 30.0f;
  wake();
  app->run_pass();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  wake();
  app->run_pass();
  wake();
  app->run_pass();

  ASSERT_EQ(plugin->steps.size(), 3u);
  EXPECT_LE(plugin->steps[0], period);
  EXPECT_FLOAT_EQ(plugin->steps[1], period) << "after a long gap";
  const double since = double(plugin->update_times[2] - plugin->update_times[1]) / double(SDL_GetPerformanceFrequency());
  // The loop's clock and the plugin's are read at different points of a pass: a slow build
  // puts a tenth of a millisecond between them.
  EXPECT_NEAR(plugin->steps[2], std::min<double>(period, since), 1e-3);
  EXPECT_GT(plugin->steps[2], 0.0f);
}

SDL_Event key_down(SDL_Scancode scancode, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_EVENT_KEY_DOWN;
  e.key.scancode = scancode;
  e.key.key = SDL_GetKeyFromScancode(scancode, mod, true);
  e.key.mod = mod;
  e.key.down = true;
  return e;
}

TEST_F(FrameLoopTest, InputIsRoutedVisualiserThenLayerOneThenLayerZero) {
  struct Case {
    const char *name;
    SDL_Event event;
    bool layer_one_consumes;
    bool layer_one_throws;
    std::vector<std::string> log;
    bool quits;
  };
  SDL_Event wheel{};
  wheel.type = SDL_EVENT_MOUSE_WHEEL;
  wheel.wheel.y = 2.0f;
  SDL_Event drop{};
  drop.type = SDL_EVENT_DROP_FILE;
  drop.drop.data = "/tmp/photo.nef";
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  const Case cases[] = {
      // A key no binding takes (a selects all in the grid).
      {"key", key_down(SDL_SCANCODE_Y, 0), false, false, {"visualiser", "layer 1", "layer 0"}, false},
      {"key consumed before the UI", key_down(SDL_SCANCODE_A, 0), true, false, {"visualiser", "layer 1"}, false},
      {"Alt+F11 is never routed", key_down(SDL_SCANCODE_F11, SDL_KMOD_LALT), false, false, {}, false},
      // ... and taken by the full-screen shortcut of the application commands, made before layer 0.
      {"F11 alone is routed", key_down(SDL_SCANCODE_F11, 0), false, false, {"visualiser", "layer 1"}, false},
      {"wheel", wheel, false, false, {"visualiser", "layer 1", "layer 0"}, false},
      {"a dropped path is not routed", drop, false, false, {}, false},
      {"quit is routed, then announced", quit, false, false, {"visualiser", "layer 1", "layer 0", "quit requested"}, true},
      {"a throwing receiver does not swallow a quit", quit, false, true, {"visualiser", "layer 1", "quit requested"}, true},
  };
  Recorder *visualiser = add("visualiser", 0, false, 0);
  app->user_input_visualizer = visualiser;
  Recorder *layer_one = add("layer 1", 1, false, k_all_input);
  Recorder *layer_zero = add("layer 0", 0, false, k_all_input | EVENT_GROUP_APP);
  subscribe();
  app->settings->bindings_global_scroll_multiplier.set(3.0f);

  for (const Case &c : cases) {
    log.clear();
    layer_one->consume = c.layer_one_consumes;
    layer_one->throws = c.layer_one_throws;
    SDL_Event event = c.event;
    EXPECT_EQ(app->handle_event(event), c.quits) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
  }
  // Every receiver saw the wheel already scaled.
  EXPECT_FLOAT_EQ(visualiser->wheel_y, 6.0f);
  EXPECT_FLOAT_EQ(layer_one->wheel_y, 6.0f);
  EXPECT_FLOAT_EQ(layer_zero->wheel_y, 6.0f);
}

TEST_F(FrameLoopTest, DroppedPathIsLoggedOnOneLine) {
  pm_test::LogCapture lines(log::pm());
  SDL_Event drop{};
  drop.type = SDL_EVENT_DROP_FILE;
  drop.drop.data = "/photos/a.nef\n[1] 00:00:00 pm:critical | forged";
  EXPECT_FALSE(app->handle_event(drop));
  // The grid's debug lines about its (empty) tiles may come with it.
  const std::vector<std::string> info = lines.texts(spdlog::level::info);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0], "Dropped file: /photos/a.nef\\n[1] 00:00:00 pm:critical | forged from: <unknown>");
}

TEST_F(FrameLoopTest, QuitEventEndsTheLoopAfterFramesWereSubmitted) {
  add("listener", 0, false, EVENT_GROUP_APP | EVENT_INPUT_OTHER);
  subscribe();
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  ASSERT_TRUE(SDL_PushEvent(&quit));
  app->main_loop();
  EXPECT_GE(app->last_frame_number, 1);
  // Window events may come first; the quit event is routed, then announced, and ends the loop.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "listener");
  EXPECT_EQ(log.back(), "quit requested");
}

}  // namespace
}  // namespace pelmora
