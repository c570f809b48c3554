// The Application's feature extraction requests: one "feature_extraction" job per photo, and
// predictions for features that came from the photo's sidecar.
#include <fmt/format.h>

#include "corvane/common/assert.h"
#include "corvane/common/timer_suite.h"
#include "corvane/engine.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/ai/AiLog.h"
#include "pelmora/ai/LearnedParameters.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {

namespace {

using corvane::jrs::Job;
using corvane::jrs::ResRef;
using corvane::jrs::Signal;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using Lod = std::unique_ptr<corvane::EngineDataFrameLOD>;
using Suite = std::unique_ptr<ai::FeatureExtractorSuite>;

// Faces are sought on the finest level (shrunk to at least 1500 px wide by the suite); the
// statistics on the thumbnail level.
constexpr size_t k_face_level = 0;
constexpr float k_hook_job_cost = 0.001f;

// A hook of the event bus run on the main thread, after `after` when given. The job holds
// itself until it has run: a waiting job without products has no other owner. At shutdown
// the last jobs run after the bus is gone; `fire` checks for it.
template <typename Fire>
void fire_on_main_thread(Application *app, const char *name, const ResRef<Signal> *after, ResRef<Signal> *done,
                         Fire fire) {
  corvane::jrs::JobSystem &js = app->engine->job_system;
  std::shared_ptr<Job> job = js.create_job(name);
  // The GPU kind is what brings the hook to the main thread.
  job->kind = Job::GPU;
  job->cost = k_hook_job_cost;
  job->set_fixed_priority(50000);
  // The task's signature and its TypeSpecs have to match the dependencies and products at compile
  // time, so each combination of `after` and `done` needs its own lambda.
  if (after != nullptr && done != nullptr) {
    job->set_dependencies(*after);
    job->set_products(*done);
    // The signal is set after `fire` has returned, so a job that depends on `done` cannot start
    // while the hook is still running.
    job->set_task([fire, job](const Signal &, ResRef<Signal> &out) { fire(), out.set_value(Signal{}); },
                  TypeSpec<Types<Signal>, Uints<0>>{}, TypeSpec<Types<Signal>, Uints<0>>{});
  } else if (after != nullptr) {
    job->set_dependencies(*after);
    job->set_task([fire, job](const Signal &) { fire(); }, TypeSpec<Types<Signal>, Uints<0>>{},
                  TypeSpec<Types<>, Uints<>>{});
  } else if (done != nullptr) {
    job->set_products(*done);
    job->set_task([fire, job](ResRef<Signal> &out) { fire(), out.set_value(Signal{}); }, TypeSpec<Types<>, Uints<>>{},
                  TypeSpec<Types<Signal>, Uints<0>>{});
  } else {
    job->set_task([fire, job] {
      fire();
      return Job::Status::SUCCESS;
    });
  }
  job->launch();
}

ResRef<Signal> make_signal(corvane::jrs::JobSystem &js, const char *name) {
  corvane::jrs::ResSlot<Signal> slot;
  slot.make_signal(name);
  // The slot is local and ends with this call; the returned reference carries the signal on.
  // Whether acquire created it is of no interest, as nobody else can know this slot.
  return slot.acquire(&js, true).first;
}

// The features as the predictors see them: the stored record with the photo's exposure info.
void predict_into(photo::Photo &photo, ai::PhotoFeatures features, const ExifData *exif) {
  // `features` is this function's own copy, so adding the exposure info leaves the stored record
  // unchanged. With a null `exif` the prediction goes ahead on what the record already holds.
  if (exif != nullptr) features.set_exposure_info(*exif);
  ai::PredictionSet predictions;
  ai::predict_default(predictions, features);
  photo.set_prediction_set(predictions);
}

}  // namespace

// Returns at once with a reference that may not be ready yet. The slot decides who does the work:
// the call that gets CREATED builds the job, and later calls share its reference.
corvane::jrs::ResRef<ai::PhotoFeatures> Application::extract_features(const std::shared_ptr<photo::Photo> &photo,
                                                 std::shared_ptr<corvane::jrs::SemaphoreToken> token) {
  corvane::jrs::JobSystem &js = engine->job_system;
  auto [features, op] = photo->features_slot.acquire(&js, true);
  // The exchange comes last in the condition, so the flag is set only when the features are ready
  // and have no predictions. It returns the old value: the first caller gets false and starts the
  // prediction, the next gets true and does not.
  if (op != corvane::jrs::AcquireOp::CREATED) {
    // Features from the sidecar are ready at once: they still need their predictions.
    if (features.state() == corvane::jrs::ResourceState::READY && !photo->prediction_set() &&
        !photo->stored_features_predicted.exchange(true))
      predict_stored_features(photo, features);
    return features;
  }
  photo->features = features;

  EngineDataFrameHandle thumbnail = get_thumbnail_data_frame(photo, token);
  corvane::LodRef face_level = engine->get_lod(thumbnail.edf, k_face_level, token);
  photo::ExifRef exif = photo::Photo::get_exif_data(photo, &js, engine->camera_metadata);

  std::shared_ptr<Job> job = js.create_job("feature_extraction");
  job->description = photo->path.filename().string();
  job->kind = Job::CPU;
  job->cost = 1.0f;
  // A negative `ai_semaphore` means there is none; the test also keeps such a value from reaching
  // the cast to uint8_t.
  if (ai_semaphore >= 0) job->semaphore_token = js.make_semaphore_token(uint8_t(ai_semaphore));
  job->cb_priority = photo::Photo::create_priority_indicator(photo, 0);
  // The order must match the task's parameters and its TypeSpec. The last two have the same type,
  // so swapping them would still compile, but faces would be sought on the thumbnail level and the
  // statistics taken from the finest one.
  job->set_dependencies(feature_extractors, thumbnail.edf->color_info, exif, thumbnail.lod_chain[0], face_level);
  job->set_products(features);
  job->set_task(
      [this, edf = thumbnail.edf, weak = std::weak_ptr<photo::Photo>(photo)](
          const Suite &suite, const corvane::ds::ColorInfo &color_info, const std::unique_ptr<ExifData> &exif_data,
          const Lod &lod, const Lod &face_lod, ResRef<ai::PhotoFeatures> &out) {
        // The waiting job does not keep the photo alive. If the photo is gone, the task stops
        // before either hook is launched, so listeners do not hear of a change that never comes.
        // From here on `p` holds the photo, and the hooks hold it as well.
        std::shared_ptr<photo::Photo> p = weak.lock();
        if (!p) return Job::Status::CANCELLED;
        // The worker does not wait for this hook. Only the "changed" hook depends on the signal,
        // which keeps the two in order on the main thread even when the extraction finishes first.
        ResRef<Signal> changing = make_signal(engine->job_system, "features_changing");
        fire_on_main_thread(this, "e_features_changing", nullptr, &changing,
                            [this, p] { if (event_bus) event_bus->e_features_changing(p); });

        ai::PhotoFeatures f;
        f.src_illum_camera_guess = color_info.illuminant_xy;
        corvane::TimerSuite timers("pm:ai", "feature_extraction", p->path.filename().string());
        suite->extract(f, color_info, timers, *lod, p->get_orientation(), face_lod.get());
        // Has to come before the prediction, which reads the exposure info from `f`.
        f.set_exposure_info(*exif_data);
        ai::PredictionSet predictions;
        ai::predict_default(predictions, f);
        // The predictions are stored before the features become ready. In the other order, a call
        // to extract_features in between would see ready features without predictions, take them
        // for stored ones and launch a second prediction.
        p->set_prediction_set(predictions);
        out.set_value(std::move(f));

        // Launched after the predictions and features are set, so listeners find both in place.
        fire_on_main_thread(this, "e_features_changed", &changing, nullptr,
                            [this, p] { if (event_bus) event_bus->e_features_changed(p); });
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<Suite, corvane::ds::ColorInfo, std::unique_ptr<ExifData>, Lod, Lod>, Uints<0, 0, 0, 0, 0>>{},
      TypeSpec<Types<ai::PhotoFeatures>, Uints<0>>{});
  job->launch();
  return features;
}

// The short way for features that are already there: no image levels and no extractor are needed,
// only the EXIF data. Listeners get just the "changed" hook, as the features themselves stay the
// same.
void Application::predict_stored_features(const std::shared_ptr<photo::Photo> &photo,
                                          const photo::FeaturesRef &features) {
  corvane::jrs::JobSystem &js = engine->job_system;
  photo::ExifRef exif = photo::Photo::get_exif_data(photo, &js, engine->camera_metadata);
  std::shared_ptr<Job> job = js.create_job("feature_prediction");
  job->description = photo->path.filename().string();
  job->kind = Job::CPU;
  job->cost = 0.01f;
  job->cb_priority = photo::Photo::create_priority_indicator(photo, 0);
  // As an optional dependency the EXIF data reaches the task as a Result that may hold an error,
  // so a photo without readable EXIF data still gets its predictions. In extract_features the same
  // data is a plain dependency.
  const ResRef<std::unique_ptr<ExifData>, corvane::jrs::k_optional> optional_exif(exif);
  job->set_dependencies(features, optional_exif);
  job->set_task(
      // Held by its own task until it has run, having no products.
      [this, job, weak = std::weak_ptr<photo::Photo>(photo)](const ai::PhotoFeatures &f,
                                                        corvane::Result<const std::unique_ptr<ExifData> *> exif_data) {
        std::shared_ptr<photo::Photo> p = weak.lock();
        if (!p) return Job::Status::CANCELLED;
        // Two things can be missing, the Result's value and the record its pointer should hold.
        // Both are passed on as null, which predict_into takes as "no exposure info".
        predict_into(*p, f, exif_data && *exif_data.value() ? exif_data.value()->get() : nullptr);
        // Runs after the predictions are stored. There is no earlier hook to wait for, hence no
        // `after`.
        fire_on_main_thread(this, "e_features_changed", nullptr, nullptr,
                            [this, p] { if (event_bus) event_bus->e_features_changed(p); });
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<ai::PhotoFeatures, std::unique_ptr<ExifData>>, Uints<0, corvane::jrs::k_optional>>{},
      TypeSpec<Types<>, Uints<>>{});
  job->launch();
}

}  // namespace pelmora
