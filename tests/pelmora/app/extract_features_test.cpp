// Feature extraction requests of a real Application: one extraction per photo with its
// predictions and both hooks on the main thread in order, and features read from a sidecar
// taken as they are, predicted without being extracted again.
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_test.h"
#include "corvane/engine.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugin.h"

namespace pelmora {
namespace {

// The features hooks as they arrive, each with whether it ran on the test's (main) thread.
class FeatureHooks : public Plugin {
 public:
  explicit FeatureHooks(Application *app) : Plugin(app, "FeatureHooks") {}
  void e_features_changing(PhotoRef) override { record("changing"); }
  void e_features_changed(PhotoRef) override { record("changed"); }
  void e_jobs_job_finished(const std::shared_ptr<corvane::jrs::Job> &job) override {
    if (job->name == "feature_extraction") ++extractions;
  }
  std::vector<std::string> seen;
  int extractions = 0;
  bool off_main_thread = false;

 private:
  void record(const char *what) {
    seen.push_back(what);
    off_main_thread = off_main_thread || std::this_thread::get_id() != m_main;
  }
  std::thread::id m_main = std::this_thread::get_id();
};

class ExtractFeaturesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    hooks = std::make_unique<FeatureHooks>(app.get());
    app->event_bus->subscribe(hooks.get(), EVENT_GROUP_FEATURES);
    app->event_bus->subscribe(hooks.get(), EVENT_GROUP_JOBS);
  }
  void TearDown() override {
    if (app) {
      app->event_bus->unsubscribe(hooks.get(), EVENT_GROUP_FEATURES);
      app->event_bus->unsubscribe(hooks.get(), EVENT_GROUP_JOBS);
    }
    hooks.reset();
    AppTest::TearDown();
  }
  std::shared_ptr<photo::Photo> open(const std::filesystem::path &path) {
    auto p = std::make_shared<photo::Photo>(path);
    photo::Photo::load_sidecar(p, &app->engine->job_system);
    return p;
  }
  bool settle(const corvane::jrs::ResRef<ai::PhotoFeatures> &f, size_t hooks_expected) {
    return run_passes_until([&] {
      return f.state() == corvane::jrs::ResourceState::READY && hooks->seen.size() >= hooks_expected;
    });
  }
  std::unique_ptr<FeatureHooks> hooks;
};

TEST_F(ExtractFeaturesTest, ExtractsOncePredictsAndAnnouncesOnTheMainThread) {
  const std::filesystem::path path = write_dng(640, 480, "photo.dng");
  auto photo = open(path);
  const auto first = app->extract_features(photo, {});
  const auto second = app->extract_features(photo, {});
  EXPECT_EQ(first.control_block, second.control_block);
  const bool settled = settle(first, 2);
  ASSERT_TRUE(settled) << int(first.state()) << " hooks " << hooks->seen.size();
  const corvane::Result<const ai::PhotoFeatures *> f = first.get();
  ASSERT_TRUE(f.has_value()) << f.error();
  EXPECT_EQ(f.value()->version_minor, 21);
  EXPECT_EQ(f.value()->raw_histogram.size(), 4096u);
  EXPECT_FLOAT_EQ(f.value()->iso, 100.0f);
  EXPECT_NE(f.value()->src_illum_camera_guess, Eigen::Vector2d::Zero());
  ASSERT_TRUE(photo->prediction_set());
  EXPECT_GT(photo->prediction_set()->merged_b.weight, 0.0);
  EXPECT_EQ(hooks->seen, (std::vector<std::string>{"changing", "changed"}));
  EXPECT_FALSE(hooks->off_main_thread);
  const double predicted_x = photo->prediction_set()->merged_b.mean.x();

  // The sidecar now holds the features; a fresh photo object takes them from it.
  std::ofstream(photo->sidecar_path()) << photo->to_json().dump(2);
  hooks->seen.clear();
  photo.reset();
  auto again = open(path);
  ASSERT_FALSE(again->prediction_set());
  const auto stored = app->extract_features(again, {});
  ASSERT_TRUE(settle(stored, 1));
  ASSERT_TRUE(run_passes_until([&] { return again->prediction_set() != nullptr; }));
  EXPECT_EQ(hooks->seen, std::vector<std::string>{"changed"});
  EXPECT_EQ(stored.get().value()->version_minor, 21);
  EXPECT_FALSE(hooks->off_main_thread);
  // Extracted once in all, and the stored features predict as the extracted ones did.
  EXPECT_EQ(hooks->extractions, 1);
  EXPECT_DOUBLE_EQ(again->prediction_set()->merged_b.mean.x(), predicted_x);
}

// The program quit while a photo is analysed: the extraction's hooks come after the bus is
// gone, as the engine runs the last jobs.
TEST_F(ExtractFeaturesTest, QuittingDuringAnExtractionEndsCleanly) {
  auto photo = open(write_dng(640, 480, "photo.dng"));
  const auto features = app->extract_features(photo, {});
  app->event_bus->unsubscribe(hooks.get(), EVENT_GROUP_FEATURES);
  app->event_bus->unsubscribe(hooks.get(), EVENT_GROUP_JOBS);
  app.reset();
  EXPECT_EQ(features.state(), corvane::jrs::ResourceState::READY);
}

}  // namespace
}  // namespace pelmora
