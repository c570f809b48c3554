/*
 * Checks a stored analysis record, fills its exposure data from EXIF and derives the values that
 * judge a photo: a quality score, face and object counts, and whether a record is too new. Absent
 * EXIF rationals become NaN, which the JSON code stores as null.
 */
#include "pelmora/ai/PhotoFeatures.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "corvane/adjustments/JsonInteger.h"
#include "pelmora/ai/PhotoFeaturesJson.h"
#include "pelmora/exif/ExifData.h"

namespace pelmora::ai {
namespace {

constexpr size_t k_histogram_entries = 4096;

float rational_value(const taglore::Field<taglore::Rational> &field) {
  if (!field.is_set) return std::numeric_limits<float>::quiet_NaN();
  return float(field.value.numerator) / float(field.value.denominator);
}

}  // namespace

bool PhotoFeatures::load_checked(const nlohmann::json &value) {
  // The fields are overwritten before the check, so a false result still leaves this object
  // changed. A key that is missing keeps the earlier value, and the check then sees that value.
  from_json(value, *this);
  return version_major == 0 && version_minor == 21 && raw_histogram.size() == k_histogram_entries;
}

float PhotoFeatures::quality_score() const {
  const float y = float(nonclipping_mean_color[1]);
  const float fraction = float(nonclipping_fraction);
  const double gain = std::pow(2.0, double(iso / -100.0f));
  // The small addend keeps the logarithm finite for a mean of 0.
  const float l = std::log(float(double(y) * gain) + 1e-8f);
  // Maps logarithms from -12 to -4 onto 0 to 1: -8 gives 0.5. A NaN passes through clamp
  // unchanged, hence the test that follows.
  float q = std::clamp((l + 12.0f) * 0.125f, 0.0f, 1.0f);
  // Statistics of a photo without a usable pixel are not numbers: such a photo scores 0.
  if (!std::isfinite(q)) q = 0.0f;
  // Squaring punishes clipping: q 0.8 with half the pixels usable scores 0.2.
  const float score = q * fraction * fraction;
  return std::isfinite(score) ? score : 0.0f;
}

void PhotoFeatures::set_exposure_info(const pelmora::ExifData &exif) {
  iso = exif.iso_speed.is_set ? float(exif.iso_speed.value) : 100.0f;
  f_stop = rational_value(exif.f_number);
  focal_length = rational_value(exif.focal_length);
  exposure_time = rational_value(exif.exposure_time);
}

int count_confident_faces(const PhotoFeatures &features) {
  // The comparison is strict, so a NaN confidence is not counted.
  return int(std::count_if(features.faces.begin(), features.faces.end(),
                           [](const Face &f) { return f.face_rectangle.confidence > 0.6f; }));
}

int count_confident_objects(const PhotoFeatures &features) {
  return int(std::count_if(features.objects.begin(), features.objects.end(),
                           [](const DetectedObject &o) { return o.confidence > 0.5f; }));
}

bool from_a_newer_analysis(const nlohmann::json &value) {
  if (!value.is_object()) return false;
  // A missing, non-numeric or unconvertible version counts as 0, so a damaged record is not
  // mistaken for a newer one.
  auto version = [&](const char *key) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_number()) return int32_t(0);
    try {
      return corvane::saturated_int32(*it);
    } catch (const std::exception &) {
      return int32_t(0);
    }
  };
  const int32_t major = version("version_major"), minor = version("version_minor");
  // 0.22 and 1.0 are newer; 0.21 and 0.3 are not.
  return major > 0 || (major == 0 && minor > 21);
}

}  // namespace pelmora::ai
