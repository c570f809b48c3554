// The JSON form of the analysis records: the "features" member of a photo's sidecar.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "pelmora/ai/PhotoFeatures.h"

namespace pelmora::ai {

// Sixteen keys, sorted; empty lists and an empty histogram stay null, NaN becomes null.
void to_json(nlohmann::json &j, const PhotoFeatures &features);
// Each key on its own: a missing or bad value is logged and leaves its field as it was.
// Null exposure values (what the EXIF data lacked) read back as not-a-number, quietly.
void from_json(const nlohmann::json &j, PhotoFeatures &features);
void to_json(nlohmann::json &j, const DetectedObject &object);
void from_json(const nlohmann::json &j, DetectedObject &object);
void to_json(nlohmann::json &j, const Face &face);
void from_json(const nlohmann::json &j, Face &face);

}  // namespace pelmora::ai
