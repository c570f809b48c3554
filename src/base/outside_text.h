// corvane::outside_text: text from outside the program (paths, file contents, the command line) made fit for one log line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// Longer outside texts are cut to this many bytes of input.
inline constexpr std::size_t k_outside_text_limit = 1024;

// Control characters (C0, DEL and the UTF-8 encoded C1 range), bytes that are not UTF-8
// and the backslash are escaped ("\n", "\t", "\x1b", "\\"), so such a text can neither
// start a line of its own nor steer a terminal. Text beyond `limit` bytes is cut at a
// character boundary and the length of the whole is added: "... (5242880 bytes)".
std::string outside_text(std::string_view text, std::size_t limit = k_outside_text_limit);

}  // namespace corvane
