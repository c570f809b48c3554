/*
 * Checks the conversion of bools, ints and floats from text and back to text. The parsers treat
 * bad input differently: parse_bool and parse_int throw std::invalid_argument with a fixed
 * message, while parse_float returns what it could read, or 0. error_of turns such a throw into a
 * string, so the tests can compare messages directly.
 */
#include "pelmora/value_text.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using pelmora::parse_bool;
using pelmora::parse_float;
using pelmora::parse_int;

// Catches std::invalid_argument alone. Another type, such as std::out_of_range for a number too
// large, would escape and fail the test.
template <typename F>
std::string error_of(F &&f) {
  try {
    f();
  } catch (const std::invalid_argument &e) {
    return e.what();
  }
  return "<no error>";
}

TEST(ParseBool, AcceptsExactlyTheListedWords) {
  for (const char *word : {"y", "1", "t", "on", "yes", "true"}) EXPECT_TRUE(parse_bool(word)) << word;
  for (const char *word : {"no", "off", "false", "n", "0", "f"}) EXPECT_FALSE(parse_bool(word)) << word;
  for (const char *word : {"True", "TRUE", "", " true", "2", "nope"})
    EXPECT_EQ(error_of([&] { parse_bool(word); }), "not a boolean") << word;
}

TEST(ParseInt, ParsesSignedDecimals) {
  // The smallest int is spelled -2147483647 - 1 because 2147483648 does not fit an int before the
  // minus is applied.
  const std::pair<const char *, int> cases[] = {
      {"+12", 12}, {"-7", -7}, {"0", 0}, {"007", 7}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto &[text, value] : cases) EXPECT_EQ(parse_int(text), value) << text;
}

TEST(ParseInt, RejectsMalformedTextAndOverflow) {
  const std::pair<const char *, const char *> cases[] = {
      {"", "null or empty string argument"},
      {"-", "sign character only."},
      {"+", "sign character only."},
      {" 5", "invalid input string"},
      {"5 ", "invalid input string"},
      {"1e3", "invalid input string"},
      {"+-3", "invalid input string"},
      {"abc", "invalid input string"},
      // A number that does not fit is refused, never wrapped.
      {"2147483648", "number out of range"},
      {"-2147483649", "number out of range"},
      {"99999999999", "number out of range"},
  };
  // The messages keep the causes apart: "-" is a lone sign, "+-3" is malformed, and 2147483648 is
  // well formed but one above the largest int.
  for (const auto &[text, message] : cases) EXPECT_EQ(error_of([&] { parse_int(text); }), message) << text;
}

TEST(ParseFloat, TakesTheLongestPrefixAndNeverFails) {
  EXPECT_FLOAT_EQ(parse_float("2.5ms"), 2.5f);
  EXPECT_FLOAT_EQ(parse_float("abc"), 0.0f);
  // Leading spaces are skipped here, whereas parse_int refuses " 5".
  EXPECT_FLOAT_EQ(parse_float("  -1.25"), -1.25f);
  EXPECT_FLOAT_EQ(parse_float(""), 0.0f);
}

TEST(FormatValue, WritesTheConfigForms) {
  EXPECT_EQ(pelmora::format_float(2.0f), "2.000000");
  EXPECT_EQ(pelmora::format_float(0.1f), "0.100000");
  EXPECT_EQ(pelmora::format_int(-42), "-42");
  EXPECT_EQ(pelmora::format_bool(true), "true");
  EXPECT_EQ(pelmora::format_bool(false), "false");
  // A saved float reads back to the same text, so loading it changes nothing.
  for (float v : {2.0f, 0.5f, 1.1f, 4.999f})
    EXPECT_EQ(pelmora::format_float(parse_float(pelmora::format_float(v))), pelmora::format_float(v));
}

}  // namespace
