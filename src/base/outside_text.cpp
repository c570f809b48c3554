/*
 * Copies text piece by piece into a form that fits one line. Printable ASCII and the sequences
 * utf8_sequence_length() accepts pass unchanged; other bytes go through escape_byte() one at a
 * time. The limit counts input bytes, so escaped output may be longer.
 */
#include "base/outside_text.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

namespace corvane {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence_length(std::string_view s) {
  // `s` must not be empty: the lead byte is read unchecked.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  std::size_t n = 0;
  uint32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  // Drops the length bits: for E2 82 AC, 0xE2 & 0x0F = 2, and the loop makes 0x20AC.
  uint32_t cp = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // `min` refuses overlong forms: E0 80 AF decodes to 0x2F, below 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp <= 0x9F) return 0;  // C1 controls: escaped byte by byte like any control
  return n;
}

void escape_byte(std::string &out, unsigned char c) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\\': out += "\\\\"; return;
    default: fmt::format_to(std::back_inserter(out), "\\x{:02x}", c);
  }
}

}  // namespace

std::string outside_text(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit) + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      if (i + 1 > limit) break;
      out += char(c);
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const std::size_t n = utf8_sequence_length(text.substr(i)); n > 0) {
        if (i + n > limit) break;
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    if (i + 1 > limit) break;
    escape_byte(out, c);
    ++i;
  }
  // Only a break at the limit leaves input over.
  if (i < text.size()) fmt::format_to(std::back_inserter(out), "... ({} bytes)", text.size());
  return out;
}

}  // namespace corvane
