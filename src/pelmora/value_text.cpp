/*
 * Converts setting values between text and int, bool or float. The int and bool parsers throw on
 * text they do not accept, while the float parser falls back to 0.0.
 */
#include "pelmora/value_text.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

namespace pelmora {

int parse_int(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("null or empty string argument");
  bool negative = false;
  size_t i = 0;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
    if (text.size() == 1) throw std::invalid_argument("sign character only.");
  }
  // Accumulated negatively so that INT_MIN fits.
  int value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw std::invalid_argument("invalid input string");
    const int digit = c - '0';
    // Tests whether value * 10 - digit stays at or above INT_MIN without computing it, as signed
    // overflow is undefined. The division rounds toward zero: for digit 8 the limit is -214748364,
    // so "-2147483648" passes; for digit 9 it is -214748363, so "-2147483649" throws.
    if (value < (INT_MIN + digit) / 10) throw std::invalid_argument("number out of range");
    value = value * 10 - digit;
  }
  if (negative) return value;
  // "2147483648" without a minus gets here as INT_MIN, whose negation does not fit an int.
  if (value == INT_MIN) throw std::invalid_argument("number out of range");
  return -value;
}

float parse_float(const std::string &text) { return static_cast<float>(std::atof(text.c_str())); }

bool parse_bool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kTrue{"y", "1", "t", "on", "yes", "true"};
  static constexpr std::array<std::string_view, 6> kFalse{"no", "off", "false", "n", "0", "f"};
  for (std::string_view word : kTrue)
    if (text == word) return true;
  for (std::string_view word : kFalse)
    if (text == word) return false;
  throw std::invalid_argument("not a boolean");
}

std::string format_int(int value) { return fmt::format("{}", value); }

std::string format_bool(bool value) { return value ? "true" : "false"; }

std::string format_float(float value) {
  char buf[64];
  // The largest float prints 39 digits, a point and six decimals, so 64 bytes hold it with sign
  // and terminator.
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
  return buf;
}

}  // namespace pelmora
