/*
 * Checks that a guard writes 0 to a stored setting when disabled and puts the user's value back on
 * restore or on destruction. The guard owns its store, so the fake keeps the value and the write
 * log in the test's own variables, which must outlive the guard. The last test runs the guard that
 * create() returns and looks at its flag and its log output.
 */
#include "pelmora/touchpad_guard.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

using pelmora::TouchpadSensitivityGuard;

struct FakeStore : TouchpadSensitivityGuard::Store {
  FakeStore(std::optional<uint32_t> *value, std::vector<uint32_t> *writes) : value(value), writes(writes) {}
  std::optional<uint32_t> read() override { return *value; }
  void write(uint32_t v) override {
    writes->push_back(v);
    *value = v;
  }
  std::optional<uint32_t> *value;
  std::vector<uint32_t> *writes;
};

TEST(TouchpadGuard, AppliesOnceAndRestoresTheUsersValue) {
  struct Case {
    const char *name;
    std::optional<uint32_t> user_value;
    std::vector<uint32_t> writes;  // after disable, disable, restore, restore
  };
  // With a user value of 1, disable writes 0 and restore writes 2, then 1; the repeated calls add
  // nothing. The user's value has to be read before the 0 goes out, or the last write would be 0.
  const Case cases[] = {
      {"user value 1", 1u, {0, 2, 1}},
      {"user value 0 is written after the default", 0u, {0, 2, 0}},
      {"a missing value leaves the default", std::nullopt, {0, 2, 2}},
  };
  for (const Case &c : cases) {
    std::optional<uint32_t> value = c.user_value;
    std::vector<uint32_t> writes;
    TouchpadSensitivityGuard guard(std::make_unique<FakeStore>(&value, &writes));
    guard.restore();
    EXPECT_TRUE(writes.empty()) << c.name << ": restore without apply writes nothing";
    guard.disable();
    guard.disable();
    EXPECT_TRUE(guard.applied());
    guard.restore();
    guard.restore();
    EXPECT_FALSE(guard.applied());
    EXPECT_EQ(writes, c.writes) << c.name;
  }
}

TEST(TouchpadGuard, DestructionRestores) {
  std::optional<uint32_t> value = 1u;
  std::vector<uint32_t> writes;
  {
    TouchpadSensitivityGuard guard(std::make_unique<FakeStore>(&value, &writes));
    guard.disable();
    EXPECT_EQ(value, 0u);
  }
  // Leaving the scope destroyed the guard without a call to restore(), so this write came from its
  // destructor.
  EXPECT_EQ(value, 1u);
}

// Nothing outside the program changes here; the log says why, once.
TEST(TouchpadGuard, ThisPlatformsGuardChangesNothingAndSaysSoOnce) {
  pm_test::LogCapture log;
  auto first = TouchpadSensitivityGuard::create();
  auto second = TouchpadSensitivityGuard::create();
  first->disable();
  EXPECT_TRUE(first->applied());
  first->restore();
  EXPECT_FALSE(first->applied());
  EXPECT_EQ(log.count("Touchpad guard: "), 1u);
}

}  // namespace
