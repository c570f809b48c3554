// Shared pieces of the engine tests: an engine over test resources, synthetic photos, waiting and job records.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DngWriter.h"
#include "blade_synth.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine.h"
#include "corvane/pipeline/blade_files.h"

namespace engine_test {

inline std::filesystem::path temp_dir() {
  const auto *info = testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::temp_directory_path() / "pm_engine_tests" /
             (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::create_directories(dir);
  return dir;
}

// The project's small camera database, with the synthetic DNGs' cameras:
// the tests need nothing that set-up downloads.
inline std::filesystem::path cameras_xml() {
  return std::filesystem::path(PM_SOURCE_DIR) / "tests/corvane/datasource/cameras.xml";
}
// The database set-up installs (absent in a clone that has not run it).
inline std::filesystem::path installed_cameras_xml() {
  return std::filesystem::path(PM_SOURCE_DIR) / "res/corvane/cameras.xml";
}

// A small valid bank array in the test's folder.
inline std::filesystem::path write_test_bank() {
  pm::blade_synth::SynthParams params;
  params.orientations = 2;
  params.strengths = 1;
  params.coherences = 1;
  const auto path = temp_dir() / "bank.blade";
  EXPECT_TRUE(corvane::BLADE::save_filter_bank_array(path, pm::blade_synth::make_array(params)));
  return path;
}

inline std::filesystem::path write_dng(uint32_t width, uint32_t height, const char *name = "photo.dng") {
  dngwrite::DngParams params;
  params.width = width;
  params.height = height;
  dngwrite::set_camera_colour(params);
  const auto path = temp_dir() / name;
  EXPECT_TRUE(dngwrite::write_scene_dng(params, path));
  return path;
}

// Sets (or unsets, for null) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : m_name(name) {
    if (const char *old = std::getenv(name)) m_old = old;
    m_had = std::getenv(name) != nullptr;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

 private:
  const char *m_name;
  std::string m_old;
  bool m_had = false;
};

// Waits, without a fixed sleep, until `done` holds; a generous limit turns a hang into a failure.
template <typename Done>
bool eventually(Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

inline bool settled(const corvane::LodRef &ref) {
  return eventually([&] { return ref.state() == corvane::jrs::ResourceState::READY; });
}

// Names and end states of the jobs an engine's job system finished. The
// callback shares the record's state: a worker may still be inside it when the
// record is gone (the engine stops its threads only afterwards).
class JobRecord {
 public:
  explicit JobRecord(corvane::jrs::JobSystem &js) : m_js(js) {
    js.cb_job_finished = [state = m_state](std::shared_ptr<corvane::jrs::Job> job, corvane::jrs::Job::Status status) {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->finished.emplace_back(job->name, status);
    };
  }
  ~JobRecord() { m_js.cb_job_finished = nullptr; }
  int count(const std::string &name, corvane::jrs::Job::Status status) const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    int n = 0;
    for (const auto &[job, s] : m_state->finished) n += job == name && s == status;
    return n;
  }
  int count(const std::string &name) const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    int n = 0;
    for (const auto &[job, s] : m_state->finished) n += job == name;
    return n;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::pair<std::string, corvane::jrs::Job::Status>> finished;
  };
  corvane::jrs::JobSystem &m_js;
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

// An engine over the test camera database and a test bank.
struct TestEngine {
  explicit TestEngine(corvane::EngineResources resources = {cameras_xml(), write_test_bank()})
      : engine(pools, std::move(resources)) {
    // As the program does right after creating the engine (once per process).
    corvane::select_compute_api(corvane::ComputeAPI::None);
  }
  ~TestEngine() { engine.shutdown(); }

  std::shared_ptr<corvane::EngineDataFrame> open(const std::filesystem::path &path) {
    auto meta = engine.get_camera_metadata();
    EXPECT_TRUE(meta.has_value());
    return std::shared_ptr<corvane::EngineDataFrame>(
        engine.create_data_frame(corvane::ds::DataSource(meta.has_value() ? meta.value() : nullptr, path)));
  }
  std::shared_ptr<corvane::jrs::SemaphoreToken> token() {
    return engine.job_system.make_semaphore_token(uint8_t(engine.photo_semaphore));
  }
  // Runs a scheduler pass, so blocked jobs look at their pause flag again.
  void nudge() {
    auto job = engine.job_system.create_job("nudge");
    job->set_task([] { return corvane::jrs::Job::Status::SUCCESS; });
    job->launch(true);
  }

  corvane::EngineMemoryPools pools;
  corvane::Engine engine;
};

}  // namespace engine_test
