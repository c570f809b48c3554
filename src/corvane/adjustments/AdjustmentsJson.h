// The adjustments object of sidecars and presets: writing by group, reading key by key.
#pragma once

#include <nlohmann/json.hpp>

#include "corvane/adjustments/AdjustmentsModelData.h"

namespace corvane {

// Sets the keys of the groups in the mask; other members of the object stay.
void to_json(nlohmann::json &object, const AdjustmentsModelData &data, AdjustmentGroups groups);
// Reads every key it finds; a missing or bad key is logged and keeps its value.
// Returns the groups of which at least one key was read. Never throws.
AdjustmentGroups from_json(const nlohmann::json &object, AdjustmentsModelData &data);

// Element forms. The record readers (heal spot, gradients, delta) log and go on
// per key; the others throw on a malformed value and leave the target as it was.
void to_json(nlohmann::json &j, color::ResponseDomain domain);
void to_json(nlohmann::json &j, const SourceIlluminant &source);
void from_json(const nlohmann::json &j, SourceIlluminant &source);
void to_json(nlohmann::json &j, const HealSpot &spot);
void from_json(const nlohmann::json &j, HealSpot &spot);
void to_json(nlohmann::json &j, const GradientDelta &delta);
void from_json(const nlohmann::json &j, GradientDelta &delta);
void to_json(nlohmann::json &j, const LinearGradient &gradient);
void from_json(const nlohmann::json &j, LinearGradient &gradient);
void to_json(nlohmann::json &j, const EllipticalGradient &gradient);
void from_json(const nlohmann::json &j, EllipticalGradient &gradient);
void to_json(nlohmann::json &j, const LensDistortion &lens);
void from_json(const nlohmann::json &j, LensDistortion &lens);
void to_json(nlohmann::json &j, const LensVignetting &lens);
void from_json(const nlohmann::json &j, LensVignetting &lens);
void to_json(nlohmann::json &j, const LensTca &lens);
void from_json(const nlohmann::json &j, LensTca &lens);
void to_json(nlohmann::json &j, const Eigen::Vector3f &v);
void from_json(const nlohmann::json &j, Eigen::Vector3f &v);
void to_json(nlohmann::json &j, const Eigen::Vector4f &v);
void from_json(const nlohmann::json &j, Eigen::Vector4f &v);

}  // namespace corvane
