/*
 * Builds edits with default adjustments, writes them as JSON, turns the photo's orientation and
 * fills in the as-shot white balance. The white is read from the photo by as_shot_white;
 * fill_source_illuminant puts it into a model, and adopt_copied_white_balance clears a foreign
 * value before asking for this photo's own. Orientation lives in the Photo, so a turn shows in all
 * edits that share it.
 */
#include "pelmora/photo/Edit.h"

#include <nlohmann/json.hpp>

#include "corvane/datasource/ExifColorInfo.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/UnknownKeys.h"

namespace pelmora::photo {
namespace {

// A scan makes an edit per photo: copying a fresh model is cheaper than building one.
const corvane::AdjustmentsModel &fresh_model() {
  // Built once, on first use, which C++ makes thread-safe. Each edit takes a copy, so changes
  // never reach this one.
  static const corvane::AdjustmentsModel model;
  return model;
}

}  // namespace

Edit::Edit(std::shared_ptr<Photo> photo_)
    : photo(std::move(photo_)), adjustments(std::make_shared<corvane::AdjustmentsModel>(fresh_model())) {
  // A null photo is accepted and leaves both texts empty; the rotate methods do need a photo.
  if (photo) {
    name = photo->path.filename().string();
    path_utf8 = photo->path.string();
  }
  for (size_t i = 0; i < intent_caches.size(); ++i) intent_caches[i].name = intent_name(Intent(i));
}

std::function<int32_t()> Edit::create_priority_indicator(const std::shared_ptr<Edit> &edit, int32_t offset) {
  return [weak = std::weak_ptr<Edit>(edit), offset]() -> int32_t {
    const std::shared_ptr<Edit> e = weak.lock();
    return e ? e->get_priority() + offset : 0;
  };
}

nlohmann::json Edit::to_json() const {
  nlohmann::json stored = nlohmann::json::object();
  // Without a model, "adjustments" is still written, as an empty object.
  if (adjustments) adjustments->to_json(stored, adjustments->m_modified_groups);
  nlohmann::json object = {{"adjustments", std::move(stored)}, {"rating", int(rating)}, {"rejected", rejected}};
  if (unknown_keys) unknown_keys->write_into(object);
  return object;
}

int rotated_orientation(int orientation, bool clockwise) {
  // Index = EXIF orientation: a quarter turn applied after the stored transform. The upright
  // cycle is 1 6 3 8, the mirrored one 2 7 4 5.
  static constexpr int k_clockwise[9] = {6, 6, 7, 8, 5, 2, 3, 4, 1};
  // The inverse of the table above: clockwise 1 gives 6, and here 6 gives 1.
  static constexpr int k_counter_clockwise[9] = {8, 8, 5, 6, 7, 4, 1, 2, 3};
  // After this, entry 0 of the tables is not reached; it is there so that the orientation can be
  // the index.
  if (orientation < 1 || orientation > 8) orientation = 1;
  return clockwise ? k_clockwise[orientation] : k_counter_clockwise[orientation];
}

void Edit::rotate_left() { photo->user_specified_orientation.store(rotated_orientation(photo->get_orientation(), false)); }

void Edit::rotate_right() { photo->user_specified_orientation.store(rotated_orientation(photo->get_orientation(), true)); }

bool Edit::fill_source_illuminant(corvane::AdjustmentsModel *model, bool overwrite) {
  corvane::SourceIlluminant &source = model->source_illuminant;
  // True means nothing is left to fill in: a white not taken from the camera is the user's
  // business and stays, even with `overwrite`.
  if (source.mode != corvane::SourceIlluminant::Mode::CAMERA_GUESS) return true;
  if (source.xy.has_value() && !overwrite) return true;
  const std::optional<Eigen::Vector2d> white = as_shot_white();
  // A white already in the model survives a failed overwrite.
  if (!white) return false;
  source.xy = *white;
  return true;
}

std::optional<Eigen::Vector2d> Edit::as_shot_white() {
  if (!photo) return std::nullopt;
  // A decoder that found no white leaves zeros, which no conversion survives.
  auto usable = [](const Eigen::Vector2d &xy) -> std::optional<Eigen::Vector2d> {
    // Both coordinates must be above zero, as turning a chromaticity into XYZ divides by y.
    if (!xy.allFinite() || xy[0] <= 0 || xy[1] <= 0) return std::nullopt;
    return xy;
  };
  if (photo->color_info)
    if (std::optional<Eigen::Vector2d> xy = usable(Eigen::Vector2d(photo->color_info->illuminant_xy))) return xy;
  if (const pelmora::ExifData *exif = photo->exif_if_ready()) {
    corvane::ds::ColorInfo from_exif;
    if (corvane::ds::decode_exif_color_info(*exif, from_exif).has_value())
      return usable(Eigen::Vector2d(from_exif.illuminant_xy));
  }
  return std::nullopt;
}

void Edit::adopt_copied_white_balance(corvane::AdjustmentsModel *model) {
  if (model->source_illuminant.mode != corvane::SourceIlluminant::Mode::CAMERA_GUESS) return;
  // Cleared first, so if this photo's white cannot be read yet, the field stays empty instead of
  // keeping the other photo's value.
  model->source_illuminant.xy.reset();
  fill_source_illuminant(model, false);
}

}  // namespace pelmora::photo
