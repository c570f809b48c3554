// corvane::outside_text: text from outside the program (paths, file contents, the command line) made fit for one log line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace corvane {

// Longer outside texts are cut to this many bytes of input.
inline constexpr std::size_t k_outside_text_limit = 1024;

// Control characters (C0, DEL and the UTF-8 encoded C1 range), bytes that are not UTF-8
// and the backslash are escaped ("\n", "\t", "\x1b", "\\"), so such a text can neither
// start a line of its own nor steer a terminal. Text beyond `limit` bytes is cut at a
// character boundary and the length of the whole is added: "... (5242880 bytes)".
std::string outside_text(std::string_view text, std::size_t limit = k_outside_text_limit);

// An outside text as a log argument, escaped by outside_text only when the line is written:
// a line of a level that is off costs nothing. It refers to the text, so it lives within
// the call: log.debug("Loading {}", corvane::outside(path.string())).
struct OutsideText {
  std::string_view text;
};
inline OutsideText outside(std::string_view text) { return {text}; }
inline OutsideText outside(const char *text) { return {text != nullptr ? std::string_view(text) : std::string_view()}; }

}  // namespace corvane

template <>
struct fmt::formatter<corvane::OutsideText> : fmt::formatter<std::string_view> {
  template <typename Ctx>
  auto format(const corvane::OutsideText &outside, Ctx &ctx) const {
    const std::string escaped = corvane::outside_text(outside.text);
    return fmt::formatter<std::string_view>::format(escaped, ctx);
  }
};
