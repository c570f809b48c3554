// Setting values to and from text: the parsers and formatters the setting types share.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Optional sign, then decimal digits only. Throws std::invalid_argument with "null or empty
// string argument", "sign character only.", "invalid input string" or, for a number beyond
// 32 bits, "number out of range".
int parse_int(std::string_view text);
// The C library's atof: longest valid prefix, 0.0 when there is none; never fails.
float parse_float(const std::string &text);
// y/1/t/on/yes/true and no/off/false/n/0/f, letter case included; else std::invalid_argument
// "not a boolean".
bool parse_bool(std::string_view text);

std::string format_int(int value);
std::string format_bool(bool value);
// Six decimals, as "%f".
std::string format_float(float value);

}  // namespace pelmora
