// The JSON value helpers of the analysis records: strict fixed-size arrays, lists read element by
// element, and the loading of one key that logs and skips a missing or bad value.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <nlohmann/json.hpp>

#include "corvane/adjustments/VectorJson.h"
#include "pelmora/ai/AiLog.h"
#include "pelmora/ai/Face.h"

namespace pelmora {

void to_json(nlohmann::json &j, const Eigen::Vector3d &v);
void to_json(nlohmann::json &j, const Eigen::Matrix3d &m);
void from_json(const nlohmann::json &j, Eigen::Vector3d &v);
// Entries are stored as they are read, row by row: a bad element leaves those before it replaced.
void from_json(const nlohmann::json &j, Eigen::Matrix3d &m);

// Single values as the JSON library converts them, with two guards: a double takes no
// boolean, and a number too large for the field is refused instead of overflowing it.
void read_json_value(const nlohmann::json &j, float &out);
void read_json_value(const nlohmann::json &j, double &out);
void read_json_value(const nlohmann::json &j, int32_t &out);
void read_json_value(const nlohmann::json &j, bool &out);
void read_json_value(const nlohmann::json &j, std::string &out);
template <typename T>
  requires requires(const nlohmann::json &j, T &t) { pelmora::from_json(j, t); }
void read_json_value(const nlohmann::json &j, T &out) {
  pelmora::from_json(j, out);
}

// Loads `key` of `value` into `field` through `convert(json, field)`: an absent key is logged
// at debug level, a failing conversion at error level; nothing escapes.
template <typename T, typename Convert>
void load_json_key(const nlohmann::json &value, const char *key, T &field, Convert &&convert) {
  const nlohmann::json *member = nullptr;
  if (value.is_object())
    if (const auto it = value.find(key); it != value.end()) member = &*it;
  if (member == nullptr) {
    ai::pm_log().debug("Failed to load {}: key not found", key);
    return;
  }
  try {
    convert(*member, field);
  } catch (const std::exception &e) {
    ai::pm_log().error("Failed to load {}: {}", key, e.what());
  } catch (...) {
    ai::pm_log().error("Failed to load {}: {}", key, "unknown error");
  }
}

template <typename T>
void load_json_key(const nlohmann::json &value, const char *key, T &field) {
  load_json_key(value, key, field, [](const nlohmann::json &j, T &out) { read_json_value(j, out); });
}

// A growable list from an array: every element becomes an entry through `reader`, which reports
// its own problems. Anything but an array leaves the list as it was.
template <typename T, typename Reader>
void load_json_list(const nlohmann::json &value, std::vector<T> &list, Reader &&reader) {
  if (!value.is_array()) return;
  list.clear();
  list.reserve(value.size());
  for (const nlohmann::json &element : value) {
    T item{};
    reader(element, item);
    list.push_back(std::move(item));
  }
}

// A fixed-capacity list from an array through a throwing `reader`: an exception ends the
// reading with the elements before it kept; elements beyond the capacity are ignored.
template <typename T, uint8_t Capacity, typename Reader>
void load_json_list(const nlohmann::json &value, ai::FixedList<T, Capacity> &list, Reader &&reader) {
  if (!value.is_array()) return;
  list.count = 0;
  for (const nlohmann::json &element : value) {
    if (list.count >= Capacity) break;
    T item{};
    reader(element, item);
    list.push_back(item);
  }
}

}  // namespace pelmora
