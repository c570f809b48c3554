/*
 * Converts vectors, matrices and single values to and from JSON, throwing on what cannot be
 * converted. Matrix entries pass through the same scalar reader as lone numbers, so both obey the
 * same rules. The exceptions are meant for a caller such as load_json_key, which logs them.
 */
#include "pelmora/ai/JsonValue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pelmora {
namespace {

void check_length(const nlohmann::json &j, size_t n) {
  const size_t count = json_element_count(j);
  if (count != n)
    throw std::runtime_error("Expected array of length " + std::to_string(n) + ", instead got " +
                             std::to_string(count));
}

}  // namespace

void to_json(nlohmann::json &j, const Eigen::Vector3d &v) { write_fixed_vector(j, v); }

void to_json(nlohmann::json &j, const Eigen::Matrix3d &m) {
  j = nlohmann::json::array();
  // Written row by row through indices, since Eigen stores columns first by default and a raw dump
  // would be transposed.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) j.push_back(m(r, c));
}

void from_json(const nlohmann::json &j, Eigen::Vector3d &v) { read_fixed_vector(j, v); }

void from_json(const nlohmann::json &j, Eigen::Matrix3d &m) {
  // Checked before the first write, so a wrong length leaves `m` untouched.
  check_length(j, 9);
  for (size_t i = 0; i < 9; ++i) {
    double entry = 0.0;
    read_json_value(j[i], entry);
    // Entry 5 goes to row 1, column 2.
    m(int(i / 3), int(i % 3)) = entry;
  }
}

void read_json_value(const nlohmann::json &j, float &out) { out = finite_number<float>(j); }

void read_json_value(const nlohmann::json &j, double &out) { out = finite_number<double>(j); }

void read_json_value(const nlohmann::json &j, int32_t &out) {
  // For example, -2.7 becomes -2 and 3e9 becomes 2147483647.
  if (j.is_number_float()) {
    const double d = j.get<double>();
    if (!std::isfinite(d)) throw std::runtime_error("not a finite number");
    // Truncated toward zero; a value past the range takes its end instead of overflowing.
    out = int32_t(std::clamp(std::trunc(d), double(std::numeric_limits<int32_t>::min()),
                             double(std::numeric_limits<int32_t>::max())));
    return;
  }
  // Has to come before the signed test, which is also true for unsigned numbers: 2^63 read as
  // int64_t would turn negative and end up at the minimum.
  if (j.is_number_unsigned()) {
    out = int32_t(std::min<uint64_t>(j.get<uint64_t>(), uint64_t(std::numeric_limits<int32_t>::max())));
    return;
  }
  if (j.is_number_integer()) {
    out = int32_t(std::clamp<int64_t>(j.get<int64_t>(), std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max()));
    return;
  }
  out = j.get<int32_t>();  // booleans, and the library's type error for the rest
}

void read_json_value(const nlohmann::json &j, bool &out) { out = j.get<bool>(); }

void read_json_value(const nlohmann::json &j, std::string &out) { out = j.get<std::string>(); }

}  // namespace pelmora
