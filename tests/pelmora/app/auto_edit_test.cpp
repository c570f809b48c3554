// The automatic edit: the histogram percentile, what a prediction writes into a model, and the
// jobs of a real Application that edit a photo and learn from one.
#include "pelmora/auto_edit.h"

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "app_test.h"
#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/engine.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugin.h"

namespace pelmora {
namespace {

// Channel 3 of a histogram with `count` in bins [from, to).
std::vector<uint16_t> luminance(int from, int to, uint16_t count) {
  std::vector<uint16_t> h(4096, 0);
  for (int k = from; k < to; ++k) h[size_t(k) * 4 + 3] = count;
  return h;
}

TEST(AutoEdit, HistogramPercentile) {
  std::vector<uint16_t> last_heavy = luminance(0, 0, 0);
  last_heavy[700 * 4 + 3] = 65535;
  const struct {
    std::vector<uint16_t> h;
    float fraction, bin;
  } cases[] = {
      {luminance(0, 0, 0), 0.9999f, 0},               // nothing counted: threshold 0, bin 0
      {luminance(0, 0, 0), 1.0f, 0},
      {luminance(0, 500, 100), 1.0f, 499},            // the last non-empty bin
      {luminance(0, 500, 100), 0.9999f, 499},         // 49995 of 50000 is reached in bin 499
      {luminance(0, 500, 100), 0.5f, 249},
      {luminance(100, 101, 7), 0.01f, 0},             // a threshold truncated to 0 is reached at once
      {last_heavy, 1.0f, 700},
  };
  for (const auto &c : cases)
    EXPECT_FLOAT_EQ(histogram_percentile(c.h, 3, c.fraction), c.bin / 1024.0f) << c.fraction << " " << c.bin;
  // 2^25 - 1 counts: the single-precision threshold rounds up past the total, giving 1.
  std::vector<uint16_t> many = luminance(0, 512, 65535);
  many[512 * 4 + 3] = 511;
  EXPECT_FLOAT_EQ(histogram_percentile(many, 3, 1.0f), 1.0f);
}

// A grey scene under D65 at a mean Y of 0.09: GrayWorld predicts D65 and +1 EV.
ai::PhotoFeatures grey_scene(std::vector<uint16_t> histogram) {
  ai::PhotoFeatures f;
  f.version_minor = 21;
  f.raw_histogram = std::move(histogram);
  f.nonclipping_mean_color = 0.09 * color::whitepointD65XYZ();
  f.nonclipping_covar_color = 1e-6 * Eigen::Matrix3d::Identity();
  f.nonclipping_highlight_mean_color = 0.3 * color::whitepointD65XYZ();
  f.nonclipping_highlight_covar_color = 1e-6 * Eigen::Matrix3d::Identity();
  f.nonclipping_fraction = 1.0;
  f.iso = 100;
  f.src_illum_camera_guess = {0.33, 0.34};
  return f;
}

TEST(AutoEdit, WritesWhiteLevelExposureAndSourceWhite) {
  const ai::PhotoFeatures f = grey_scene(luminance(0, 500, 100));
  corvane::AdjustmentsModel model;
  const AutoEditResult r = compute_auto_edit(f, ai::fresh_learned_parameters(), model);
  ASSERT_TRUE(r.usable);
  const float wl = 499.0f / 1024;  // below 1.01 x the 99.99th percentile, so the brightest bin
  EXPECT_FLOAT_EQ(r.white_level, wl);
  EXPECT_NEAR(r.base_exposure, std::log2(wl) + r.prediction.merged_b.mean.z(), 1e-6);
  EXPECT_NEAR(r.source_xy.x(), 0.3127, 0.01);
  EXPECT_NEAR(r.source_xy.y(), 0.3290, 0.01);
  EXPECT_NEAR(r.confidence, r.prediction.merged_b.certainty * std::exp(r.prediction.merged_b.agreeance), 1e-6);
  apply_auto_edit(r, model);
  EXPECT_FLOAT_EQ(model.white_level.value, r.white_level);
  EXPECT_EQ(model.source_illuminant.mode, corvane::SourceIlluminant::Mode::AUTO_EDIT);
  ASSERT_TRUE(model.source_illuminant.xy);
  EXPECT_EQ(*model.source_illuminant.xy, r.source_xy);
  EXPECT_EQ(model.m_modified_groups & 0x38, 0x38u);

  // Before any learning, and after a learning press that found nothing: the defaults.
  ai::LearnedParameters zero = ai::LearnedParameters::Zero();
  const AutoEditResult z = compute_auto_edit(f, zero, model);
  EXPECT_EQ(z.base_exposure, r.base_exposure);
  EXPECT_EQ(z.source_xy, r.source_xy);
}

TEST(AutoEdit, EmptyLuminanceGivesTheRangeMinimaAndNothingNonFinite) {
  const ai::PhotoFeatures f = grey_scene(luminance(0, 0, 0));
  corvane::AdjustmentsModel model;
  const AutoEditResult r = compute_auto_edit(f, ai::fresh_learned_parameters(), model);
  EXPECT_FLOAT_EQ(r.white_level, model.white_level.min);
  EXPECT_FLOAT_EQ(r.base_exposure, model.base_exposure.min);

  // Statistics with no usable pixel: only the Absolute prior speaks, and it is finite.
  ai::PhotoFeatures empty;
  empty.raw_histogram = luminance(0, 500, 100);
  const AutoEditResult prior = compute_auto_edit(empty, ai::fresh_learned_parameters(), model);
  EXPECT_TRUE(prior.usable);
  EXPECT_TRUE(std::isfinite(prior.base_exposure));
  EXPECT_TRUE(prior.source_xy.allFinite());
  // A table that is not finite silences that prior too: the result says it is not to be written.
  ai::LearnedParameters broken = ai::fresh_learned_parameters();
  broken.col(0).setConstant(std::nan(""));
  EXPECT_FALSE(compute_auto_edit(empty, broken, model).usable);
}

// e_edit_adjusted as it arrives, with the thread it ran on.
class EditHooks : public Plugin {
 public:
  explicit EditHooks(Application *app) : Plugin(app, "EditHooks") {}
  void e_edit_adjusted(EditRef, uint64_t groups, bool final) override {
    seen.push_back({groups, final});
    off_main = off_main || std::this_thread::get_id() != m_main;
  }
  std::vector<std::pair<uint64_t, bool>> seen;
  bool off_main = false;

 private:
  std::thread::id m_main = std::this_thread::get_id();
};

class AutoEditJobsTest : public AppTest {};

TEST_F(AutoEditJobsTest, EditsThePhotoOnTheMainThreadAndLearnsFromAnEdit) {
  EditHooks hooks(app.get());
  app->event_bus->subscribe(&hooks, EVENT_GROUP_EDIT);
  auto photo = std::make_shared<photo::Photo>(write_dng(640, 480, "photo.dng"));
  auto edit = std::make_shared<photo::Edit>(photo);
  photo->edits.push_back(edit);
  AutoEdit auto_edit;

  auto_edit.auto_edit(app.get(), nullptr);  // the develop menu with no photo: nothing happens
  auto_edit.auto_edit(app.get(), edit);
  ASSERT_TRUE(run_passes_until([&] { return edit->auto_edit_confidence >= 0.0f; }));
  const corvane::AdjustmentsModel &m = *edit->adjustments;
  EXPECT_EQ(m.source_illuminant.mode, corvane::SourceIlluminant::Mode::AUTO_EDIT);
  ASSERT_TRUE(m.source_illuminant.xy);
  EXPECT_TRUE(m.source_illuminant.xy->allFinite());
  EXPECT_TRUE(std::isfinite(m.base_exposure.value));
  EXPECT_EQ(m.m_modified_groups & 0x38, 0x38u);
  ASSERT_TRUE(photo->prediction_set());
  EXPECT_EQ(*m.source_illuminant.xy, photo->prediction_set()->merged_b.mean.head<2>());
  EXPECT_EQ(hooks.seen, (std::vector<std::pair<uint64_t, bool>>{{0x38, true}}));
  EXPECT_FALSE(hooks.off_main);

  // Learning: a camera-guess edit without its xy gets the camera's white, and the table is
  // the one photo's rows.
  auto learner = std::make_shared<photo::Edit>(photo);
  photo->edits.push_back(learner);
  learner->adjustments->source_illuminant = {corvane::SourceIlluminant::Mode::CAMERA_GUESS, std::nullopt};
  learner->adjustments->base_exposure.value = 0.5f;
  auto_edit.clear_learned_params();
  EXPECT_TRUE(auto_edit.learned_params().isZero());
  auto_edit.learn_auto_edit(app.get(), learner);
  ASSERT_TRUE(run_passes_until([&] { return learner->adjustments->source_illuminant.xy.has_value(); }));
  const Eigen::Vector2d guess = app->extract_features(photo, {}).get().value()->src_illum_camera_guess;
  EXPECT_EQ(*learner->adjustments->source_illuminant.xy, guess);
  EXPECT_EQ(learner->adjustments->source_illuminant.mode, corvane::SourceIlluminant::Mode::CAMERA_GUESS);
  const ai::LearnedParameters table = auto_edit.learned_params();
  EXPECT_DOUBLE_EQ(table(0, 1), 1.0);
  EXPECT_NEAR(table(0, 0), guess.x(), 1e-6);
  EXPECT_NEAR(table(2, 0), 0.5, 1e-6);
  app->event_bus->unsubscribe(&hooks, EVENT_GROUP_EDIT);
}

}  // namespace
}  // namespace pelmora
