/*
 * Covers the error type and the result that carries it: the printed form, the recorded source
 * location, and the value and error states.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace corvane {
namespace {

TEST(ErrorText, PrintsOnlyTheFieldsThatAreSet) {
  struct Case {
    Error error;
    std::string text;
  };
  Error with_reason("filesystem", "No such file or directory", 2, "cannot open 'x'");
  Error with_system("directory_scan", "cannot create iterator",
                    std::make_error_code(std::errc::permission_denied));
  // Set fields print in a fixed order: category, code, system error, message, reason. An empty
  // message leaves no stray comma.
  const Case cases[] = {
      {Error("jrs", "job did not produce product"), "Error{jrs, job did not produce product}"},
      {Error("libraw", "open_buffer failed", -100009), "Error{libraw, code=-100009, open_buffer failed}"},
      {Error("presets", ""), "Error{presets}"},
      {Error(), "Error{}"},
      {with_reason, "Error{filesystem, code=2, No such file or directory, reason=cannot open 'x'}"},
      {with_system, "Error{directory_scan, system_error=13:Permission denied, cannot create iterator}"},
  };
  for (const auto &c : cases) EXPECT_EQ(fmt::format("{}", c.error), c.text);
}

TEST(ErrorLocation, RecordsTheConstructingSite) {
  // The error must be constructed on the very next line, or the expected number is off.
  const int line = __LINE__ + 1;
  Error e("jrs", "x");
  EXPECT_EQ(e.location.line(), static_cast<unsigned>(line));
  // gtest puts the body of a TEST into a method called `TestBody`.
  EXPECT_NE(std::string(e.location.function_name()).find("TestBody"), std::string::npos);
}

TEST(Result, HoldsValueOrError) {
  Result<int> ok = 5;
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok.value(), 5);
  Result<int> bad = Error("demosaic", "too small");
  ASSERT_TRUE(bad.is_error());
  EXPECT_STREQ(bad.error().category, "demosaic");
  Result<void> done;
  EXPECT_TRUE(done.has_value());
  // A default-constructed `Result<void>` is a success, and index 0 is the value alternative.
  EXPECT_EQ(done.index(), 0u);
  Result<std::string> moved = std::string("pixels");
  std::string taken = std::move(moved).value();
  EXPECT_EQ(taken, "pixels");
}

}  // namespace
}  // namespace corvane
