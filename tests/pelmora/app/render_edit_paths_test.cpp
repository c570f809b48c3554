// Render requests of a real Application off the main road: photos that cannot be decoded fail
// the request's signal, requests dropped or outlived by the Application leave nothing behind,
// and a denoised develop view asks to be rendered again once its tiles are in.
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DngWriter.h"
#include "app_test.h"
#include "corvane/engine.h"
#include "corvane/pipeline/shared_fast_pipeline_frame_state.h"
#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {
namespace {

using corvane::jrs::Job;
using corvane::jrs::ResourceState;

// Live objects of the request's chain: what a request leaves behind shows here.
struct LiveCounts {
  std::map<std::string, int32_t> n;
  // Without what the Application itself holds until it is gone.
  LiveCounts of_requests() const {
    LiveCounts c = *this;
    c.n.erase("HalideBuffer");
    return c;
  }
  static LiveCounts now() {
    LiveCounts c;
    c.n["Photo"] = photo::Photo::live_instances();
    c.n["EngineDataFrame"] = corvane::EngineDataFrame::live_instances();
    c.n["EngineFrame"] = corvane::EngineFrame::live_instances();
    c.n["PipelinePrepareHandle"] = corvane::pipeline::PipelinePrepareHandle::live_instances();
    c.n["EngineDataFrameHandle"] = corvane::InstanceTracker<EngineDataFrameHandle>::live_instances();
    c.n["EditRenderHandle"] = EditRenderHandle::live_instances();
    c.n["HalideBuffer"] = corvane::InstanceTracker<halide_buffer_t>::live_instances();
    return c;
  }
  bool operator==(const LiveCounts &o) const { return n == o.n; }
};

std::ostream &operator<<(std::ostream &os, const LiveCounts &c) {
  for (const auto &[name, count] : c.n) os << name << '=' << count << ' ';
  return os;
}

// End states of the jobs the Application's job system finished, recorded beside its own callback.
class JobEnds {
 public:
  explicit JobEnds(corvane::jrs::JobSystem &js) {
    const auto *app_callback = js.cb_job_finished.load();
    js.cb_job_finished = [state = m_state, app_callback](std::shared_ptr<Job> job, Job::Status status) {
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ends.emplace_back(job->name, status);
      }
      if (app_callback != nullptr) (*app_callback)(std::move(job), status);
    };
  }
  int count(const std::string &name) const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    int k = 0;
    for (const auto &[job, s] : m_state->ends) k += job == name;
    return k;
  }
  int count(const std::string &name, Job::Status status) const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    int k = 0;
    for (const auto &[job, s] : m_state->ends) k += job == name && s == status;
    return k;
  }
  // Every ended job with its status, for failure messages.
  std::string summary() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::string text;
    for (const auto &[job, s] : m_state->ends) text += job + ": " + corvane::jrs::status_name(s) + "\n";
    return text;
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, Job::Status>> ends;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Ends the process when a shutdown hangs, so that a hang is a failure with a reason.
class Watchdog {
 public:
  Watchdog(const char *what, std::chrono::seconds limit) : m_thread([this, what, limit] {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, limit, [this] { return m_done; })) {
      std::fprintf(stderr, "Hung: %s\n", what);
      std::_Exit(3);
    }
  }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_done = false;
  std::thread m_thread;
};

class RenderEditPathsTest : public AppTest {
 protected:
  void SetUp() override {
    before_app = LiveCounts::now();
    AppTest::SetUp();
    ends = std::make_unique<JobEnds>(app->engine->job_system);
    start = LiveCounts::now();
  }
  void TearDown() override {
    if (app) {
      Watchdog watchdog("the Application's shutdown", std::chrono::seconds(120));
      app.reset();
    }
    AppTest::TearDown();
  }

  // A photo with one edit, as a sequence holds it.
  static std::shared_ptr<photo::Edit> make_edit(const std::filesystem::path &path) {
    auto photo = std::make_shared<photo::Photo>(path);
    auto edit = std::make_shared<photo::Edit>(photo);
    photo->edits.push_back(edit);
    return edit;
  }
  // Breaks the photo-edit cycle, as the sequence does when it lets a photo go.
  static void release(std::shared_ptr<photo::Edit> &edit) {
    std::shared_ptr<photo::Photo> photo = edit->photo;
    edit.reset();
    photo->edits.clear();
  }

  static bool settled(const corvane::jrs::ResRef<corvane::jrs::Signal> &s) { return s.state() == ResourceState::READY; }
  static bool settled(const corvane::jrs::ResRef<corvane::jrs::Signal, corvane::jrs::k_optional> &s) {
    return s.state() == ResourceState::READY;
  }
  // What a render drew, or the renderer's error while it has no shaders.
  void expect_drawn(const EditRenderHandle &h) {
    const corvane::Result<const corvane::jrs::Signal *> r = h.signal.get();
    if (app->engine->effects_renderer.initialized()) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      ASSERT_TRUE(r.is_error());
      EXPECT_EQ(r.error().message, "EffectsRenderer not initialized");
    }
  }
  // Everything the requests made is gone once their jobs have ended.
  void expect_nothing_left() {
    EXPECT_TRUE(run_passes_until([&] { return LiveCounts::now() == start; }))
        << "at start: " << start << "\nnow: " << LiveCounts::now();
  }

  std::unique_ptr<JobEnds> ends;
  LiveCounts start;
  // Before the Application and its plugins (which hold empty handles) exist.
  LiveCounts before_app;
};

// --- A photo that cannot be read -------------------------------------------------------------

enum class Damage { GARBAGE, TRUNCATED, DELETED };

struct UnreadableCase {
  const char *label;
  Damage damage;
  const char *name;
  photo::Intent intent;
  bool restart;
};

TEST_F(RenderEditPathsTest, APhotoThatCannotBeReadFailsTheSignalWithAnError) {
  const UnreadableCase cases[] = {
      {"garbage with a raw extension", Damage::GARBAGE, "garbage.dng", photo::Intent::DEVELOP, true},
      {"garbage as a thumbnail", Damage::GARBAGE, "garbage2.nef", photo::Intent::THUMBNAIL, false},
      {"a DNG cut after its header", Damage::TRUNCATED, "cut.dng", photo::Intent::DEVELOP, false},
      {"a DNG cut, for export", Damage::TRUNCATED, "cut2.dng", photo::Intent::FULL_RESOLUTION, false},
      {"a file deleted after the photo was made", Damage::DELETED, "gone.dng", photo::Intent::DEVELOP, true},
  };
  for (const UnreadableCase &c : cases) {
    SCOPED_TRACE(c.label);
    const auto path = root / c.name;
    switch (c.damage) {
      case Damage::GARBAGE: {
        std::vector<uint8_t> bytes(64 * 1024);
        uint32_t x = 12345;
        for (uint8_t &b : bytes) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
        ASSERT_TRUE(dngwrite::write_file(path, bytes));
        break;
      }
      case Damage::TRUNCATED: {
        const auto whole = write_dng(640, 480, std::string("whole-") + c.name);
        std::filesystem::copy_file(whole, path);
        std::filesystem::resize_file(path, 4096);
        break;
      }
      case Damage::DELETED:
        write_dng(640, 480, c.name);
        break;
    }
    std::shared_ptr<photo::Edit> edit = make_edit(path);
    if (c.damage == Damage::DELETED) std::filesystem::remove(path);

    {
      EditRenderHandle h = app->render_edit(edit, edit->adjustments, c.intent, c.restart, {});
      ASSERT_TRUE(run_passes_until([&] { return settled(h.signal); })) << "the signal never settled";
      const corvane::Result<const corvane::jrs::Signal *> r = h.signal.get();
      ASSERT_TRUE(r.is_error());
      EXPECT_FALSE(r.error().message.empty());
      if (c.restart) {
        // A caller that follows restarts must not wait for ever either.
        ASSERT_TRUE(run_passes_until([&] { return settled(h.restart_signal); })) << "the restart signal never settled";
        const corvane::Result<const corvane::jrs::Signal *> restarted = h.restart_signal.get();
        ASSERT_TRUE(restarted.is_error());
        EXPECT_EQ(restarted.error().message, r.error().message);
      }
      // Nothing was drawn into the edit's texture.
      EXPECT_FALSE(bgfx::isValid(h.texture->handle));
      EXPECT_EQ(ends->count("per_pixel_effects", Job::Status::SUCCESS), 0);
    }
    release(edit);
    expect_nothing_left();
  }
}

// --- Requests nobody waits for any more --------------------------------------------------------

TEST_F(RenderEditPathsTest, ARequestDroppedWhileItWaitsGoesUndrawnAndItsSiblingStillDraws) {
  std::shared_ptr<photo::Edit> edit = make_edit(write_dng(640, 480, "photo.dng"));
  std::shared_ptr<photo::Photo> photo = edit->photo;
  const std::function<int32_t()> edit_priority = photo::Edit::create_priority_indicator(edit, 0);
  // The photo's loading waits: the requests wait for its colour information.
  std::shared_ptr<corvane::EngineDataFrame> edf = app->get_or_create_engine_data_frame(photo);
  photo->set_loading_paused(true);
  auto dropped = std::make_unique<EditRenderHandle>(
      app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, true, {}));
  auto kept = std::make_unique<EditRenderHandle>(
      app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, false, {}));
  edf.reset();
  ASSERT_TRUE(run_passes_until([&] { return ends->count("load exif data") > 0; }));
  EXPECT_NE(dropped->signal.state(), ResourceState::READY);
  EXPECT_EQ(dropped->edf->color_info.state(), ResourceState::PENDING);

  // Nobody holds the first request's signals: its job goes without running; the second,
  // which shares its frame, texture and uploads, still draws.
  dropped.reset();
  photo->set_loading_paused(false);
  {
    // As the Application does after unpausing: a pass looks at the paused jobs again.
    corvane::jrs::JobSystem::Lock lock(app->engine->job_system);
    app->engine->job_system.schedule(lock, true, true, true);
  }
  ASSERT_TRUE(run_passes_until([&] { return settled(kept->signal); })) << ends->summary();
  expect_drawn(*kept);
  EXPECT_EQ(ends->count("wait for exif and ci"), 1) << ends->summary();
  EXPECT_EQ(ends->count("per_pixel_effects"), 1);

  kept.reset();
  release(edit);
  photo.reset();
  expect_nothing_left();
  EXPECT_EQ(edit_priority(), 0) << "the edit outlived every holder";
}

TEST_F(RenderEditPathsTest, TheApplicationShutsDownWhileARequestWaits) {
  std::shared_ptr<photo::Edit> edit = make_edit(write_dng(640, 480, "photo.dng"));
  {
    EditRenderHandle h = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, true, {});
    EXPECT_NE(h.signal.state(), ResourceState::READY);
  }
  release(edit);
  {
    Watchdog watchdog("shutdown with a request in flight", std::chrono::seconds(120));
    app.reset();
  }
  EXPECT_EQ(LiveCounts::now().of_requests(), before_app.of_requests());
  EXPECT_EQ(ends->count("per_pixel_effects", Job::Status::SUCCESS), 0);
}

TEST_F(RenderEditPathsTest, TheApplicationShutsDownWhileThePhotoLoadingIsPaused) {
  std::shared_ptr<photo::Edit> edit = make_edit(write_dng(640, 480, "photo.dng"));
  std::shared_ptr<corvane::EngineDataFrame> edf = app->get_or_create_engine_data_frame(edit->photo);
  edit->photo->set_loading_paused(true);
  {
    EditRenderHandle h = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, false, {});
    edf.reset();
    ASSERT_TRUE(run_passes_until([&] { return ends->count("load exif data") > 0; }));
    EXPECT_NE(h.signal.state(), ResourceState::READY);
  }
  release(edit);
  {
    Watchdog watchdog("shutdown with the photo's loading paused", std::chrono::seconds(60));
    app.reset();
  }
  EXPECT_EQ(LiveCounts::now().of_requests(), before_app.of_requests());
  EXPECT_EQ(ends->count("per_pixel_effects"), 0);
}

// --- The denoised develop view ---------------------------------------------------------------

TEST_F(RenderEditPathsTest, ADenoisedViewRestartsOnceItsTilesAreInAndAnExportWaitsForEveryTile) {
  // 700 x 300: a grid of more columns than rows at level 0.
  std::shared_ptr<photo::Edit> edit = make_edit(write_dng(700, 300, "noisy.dng"));
  edit->adjustments->raw_noise_amplitude.value = 0.05f;

  // The develop view, and an export asked for before any tile is denoised.
  auto held = std::make_unique<std::array<EditRenderHandle, 3>>();
  EditRenderHandle &view = (*held)[0];
  EditRenderHandle &out = (*held)[1];
  view = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, true, {});
  out = app->render_edit(edit, edit->adjustments, photo::Intent::FULL_RESOLUTION, false, {});
  ASSERT_TRUE(view.restart_signal);
  EXPECT_FALSE(out.restart_signal);
  const corvane::pipeline::SharedFastPipelineFrameState &S = *view.edf->shared_state;
  using Uploaded = std::array<uint32_t, corvane::pipeline::SharedFastPipelineFrameState::LOD_SLOTS>;
  // What was in the textures when each signal was first seen READY.
  std::optional<Uploaded> at_restart, at_export;
  auto uploaded_now = [&] {
    Uploaded u{};
    for (size_t l = 0; l < S.per_lod.size(); ++l) u[l] = S.per_lod[l].uploaded_tile_count.load();
    return u;
  };
  ASSERT_TRUE(run_passes_until([&] {
    if (!at_restart && settled(view.restart_signal)) at_restart = uploaded_now();
    if (!at_export && settled(out.signal)) at_export = uploaded_now();
    return settled(view.signal) && at_restart && at_export;
  })) << "signal " << int(view.signal.state()) << ", restart " << int(view.restart_signal.state()) << ", export "
      << int(out.signal.state());
  expect_drawn(view);
  expect_drawn(out);
  const corvane::Result<const corvane::jrs::Signal *> restarted = view.restart_signal.get();
  ASSERT_TRUE(restarted.has_value()) << restarted.error();

  // Both show the whole photo: every tile of the levels they denoise was in its texture, and
  // each tile was denoised once for both.
  ASSERT_GT(S.denoising_lod_count, 0) << "the photo is not denoised";
  const auto &level0 = S.per_lod[0];
  ASSERT_EQ(level0.grid.cols, 3);
  ASSERT_EQ(level0.grid.rows, 2);
  int tiles = 0;
  for (size_t l = 0; l < S.per_lod.size(); ++l) {
    const auto &p = S.per_lod[l];
    if (int32_t(l) >= S.denoising_lod_count || p.grid_tile_count.load() == 0) continue;
    tiles += int(p.grid_tile_count.load());
    EXPECT_EQ((*at_restart)[l], p.grid_tile_count.load()) << "level " << l;
    EXPECT_EQ((*at_export)[l], p.grid_tile_count.load()) << "level " << l;
  }
  EXPECT_EQ(ends->count("convert_denoised_tile_to_YCoCg", Job::Status::SUCCESS), tiles);
  EXPECT_EQ(ends->count("convert_denoised_tile_to_YCoCg"), tiles);
  EXPECT_EQ(ends->count("non-realtime restart signaler", Job::Status::SUCCESS), 1);

  // The restart the view asked for: its tiles are in, so it restarts at once and no tile is redone.
  EditRenderHandle &again = (*held)[2];
  again = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, true, {});
  ASSERT_TRUE(run_passes_until([&] { return settled(again.signal) && settled(again.restart_signal); }));
  expect_drawn(again);
  EXPECT_TRUE(again.restart_signal.get().has_value());
  EXPECT_EQ(ends->count("non-realtime restart signaler", Job::Status::SUCCESS), 2);
  EXPECT_EQ(ends->count("convert_denoised_tile_to_YCoCg"), tiles);

  held.reset();
  release(edit);
  expect_nothing_left();
}

TEST_F(RenderEditPathsTest, DenoisingTurnedOffAndOnAgainRedrawsAndRestartsEachTime) {
  std::shared_ptr<photo::Edit> edit = make_edit(write_dng(700, 300, "noisy.dng"));
  const corvane::pipeline::SharedFastPipelineFrameState *S = nullptr;
  const float amplitudes[] = {0.05f, 0.0f, 0.05f, 0.2f};
  for (const float amplitude : amplitudes) {
    SCOPED_TRACE(testing::Message() << "raw_noise_amplitude " << amplitude);
    edit->adjustments->raw_noise_amplitude.value = amplitude;
    EditRenderHandle view = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, true, {});
    S = view.edf->shared_state.get();
    ASSERT_TRUE(run_passes_until([&] {
      return settled(view.signal) && (amplitude == 0.0f || settled(view.restart_signal));
    })) << "signal " << int(view.signal.state()) << ", restart " << int(view.restart_signal.state());
    expect_drawn(view);
    if (amplitude == 0.0f) {
      EXPECT_EQ(S->denoising_lod_count, 0);
      continue;
    }
    ASSERT_TRUE(view.restart_signal.get().has_value()) << view.restart_signal.get().error();
    ASSERT_GT(S->denoising_lod_count, 0);
    EXPECT_EQ(S->per_lod[0].uploaded_tile_count.load(), S->per_lod[0].grid_tile_count.load());
    EXPECT_EQ(S->per_lod[0].grid_tile_count.load(), 6u);
  }
  release(edit);
  expect_nothing_left();
}

TEST_F(RenderEditPathsTest, WithoutDenoisingARestartIsNeverSignalledAsWanted) {
  std::shared_ptr<photo::Edit> edit = make_edit(write_dng(700, 300, "clean.dng"));
  edit->adjustments->raw_noise_amplitude.value = 0.0f;
  {
    EditRenderHandle view = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, true, {});
    ASSERT_TRUE(run_passes_until([&] { return settled(view.signal); }));
    expect_drawn(view);
    for (int pass = 0; pass < 20; ++pass) app->run_pass();
    // A restart that reported success would make the view render again for nothing, for ever.
    if (settled(view.restart_signal)) {
      EXPECT_TRUE(view.restart_signal.get().is_error());
    }
    EXPECT_EQ(ends->count("non-realtime restart signaler"), 0);
    EXPECT_EQ(ends->count("convert_denoised_tile_to_YCoCg"), 0);
  }
  release(edit);
  expect_nothing_left();
}

}  // namespace
}  // namespace pelmora
