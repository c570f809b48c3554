// pelmora::ai::PhotoFeatures: what the analysis knows about a photo, stored under "features" in its sidecar.
//
// The analysis fills the record's fields. Until it exists here the record keeps
// the stored object whole, so that features read from a sidecar survive every
// later save of it.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace pelmora::ai {

struct PhotoFeatures {
  int32_t version_major = 0;
  int32_t version_minor = 0;
  float aspect = 1.5f;
  nlohmann::json stored;  // the "features" object as it was read

  // Reads the object into the record; true only for features of version 0.21 whose
  // histogram holds 4096 entries. Logs nothing.
  bool load_checked(const nlohmann::json &value);
};

// The "features" object of the sidecar.
void to_json(nlohmann::json &j, const PhotoFeatures &features);

// Whether a "features" object names a version after the one this analysis writes: a later
// version may read what this one cannot.
bool from_a_newer_analysis(const nlohmann::json &value);

}  // namespace pelmora::ai
