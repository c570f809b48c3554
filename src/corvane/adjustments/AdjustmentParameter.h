// One develop setting with its default and range; assignment clamps into the range.
#pragma once

#include <algorithm>

namespace corvane {

template <typename T>
struct AdjustmentParameter {
  T default_value;
  T min;
  T max;
  T value;

  AdjustmentParameter(T default_value_, T min_, T max_)
      : default_value(default_value_), min(min_), max(max_), value(default_value_) {}
  AdjustmentParameter(const AdjustmentParameter &) = default;

  // Takes only the other value, clamped into this record's own range.
  AdjustmentParameter &operator=(const AdjustmentParameter &other) {
    value = clamped(other.value);
    return *this;
  }

  T clamped(T v) const { return std::max(min, std::min(v, max)); }
  void reset() { value = default_value; }
};

}  // namespace corvane
