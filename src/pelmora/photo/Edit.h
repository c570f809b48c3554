// pelmora::photo::Edit: one edit of a photo: its adjustments, rating, priorities and cached renders.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <Eigen/Core>
#include <nlohmann/json_fwd.hpp>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/photo/Intent.h"
#include "pelmora/photo/PrioritySlots.h"

namespace corvane {
struct EngineFrame;
namespace gpu {
class Texture;
}
}  // namespace corvane

namespace pelmora::photo {

class Photo;
class UnknownKeys;

class Edit : public PrioritySlots {
 public:
  // The engine frame and the render texture of one intent, both held weakly: they live as
  // long as some handle, plugin or job holds them.
  struct IntentCache {
    const char *name = "";
    std::mutex texture_mutex;
    std::weak_ptr<corvane::gpu::Texture> texture;  // guarded by texture_mutex
    std::mutex frame_mutex;
    std::weak_ptr<corvane::EngineFrame> frame;  // guarded by frame_mutex
  };

  // A default edit of the photo. It does not add itself to the photo's edits, so that
  // preview edits never reach the sidecar.
  explicit Edit(std::shared_ptr<Photo> photo);
  Edit(const Edit &) = delete;
  Edit &operator=(const Edit &) = delete;

  std::shared_ptr<Photo> photo;
  std::shared_ptr<corvane::AdjustmentsModel> adjustments;
  int8_t rating = 0;  // 0 to 5
  bool rejected = false;
  std::string name;       // the photo's file name in UTF-8; the tile's label when not empty
  std::string path_utf8;  // the photo's path, for log lines
  float auto_edit_confidence = -1.0f;  // an automatic edit writes 0 or more
  std::array<IntentCache, k_intent_count> intent_caches;
  // What the edit's object in the sidecar held that this version does not know; may be null.
  std::shared_ptr<const UnknownKeys> unknown_keys;

  IntentCache &intent_cache(Intent intent) { return intent_caches[size_t(intent)]; }

  // The edit's object in the sidecar: "adjustments" of its modified groups, "rating",
  // "rejected", and the members its sidecar held that this version does not know.
  nlohmann::json to_json() const;

  // Holds the edit weakly: its priority plus `offset`, 0 once it is gone.
  static std::function<int32_t()> create_priority_indicator(const std::shared_ptr<Edit> &edit, int32_t offset);

  // A quarter turn of the photo from its current orientation, stored as the user's choice:
  // counter-clockwise 1 8 3 6 and 2 5 4 7, clockwise the other way round.
  void rotate_left();
  void rotate_right();

  // When `adjustments` (this edit's or another's, a preset's for a preview) follows the
  // camera's white balance without a chromaticity, or `overwrite` is set, takes the as-shot
  // white from the photo's colour information, else from its EXIF record. False while
  // neither can give one. The value is derived, so no group is marked modified.
  bool fill_source_illuminant(corvane::AdjustmentsModel *adjustments, bool overwrite);
  // The camera's as-shot white: from the photo's colour information, else from its EXIF
  // record; none while neither can give one.
  std::optional<Eigen::Vector2d> as_shot_white();
  // After white balance came from another photo (a paste, a preset): a white that follows
  // the camera is this photo's as-shot white, not the other's; unknown until it can be read.
  void adopt_copied_white_balance(corvane::AdjustmentsModel *adjustments);
};

// The orientation after a quarter turn clockwise (`clockwise`) or counter-clockwise; values
// outside 1..8 count as 1.
int rotated_orientation(int orientation, bool clockwise);

}  // namespace pelmora::photo
