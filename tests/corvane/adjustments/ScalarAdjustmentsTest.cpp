// The table of scalar adjustments: each row's key, range and default are those of the model
// it sets, each round-trips through the adjustments JSON alone in its group, and sets clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/ScalarAdjustments.h"

namespace corvane {
namespace {

using nlohmann::json;

// A value inside the range and away from the default, as the row's type stores it.
double inside(const ScalarAdjustment &row) {
  double v = row.min + 0.37 * (row.max - row.min);
  if (row.type == ScalarType::INT32) v = std::round(v);
  if (v == row.default_value) v = row.max;
  if (row.type == ScalarType::FLOAT) v = double(float(v));
  return v;
}

TEST(ScalarAdjustments, EveryRowDescribesTheMemberItSets) {
  const AdjustmentsModel fresh;
  std::set<std::string> keys;
  EXPECT_EQ(scalar_adjustments().size(), 28u);
  for (const ScalarAdjustment &row : scalar_adjustments()) {
    SCOPED_TRACE(row.key);
    EXPECT_TRUE(keys.insert(row.key).second) << "key twice";
    EXPECT_EQ(find_scalar_adjustment(row.key), &row);
    EXPECT_EQ(row.get(fresh), row.default_value);
    EXPECT_LE(row.min, row.default_value);
    EXPECT_LE(row.default_value, row.max);
    EXPECT_NE(row.group & adjustment_groups::ALL_GROUPS, 0u);
    // Resetting the row's group brings back its default, and nothing else does.
    AdjustmentsModel m;
    row.set(m, inside(row));
    m.reset_groups(adjustment_groups::ALL_GROUPS & ~row.group);
    EXPECT_EQ(row.get(m), inside(row));
    m.reset_groups(row.group);
    EXPECT_EQ(row.get(m), row.default_value);
  }
  EXPECT_EQ(find_scalar_adjustment("no_such_adjustment"), nullptr);
}

TEST(ScalarAdjustments, EveryRowRoundTripsAloneInItsGroup) {
  for (const ScalarAdjustment &row : scalar_adjustments()) {
    SCOPED_TRACE(row.key);
    AdjustmentsModel m;
    row.set(m, inside(row));
    json object = json::object();
    m.to_json(object, row.group);
    ASSERT_TRUE(object.contains(row.key));
    EXPECT_EQ(object[row.key].get<double>(), inside(row));
    if (row.type == ScalarType::INT32) {
      EXPECT_TRUE(object[row.key].is_number_integer());
    }

    AdjustmentsModel back;
    const AdjustmentGroups read = back.from_json(json{{row.key, object[row.key]}});
    EXPECT_EQ(read, row.group);
    EXPECT_EQ(row.get(back), inside(row));
    // Another group's copy leaves it, its own takes it.
    AdjustmentsModel other;
    other.copy_groups_from(m, adjustment_groups::ALL_GROUPS & ~row.group);
    EXPECT_EQ(row.get(other), row.default_value);
    other.copy_groups_from(m, row.group);
    EXPECT_EQ(row.get(other), inside(row));
  }
}

TEST(ScalarAdjustments, SettingClampsIntoTheRangeAndIgnoresNaN) {
  for (const ScalarAdjustment &row : scalar_adjustments()) {
    SCOPED_TRACE(row.key);
    AdjustmentsModel m;
    row.set(m, row.max + 1000.0);
    EXPECT_EQ(row.get(m), row.max);
    row.set(m, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(row.get(m), row.min);
    row.set(m, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(row.get(m), row.min);
  }
  AdjustmentsModel m;
  find_scalar_adjustment("orientation")->set(m, 5.6);
  EXPECT_EQ(m.orientation.value, 6);
}

}  // namespace
}  // namespace corvane
