/*
 * Pairs the settings data with a mask of modified groups. Operations that change the settings run
 * the data half through AdjustmentsModelData or the JSON functions and then adjust the mask:
 * resets clear bits, partial copies and loads add them, and a full copy takes the other model's
 * mask. Writing a public member directly leaves the mask as it is.
 */
#include "corvane/adjustments/AdjustmentsModel.h"

#include <nlohmann/json.hpp>

#include "corvane/adjustments/AdjustmentsJson.h"

namespace corvane {

AdjustmentsModel::AdjustmentsModel() { AdjustmentsModelData::reset_groups(adjustment_groups::ALL_GROUPS); }

void AdjustmentsModel::reset() {
  AdjustmentsModelData::reset_groups(adjustment_groups::ALL_GROUPS);
  m_modified_groups = 0;
}

void AdjustmentsModel::reset_groups(AdjustmentGroups groups) {
  AdjustmentsModelData::reset_groups(groups);
  m_modified_groups &= ~groups;
}

void AdjustmentsModel::copy_from(const AdjustmentsModel &other) {
  AdjustmentsModelData::copy_groups_from(other, adjustment_groups::ALL_GROUPS);
  m_modified_groups = other.m_modified_groups;
}

void AdjustmentsModel::copy_groups_from(const AdjustmentsModel &other, AdjustmentGroups groups) {
  AdjustmentsModelData::copy_groups_from(other, groups);
  m_modified_groups |= groups;
}

CropGeometry AdjustmentsModel::crop_parameters() const {
  const double aspect =
      crop_aspect_ratio > 0.0 ? crop_aspect_ratio : (crop_aspect_ratio == -2.0 ? -2.0 : -1.0);
  return CropGeometry(crop_translate, crop_rotation.value, crop_skew, crop_perspective_correction,
                      aspect, crop_scale.value);
}

void AdjustmentsModel::to_json(nlohmann::json &object, AdjustmentGroups groups) const {
  corvane::to_json(object, static_cast<const AdjustmentsModelData &>(*this), groups);
}

AdjustmentGroups AdjustmentsModel::from_json(const nlohmann::json &object) {
  const AdjustmentGroups read = corvane::from_json(object, static_cast<AdjustmentsModelData &>(*this));
  m_modified_groups |= read;
  // Runs on these five lists whether or not their keys were read.
  for (CurvePoints *points : {&smart_curve, &homomorphic_curve, &hsl_hh_curve, &hsl_hs_curve, &hsl_hl_curve})
    remove_non_advancing_points(*points);
  // A tone curve needs two points; one left by the cleanup would flatten the image.
  if (smart_curve.size() < 2) smart_curve = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  return read;
}

void remove_non_advancing_points(CurvePoints &points) {
  for (size_t i = 1; i < points.size();) {
    // After an erase i stays, so the next point is compared with the last one kept: x values 0,
    // 0.5, 0.5, 0.4, 1 become 0, 0.5, 1.
    if (points[i - 1].x() >= points[i].x() - 0.00001f)
      points.erase(points.begin() + ptrdiff_t(i));
    else
      ++i;
  }
}

}  // namespace corvane
