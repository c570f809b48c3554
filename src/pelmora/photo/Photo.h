// pelmora::photo::Photo: one photo file with its edits, resources, priorities, orientation and lens choice.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/color/ColorInfo.h"
#include "corvane/common/instance_tracker.h"
#include "corvane/integer_memory_usage.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/ai/PhotoFeatures.h"
#include "pelmora/ai/PredictionSet.h"
#include "pelmora/exif/ExifData.h"
#include "pelmora/exif/LensLookup.h"
#include "pelmora/photo/LensChoice.h"
#include "pelmora/photo/PrioritySlots.h"

namespace rawspeed {
class CameraMetaData;
}
namespace corvane {
class Engine;
class EngineDataFrame;
}  // namespace corvane

namespace pelmora {
class ThumbnailProvider;
}

namespace pelmora::photo {

class Edit;
class UnknownKeys;

using CameraMetadataRef = corvane::jrs::ResRef<std::unique_ptr<rawspeed::CameraMetaData>>;
using ExifRef = corvane::jrs::ResRef<std::unique_ptr<pelmora::ExifData>>;
using FeaturesRef = corvane::jrs::ResRef<ai::PhotoFeatures>;

// What reading the sidecar found.
enum class SidecarState : uint8_t {
  ABSENT,   // no sidecar: one default edit
  LOADED,   // its edits, orientation, lens choice and stored features
  DAMAGED,  // unreadable or not a sidecar: one default edit, the file kept as "<sidecar>.bad"
};

class Photo : public corvane::InstanceTracker<Photo>, public PrioritySlots {
 public:
  explicit Photo(std::filesystem::path path);
  ~Photo();
  Photo(const Photo &) = delete;
  Photo &operator=(const Photo &) = delete;

  std::filesystem::path path;
  // Shared with the edits' `photo`: a cycle that whoever drops the photo breaks by emptying
  // this list (the sequence does). The first edit gives the data frame's denoiser settings.
  std::vector<std::shared_ptr<Edit>> edits;
  // Guards `engine_data_frame`, the semaphore token and the EXIF reference.
  std::mutex mutex;
  std::weak_ptr<corvane::EngineDataFrame> engine_data_frame;
  std::shared_ptr<ThumbnailProvider> thumbnail_provider;  // the folder's; may be empty
  // "thumbdb_entry_offset": where the thumbnail database stored the photo's level 3. Held
  // here (under `mutex`), so that the store job stays wanted until it has run.
  corvane::jrs::ResSlot<int64_t> thumbdb_entry_offset_slot;
  corvane::jrs::ResRef<int64_t> thumbdb_entry_offset;
  // "photo_features": READY at once with features read from the sidecar, else made by the analysis.
  corvane::jrs::ResSlot<ai::PhotoFeatures> features_slot;
  FeaturesRef features;
  // Set once the predictions of features read from the sidecar were asked for.
  std::atomic<bool> stored_features_predicted{false};
  // The latest prediction of the analysis or of an automatic edit, replaced whole (from any
  // thread); empty until the first. Not stored in the sidecar.
  std::shared_ptr<const ai::PredictionSet> prediction_set() const {
    std::lock_guard<std::mutex> lock(m_prediction_mutex);
    return m_prediction_set;
  }
  void set_prediction_set(const ai::PredictionSet &set) {
    auto copy = std::make_shared<const ai::PredictionSet>(set);
    std::lock_guard<std::mutex> lock(m_prediction_mutex);
    m_prediction_set = std::move(copy);
  }
  // A copy of the decoded photo's colour information, once it has been shown.
  std::optional<corvane::ds::ColorInfo> color_info;
  // 1 to 8, or -1 when the user has not turned the photo. Read by jobs, so atomic.
  std::atomic<int> user_specified_orientation{-1};
  LensChoice lens_choice;
  // What the sidecar held at its top level and in "lens_correction" that this version does
  // not know, written back by every save; may be null. The edits keep their own.
  std::shared_ptr<const UnknownKeys> unknown_keys;

  // The photo's token of "semaphore photos": the same token while any job still holds it,
  // so that all jobs of the photo count once against the semaphore.
  std::shared_ptr<corvane::jrs::SemaphoreToken> get_semaphore_token(corvane::Engine *engine);

  // Holds the photo weakly: its priority plus `offset`, 0 once it is gone.
  static std::function<int32_t()> create_priority_indicator(const std::shared_ptr<Photo> &photo, int32_t offset);

  // The photo's "exif_data" resource; the job "load exif data" starts on the
  // first call. The photo keeps its own reference, so a prefetch is not
  // cancelled for want of an owner.
  static ExifRef get_exif_data(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system,
                               const CameraMetadataRef &camera_metadata);
  static void request_exif_data(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system,
                                const CameraMetadataRef &camera_metadata);
  // The EXIF record once it is READY without error, else null. Keeps no reference.
  const pelmora::ExifData *exif_if_ready();
  // 1 to 8: the user's choice when set, else the EXIF orientation of the largest image, 1 until EXIF is ready.
  int get_orientation();

  // Sets the pause flag of the data frame while it is alive: its new loading jobs wait.
  void set_loading_paused(bool paused);

  // The sidecar object: "edits" (each with "adjustments" of its modified groups, "rating",
  // "rejected"), "features" when the features resource is READY without error,
  // "user_specified_orientation" and "lens_correction"; at every depth, the members the
  // sidecar it was read from held that this version does not know. Does not fail.
  nlohmann::json to_json() const;
  // The photo's path with ".pma" appended.
  std::filesystem::path sidecar_path() const;
  // Reads the sidecar into the photo's edits, orientation, lens choice and features (the
  // features resource is acquired through `job_system`, which may be null). A photo left
  // without an edit gets one default edit. A damaged sidecar is copied aside before
  // anything can write over it, and logged.
  static SidecarState load_sidecar(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system);
  // Whether a damaged sidecar still waits to be kept as "<sidecar>.bad"; no save replaces it until then.
  bool damaged_sidecar_unkept() const { return m_damaged_sidecar_unkept; }
  // Copies a damaged sidecar aside; true when that is done (or nothing waits).
  bool keep_damaged_sidecar();

  // The database's camera and lens candidates for the record; a camera found
  // becomes the photo's camera.
  LensLookup lookup_lens(const LensFunDatabase &db, const taglore::ExifData &exif);
  // With a lens: its first maker's name and its model become the choice, the
  // switches are stored and the terms of `adjustments` computed (their group
  // marked changed). Without: both names empty, the switches off, the group
  // reset.
  void set_lens_correction(corvane::AdjustmentsModel &adjustments, const LensFunDatabase &db,
                           const LensFunCamera *camera, const LensFunLens *lens, float focal, float f_number,
                           float distance, bool distortion, bool vignetting, bool tca);
  // The switches off; every edit's lens group reset and marked changed, so
  // that its sidecar records the neutral terms.
  void disable_lens_correction();

 private:
  corvane::jrs::ResSlot<std::unique_ptr<pelmora::ExifData>> m_exif_slot;
  ExifRef m_exif;
  std::weak_ptr<corvane::jrs::SemaphoreToken> m_semaphore_token;
  mutable std::mutex m_prediction_mutex;
  std::shared_ptr<const ai::PredictionSet> m_prediction_set;
  bool m_damaged_sidecar_unkept = false;
  std::optional<std::string> m_damaged_sidecar_text;  // what a damaged sidecar held, when it could be read
};

}  // namespace pelmora::photo
