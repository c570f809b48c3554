/*
 * Expands the scalar list into one constant array of rows, each with its limits as doubles and a
 * getter and setter for its model member. Callers walk the rows through the span or find one by
 * key, then pass a model to its function pointers. Writes go through set_clamped, so range and
 * rounding are handled in one place.
 */
#include "corvane/adjustments/ScalarAdjustments.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "corvane/adjustments/AdjustmentsModelData.h"

namespace corvane {
namespace {

// DOUBLE is the fallback for whatever is not int32_t or float, so another type in the list would
// need its own branch.
template <typename T>
constexpr ScalarType type_of() {
  if constexpr (std::is_same_v<T, int32_t>)
    return ScalarType::INT32;
  else if constexpr (std::is_same_v<T, float>)
    return ScalarType::FLOAT;
  else
    return ScalarType::DOUBLE;
}

template <typename T>
void set_clamped(AdjustmentParameter<T> &p, double v) {
  // NaN passes through std::clamp unchanged and has no integer value, so the old setting stays.
  if (std::isnan(v)) return;
  // Clamping comes before rounding, so infinity or 1e12 reaches lround as a limit. For orientation
  // (0 to 8), 1e12 gives 8 and 2.5 gives 3, as halves round away from zero.
  const double within = std::clamp(v, double(p.min), double(p.max));
  if constexpr (std::is_same_v<T, int32_t>)
    p.value = p.clamped(int32_t(std::lround(within)));
  else
    p.value = p.clamped(T(within));
}

namespace g = adjustment_groups;

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// the row.
#define CORVANE_SCALAR_ROW(name, group, type, def, lo, hi, render)                                     \
  ScalarAdjustment{#name,                                                                              \
                   g::group,                                                                           \
                   type_of<type>(),                                                                    \
                   double(def),                                                                        \
                   double(lo),                                                                         \
                   double(hi),                                                                         \
                   [](const AdjustmentsModelData &d) { return double(d.name.value); },                 \
                   [](AdjustmentsModelData &d, double v) { set_clamped(d.name, v); }},
const ScalarAdjustment k_rows[] = {CORVANE_SCALAR_ADJUSTMENTS(CORVANE_SCALAR_ROW)};
#undef CORVANE_SCALAR_ROW

}  // namespace

// The array has static storage, so the span and row pointers stay valid after the call.
std::span<const ScalarAdjustment> scalar_adjustments() { return k_rows; }

// Compares the text, case included, in a linear scan.
const ScalarAdjustment *find_scalar_adjustment(std::string_view key) {
  for (const ScalarAdjustment &row : k_rows)
    if (key == row.key) return &row;
  return nullptr;
}

}  // namespace corvane
