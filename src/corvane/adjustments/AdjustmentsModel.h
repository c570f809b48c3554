// The develop settings of one edit with the mask of groups that differ from a fresh model.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "corvane/adjustments/AdjustmentsModelData.h"
#include "corvane/adjustments/CropGeometry.h"

namespace corvane {

class AdjustmentsModel : public AdjustmentsModelData {
 public:
  AdjustmentsModel();
  AdjustmentsModel(const AdjustmentsModel &) = default;
  AdjustmentsModel &operator=(const AdjustmentsModel &) = default;
  virtual ~AdjustmentsModel() = default;

  void reset();
  void reset_groups(AdjustmentGroups groups);
  // Takes over every group and the other model's mask.
  void copy_from(const AdjustmentsModel &other);
  // Takes over the groups and marks them modified, whether or not they differ.
  void copy_groups_from(const AdjustmentsModel &other, AdjustmentGroups groups);
  CropGeometry crop_parameters() const;
  // Fills the adjustment part of a render's parameters: copied members, source white,
  // the contrast curve and at most RenderParameters::k_max_gradients gradients.
  void compute_render_parameters(RenderParameters &params) const;

  void to_json(nlohmann::json &object, AdjustmentGroups groups) const;
  // Reads what it can, marks the groups read and drops points that do not advance in x.
  AdjustmentGroups from_json(const nlohmann::json &object);

  AdjustmentGroups m_modified_groups = 0;
};

// Removes every point not at least 0.00001 to the right of the one before it.
void remove_non_advancing_points(CurvePoints &points);

}  // namespace corvane
