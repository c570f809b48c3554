/*
 * Checks corvane::format_string with printf-style patterns, from an empty result to one of over
 * 300 characters, and with an argument that cannot be converted.
 */
#include "corvane/format_string.h"

#include <clocale>

#include <gtest/gtest.h>

namespace {

TEST(FormatString, FormatsJobNamesOfAnyLength) {
  EXPECT_EQ(corvane::format_string("Create LoD %zu", size_t(3)), "Create LoD 3");
  EXPECT_EQ(corvane::format_string("load_df_step_%zu_%s", size_t(0), "load_file"), "load_df_step_0_load_file");
  const std::string long_name(300, 'n');
  EXPECT_EQ(corvane::format_string("%s/%d", long_name.c_str(), 7), long_name + "/7");
  EXPECT_EQ(corvane::format_string("%s", ""), "");
}

TEST(FormatString, EncodingErrorEndsInsteadOfGrowingForEver) {
  // In the C locale the conversion fails, and the unformatted pattern comes back.
  std::setlocale(LC_ALL, "C");
  const wchar_t bad[] = {wchar_t(0xD800), 0};  // a lone surrogate cannot be converted
  EXPECT_EQ(corvane::format_string("name %ls", bad), "name %ls");
}

}  // namespace
