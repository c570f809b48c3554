#include "pelmora/ai/PhotoFeatures.h"

#include <exception>

#include "corvane/adjustments/Base64Json.h"
#include "corvane/adjustments/JsonInteger.h"
#include "corvane/adjustments/VectorJson.h"

namespace pelmora::ai {
namespace {

constexpr size_t k_histogram_entries = 4096;
constexpr int32_t k_version_major = 0;
constexpr int32_t k_version_minor = 21;

// An integer field takes an integer or a truncated floating value; beyond the type, its end.
void read_int(const nlohmann::json &object, const char *key, int32_t &out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return;
  out = corvane::saturated_int32(*it);
}

// A float field keeps its value when the number is no float's.
void read_float(const nlohmann::json &object, const char *key, float &out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return;
  try {
    out = pelmora::finite_number<float>(*it);
  } catch (const std::exception &) {
  }
}

size_t histogram_entries(const nlohmann::json &object) {
  const auto it = object.find("raw_histogram");
  if (it == object.end() || !it->is_string()) return 0;
  try {
    return corvane::base64_decode(it->get_ref<const std::string &>()).size() / 2;
  } catch (const std::exception &) {
    return 0;
  }
}

}  // namespace

bool PhotoFeatures::load_checked(const nlohmann::json &value) {
  if (!value.is_object()) return false;
  read_int(value, "version_major", version_major);
  read_int(value, "version_minor", version_minor);
  read_float(value, "aspect", aspect);
  if (version_major != k_version_major || version_minor != k_version_minor ||
      histogram_entries(value) != k_histogram_entries)
    return false;
  stored = value;
  return true;
}

void to_json(nlohmann::json &j, const PhotoFeatures &features) {
  if (features.stored.is_object()) {
    j = features.stored;  // byte for byte what was read: nothing here changes stored features
    return;
  }
  j = nlohmann::json::object();
  j["version_major"] = features.version_major;
  j["version_minor"] = features.version_minor;
  j["aspect"] = double(features.aspect);
}

bool from_a_newer_analysis(const nlohmann::json &value) {
  if (!value.is_object()) return false;
  int32_t major = 0, minor = 0;
  read_int(value, "version_major", major);
  read_int(value, "version_minor", minor);
  return major > k_version_major || (major == k_version_major && minor > k_version_minor);
}

}  // namespace pelmora::ai
