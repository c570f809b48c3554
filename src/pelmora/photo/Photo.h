// pelmora::photo::Photo: one photo file with its edits, EXIF record and lens choice.
//
// The photo library grows this type; what is here is what the EXIF loading
// and the lens corrections need: the path, the edits, the priority slots the
// EXIF job is ordered by, the "exif_data" resource and the lens choice.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/common/instance_tracker.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/exif/ExifData.h"
#include "pelmora/exif/LensLookup.h"
#include "pelmora/photo/LensChoice.h"

namespace rawspeed {
class CameraMetaData;
}

namespace pelmora::photo {

class Edit;

using CameraMetadataRef = corvane::jrs::ResRef<std::unique_ptr<rawspeed::CameraMetaData>>;
using ExifRef = corvane::jrs::ResRef<std::unique_ptr<pelmora::ExifData>>;

enum PrioritySlot : uint8_t { DEVELOP = 0, GRID = 1, PRELOAD = 2, SPARE = 3 };
inline constexpr int32_t k_no_priority = -9999999;

class Photo : public corvane::InstanceTracker<Photo> {
 public:
  explicit Photo(std::filesystem::path path);
  ~Photo();

  std::filesystem::path path;
  std::vector<std::shared_ptr<Edit>> edits;
  std::mutex mutex;

  // Job priority: the largest slot, 90000 less where the slot's mask bit is clear.
  std::array<std::atomic<int32_t>, 4> priorities{k_no_priority, k_no_priority, k_no_priority, k_no_priority};
  std::atomic<uint16_t> priority_mask{0xffff};
  int32_t get_priority() const;
  // Holds the photo weakly: its priority plus `offset`, 0 once it is gone.
  static std::function<int32_t()> create_priority_indicator(const std::shared_ptr<Photo> &photo, int32_t offset);

  // The photo's "exif_data" resource; the job "load exif data" starts on the
  // first call. The photo keeps its own reference, so a prefetch is not
  // cancelled for want of an owner.
  static ExifRef get_exif_data(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system,
                               const CameraMetadataRef &camera_metadata);
  static void request_exif_data(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system,
                                const CameraMetadataRef &camera_metadata);
  // 1 to 8: the user's choice when set, else the EXIF orientation of the largest image, 1 until EXIF is ready.
  int get_orientation();
  int user_specified_orientation = -1;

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
  LensChoice lens_choice;

 private:
  corvane::jrs::ResSlot<std::unique_ptr<pelmora::ExifData>> m_exif_slot;
  ExifRef m_exif;
};

}  // namespace pelmora::photo
