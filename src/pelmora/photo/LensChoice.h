// pelmora::photo::LensChoice: the lens a photo is corrected for, and its "lens_correction" JSON form.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "pelmora/exif/LensFunDatabase.h"

namespace pelmora::photo {

// Its numbers are always finite: a value that is not is refused where it is set
// (lens_value, from_json), since JSON would store it as null.
struct LensChoice {
  std::string lens_maker, lens_model;  // empty: no lens chosen
  bool distortion = false, vignetting = false, tca = false;
  const LensFunCamera *camera = nullptr;  // the camera the last look-up found; not stored
  float focal = 0, f_number = 0, distance = 0, crop_factor = 0;  // 0: unknown
  float max_valid_r = 16.0f;
};

// A focal length, f-number, distance or crop factor as the choice takes it: one
// that is not finite ("n/0" of a record, a float overflow) is refused, and 0
// (unknown) is taken instead.
float lens_value(float value);

// {"lens_maker", "lens_model", "focal", "f_number", "distance", "crop_factor",
// "distortion", "vignetting", "tca", "max_valid_r"}. Names are made valid
// UTF-8 (bad bytes become U+FFFD), so that dumping the object never fails.
nlohmann::json to_json(const LensChoice &choice);
// Reads what is there and of the right type; the rest keeps its value. A
// number is of the right type only when it fits a float (1e39 does not).
void from_json(const nlohmann::json &object, LensChoice &choice);

// The text with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace pelmora::photo
