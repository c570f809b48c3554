/*
 * Checks the fixed-width text for byte counts and the terminal colour codes around it.
 */
#include "corvane/common/format_bytes.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

// The cases sit on both sides of each switch: 900 bytes, 500 * 1024 = 512000 bytes, and 999 *
// 1048576 = 1047527424 bytes. One byte more moves to the next unit, so 512001 prints as 0.5 MB.
TEST(FormatBytes, PicksTheUnitAtEachEdge) {
  struct Case {
    uint64_t bytes;
    const char *expected;
  } const cases[] = {
      {0, "     0  B"},          {900, "   900  B"},          {901, "   0.9 kB"},
      {512000, " 500.0 kB"},     {512001, "   0.5 MB"},       {1047527424, " 999.0 MB"},
      {1047527425, "   1.0 GB"}, {uint64_t(20) << 30, "  20.0 GB"},
  };
  for (const Case &c : cases) EXPECT_EQ(corvane::format_bytes(c.bytes, false), c.expected) << c.bytes;
}

TEST(FormatBytes, ColoursRunFromGreenToRed) {
  EXPECT_EQ(corvane::format_bytes(10, true), "\x1b[38;2;80;255;80m    10  B\x1b[0m");
  // log10(1e6 + 1) is just above 6: red and green both near the middle.
  EXPECT_EQ(corvane::format_bytes(1000000, true), "\x1b[38;2;167;167;80m   1.0 MB\x1b[0m");
  EXPECT_EQ(corvane::format_bytes(uint64_t(1) << 30, true), "\x1b[38;2;255;80;80m   1.0 GB\x1b[0m");
}

}  // namespace
