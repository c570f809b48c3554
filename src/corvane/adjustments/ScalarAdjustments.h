// corvane::ScalarAdjustment: the scalar adjustments as a table to look up by key and read or set by row.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "corvane/adjustments/AdjustmentGroups.h"

namespace corvane {

struct AdjustmentsModelData;

enum class ScalarType : uint8_t { INT32, FLOAT, DOUBLE };

struct ScalarAdjustment {
  const char *key;  // JSON key and member name
  AdjustmentGroups group;
  ScalarType type;
  double default_value;
  double min;
  double max;
  double (*get)(const AdjustmentsModelData &data);
  // Clamped into the range; integers round to the nearest.
  void (*set)(AdjustmentsModelData &data, double value);
};

// Every row, in the order of the table (ScalarAdjustmentTable.h).
std::span<const ScalarAdjustment> scalar_adjustments();
// The row of that key, or null.
const ScalarAdjustment *find_scalar_adjustment(std::string_view key);

}  // namespace corvane
