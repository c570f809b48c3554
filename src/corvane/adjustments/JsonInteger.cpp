/*
 * Turns a JSON number into an int32_t by finding which of the library's number kinds it holds and
 * clamping in that kind's own width before narrowing.
 */
#include "corvane/adjustments/JsonInteger.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace corvane {

int32_t saturated_int32(const nlohmann::json &v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) throw std::runtime_error("not a finite number");
    // Limits are tested before the cast, because casting an out-of-range double is undefined: 3e9
    // gives INT32_MAX, -2.7 gives -2.
    if (d >= double(INT32_MAX)) return INT32_MAX;
    if (d <= double(INT32_MIN)) return INT32_MIN;
    return int32_t(std::trunc(d));
  }
  // Must precede is_number_integer, which is also true for unsigned values: 2^63 read as int64_t
  // would be negative.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    return u > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(u);
  }
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    return i > INT32_MAX ? INT32_MAX : (i < INT32_MIN ? INT32_MIN : int32_t(i));
  }
  return v.get<int32_t>();  // booleans, and the library's type error for the rest
}

}  // namespace corvane
