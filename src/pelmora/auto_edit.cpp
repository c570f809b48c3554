/*
 * Computes white level, exposure and source white for an edit from its photo's features and a
 * learned table, and feeds finished edits back into that table. Both requests ask the application
 * for the features and launch a job that depends on them. The auto edit job works on a copy of the
 * table and writes the edit only when the result is usable; the learning job turns a copy of the
 * adjustments into rows and adds them. The jobs share ownership of the table, whose mutex guards
 * it once it is constructed.
 */
#include "pelmora/auto_edit.h"

#include <cmath>
#include <sstream>

#include <fmt/format.h>

#include "corvane/common/assert.h"
#include "corvane/engine.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/ai/AiLog.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {

namespace {

using corvane::jrs::Job;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;

constexpr float k_percentile = 0.9999f;

std::string matrix_text(const ai::LearnedParameters &table) {
  std::ostringstream out;
  out << table;
  return out.str();
}

}  // namespace

// Sums the channel over 1024 bins of four interleaved counts, then walks up until the running sum
// reaches the threshold. With 1000 counts and a fraction of 0.5 the threshold is 500; if bin 512
// is the first to reach it, the result is 0.5. An empty channel has threshold 0, which bin 0
// already meets, so it gives 0. The vector must hold 4096 entries and `channel` must be 0 to 3, as
// neither is checked here.
float histogram_percentile(const std::vector<uint16_t> &h, int channel, float fraction) {
  uint64_t total = 0;
  for (size_t k = 0; k < 1024; ++k) total += h[k * 4 + size_t(channel)];
  const auto threshold = uint64_t(float(total) * fraction);
  uint64_t sum = 0;
  for (size_t k = 0; k < 1024; ++k) {
    sum += h[k * 4 + size_t(channel)];
    if (sum >= threshold) return float(k) / 1024.0f;
  }
  return 1.0f;
}

AutoEditResult compute_auto_edit(const ai::PhotoFeatures &features, const ai::LearnedParameters &table,
                                 const corvane::AdjustmentsModel &model) {
  AutoEditResult r;
  ai::predict_learned(r.prediction, features, table);
  ai::ai_log().info("histogram size = {}", features.raw_histogram.size());
  // histogram_percentile indexes all 4096 entries unchecked, so the size has to be settled before
  // the calls below.
  CV_ASSERT((features.raw_histogram.size() == 1024 * 4), "Histogram not of expected size");
  const float h = histogram_percentile(features.raw_histogram, 3, k_percentile);
  const float m = histogram_percentile(features.raw_histogram, 3, 1.0f);
  // One percent of headroom above the percentile, but no higher than the topmost level found: h =
  // 0.5 with m = 0.8 gives 0.505, while h = m = 0.75 stays 0.75.
  const float wl = std::min(h * 1.01f, m);
  const float ev0 = std::log2(wl);
  ai::ai_log().info("99.99%-luminance: {}, wl: {}", h, wl);
  const Eigen::Vector3d &merged = r.prediction.merged_b.mean;
  r.white_level = model.white_level.clamped(wl);
  // The third component of the mean is an offset in stops from log2 of the white level: wl = 0.5
  // gives ev0 = -1, and an offset of 0.3 makes it -0.7 before clamping. The first two are the
  // source xy.
  r.base_exposure = model.base_exposure.clamped(float(double(ev0) + merged.z()));
  r.source_xy = merged.head<2>();
  r.confidence = float(r.prediction.confidence());
  // Without any finite prediction there is nothing to write: never a NaN into an edit.
  r.usable = r.prediction.merged_b.weight > 0.0 && merged.allFinite() && std::isfinite(r.confidence);
  return r;
}

// The values arrive already clamped by compute_auto_edit, so they are stored directly. The groups
// are or-ed in, which keeps marks set earlier.
void apply_auto_edit(const AutoEditResult &r, corvane::AdjustmentsModel &model) {
  model.white_level.value = r.white_level;
  model.base_exposure.value = r.base_exposure;
  model.source_illuminant.mode = corvane::SourceIlluminant::Mode::AUTO_EDIT;
  model.source_illuminant.xy = r.source_xy;
  model.m_modified_groups |= AutoEdit::k_groups;
}

// Returns a copy made under the lock, so callers can compute with it while other jobs add rows.
ai::LearnedParameters AutoEdit::Table::get() {
  std::lock_guard<std::mutex> lock(mutex);
  return params;
}

void AutoEdit::Table::add(const ai::LearnedParameters &rows) {
  std::lock_guard<std::mutex> lock(mutex);
  params += rows;
}

AutoEdit::AutoEdit() : m_table(std::make_shared<Table>()) { m_table->params = ai::fresh_learned_parameters(); }

// A learning job still under way adds its rows after this, into the cleared table.
void AutoEdit::clear_learned_params() {
  std::lock_guard<std::mutex> lock(m_table->mutex);
  m_table->params.setZero();
}

ai::LearnedParameters AutoEdit::learned_params() const { return m_table->get(); }

void AutoEdit::add_learned_params(const ai::LearnedParameters &rows) { m_table->add(rows); }

void AutoEdit::auto_edit(Application *app, const std::shared_ptr<photo::Edit> &edit) {
  if (!edit || !edit->photo) return;
  corvane::jrs::ResRef<ai::PhotoFeatures> features = app->extract_features(edit->photo, {});
  std::shared_ptr<Job> job = app->engine->job_system.create_job("auto_edit");
  job->kind = Job::GPU;
  job->cost = 0.001f;
  job->set_fixed_priority(0);
  job->set_dependencies(features);
  // The task holds its own job, which keeps it alive after this function returns. `app` is a plain
  // pointer and must outlive the job.
  job->set_task(
      [table = m_table, app, edit, job](const ai::PhotoFeatures &f) {
        // Read when the job runs, so rows learned since the request count too.
        const ai::LearnedParameters params = table->get();
        ai::ai_log().info("Params: {}", matrix_text(params));
        const AutoEditResult r = compute_auto_edit(f, params, *edit->adjustments);
        if (!r.usable) {
          ai::ai_log().warn("No usable prediction for {}; the edit is left as it was", edit->photo->path.string());
          return Job::Status::FAILED;
        }
        edit->photo->set_prediction_set(r.prediction);
        apply_auto_edit(r, *edit->adjustments);
        edit->auto_edit_confidence = r.confidence;
        // Announced last, so that listeners find the new values and confidence in place.
        if (app->event_bus) app->event_bus->e_edit_adjusted(edit, k_groups, true);
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<ai::PhotoFeatures>, Uints<0>>{}, TypeSpec<Types<>, Uints<>>{});
  job->launch();
}

void AutoEdit::learn_auto_edit(Application *app, const std::shared_ptr<photo::Edit> &edit) {
  if (!edit || !edit->photo) return;
  corvane::jrs::JobSystem &js = app->engine->job_system;
  corvane::jrs::ResRef<ai::PhotoFeatures> features = app->extract_features(edit->photo, {});
  std::shared_ptr<Job> job = js.create_job("learn auto edit");
  job->kind = Job::CPU;
  job->cost = 0.0f;
  job->set_fixed_priority(0);
  job->set_dependencies(features);
  // The adjustments are copied at the time of the call, so later changes to the edit do not alter
  // what is learned. The lambda is mutable because it may fill in the camera's white in that copy.
  job->set_task(
      [table = m_table, app, edit, job, model = *edit->adjustments](const ai::PhotoFeatures &f) mutable {
        if (model.source_illuminant.mode == corvane::SourceIlluminant::Mode::CAMERA_GUESS &&
            !model.source_illuminant.xy) {
          model.source_illuminant.xy = f.src_illum_camera_guess;
          // The edit itself is written where its readers live.
          std::shared_ptr<Job> fill = app->engine->job_system.create_job("learn auto edit: camera white");
          fill->kind = Job::GPU;
          fill->cost = 0.001f;
          fill->set_fixed_priority(0);
          fill->set_task([edit, fill, xy = f.src_illum_camera_guess] {
            corvane::SourceIlluminant &s = edit->adjustments->source_illuminant;
            // Tested again on the edit itself, which may have changed since the copy: a white or
            // mode chosen meanwhile is kept.
            if (s.mode == corvane::SourceIlluminant::Mode::CAMERA_GUESS && !s.xy) s.xy = xy;
            return Job::Status::SUCCESS;
          });
          fill->launch();
        }
        const ai::LearnedParameters rows = ai::learn_parameters(f, model);
        ai::ai_log().info("Learned params from photo:\n{}", matrix_text(rows));
        table->add(rows);
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<ai::PhotoFeatures>, Uints<0>>{}, TypeSpec<Types<>, Uints<>>{});
  job->launch();
}

}  // namespace pelmora
