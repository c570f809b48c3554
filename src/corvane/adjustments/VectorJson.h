// Fixed-size vectors as JSON arrays of numbers, read with a strict length check.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <stdexcept>
#include <string>

#include <Eigen/Core>
#include <nlohmann/json.hpp>

namespace pelmora {

// Elements of an array, members of an object, 0 for null, 1 for anything else.
inline size_t json_element_count(const nlohmann::json &value) {
  if (value.is_null()) return 0;
  if (value.is_array() || value.is_object()) return value.size();
  return 1;
}

// Converts with the JSON library and refuses what is not a finite value of
// the type: NaN and infinity must never reach a setting, nor 1e300 as a float.
template <typename Scalar>
Scalar finite_number(const nlohmann::json &value) {
  // A double is a measured value: true is no number for it, though the library would take it.
  if constexpr (std::is_same_v<Scalar, double>)
    if (value.is_boolean()) throw nlohmann::json::type_error::create(302, "type must be number, but is boolean", nullptr);
  if constexpr (std::is_floating_point_v<Scalar>) {
    if (value.is_number_float()) {
      const double d = value.get<double>();
      if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<Scalar>::max()))
        throw std::runtime_error("not a finite number");
      return Scalar(d);
    }
  }
  return value.get<Scalar>();
}

// Reads exactly N numbers; the target changes only when all of them converted.
template <typename Scalar, int N, int Options>
void read_fixed_vector(const nlohmann::json &value, Eigen::Matrix<Scalar, N, 1, Options> &target) {
  const size_t count = json_element_count(value);
  if (count != size_t(N))
    throw std::runtime_error("Expected array of length " + std::to_string(N) + ", instead got " +
                             std::to_string(count));
  Eigen::Matrix<Scalar, N, 1, Options> read;
  for (int i = 0; i < N; ++i) read[i] = finite_number<Scalar>(value[size_t(i)]);
  target = read;
}

template <typename Scalar, int N, int Options>
void write_fixed_vector(nlohmann::json &value, const Eigen::Matrix<Scalar, N, 1, Options> &v) {
  value = nlohmann::json::array();
  for (int i = 0; i < N; ++i) value.push_back(double(v[i]));
}

inline void to_json(nlohmann::json &j, const Eigen::Vector2f &v) { write_fixed_vector(j, v); }
inline void to_json(nlohmann::json &j, const Eigen::Vector2d &v) { write_fixed_vector(j, v); }
inline void from_json(const nlohmann::json &j, Eigen::Vector2f &v) { read_fixed_vector(j, v); }
inline void from_json(const nlohmann::json &j, Eigen::Vector2d &v) { read_fixed_vector(j, v); }

}  // namespace pelmora
