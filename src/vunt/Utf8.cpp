/*
 * Decodes UTF-8 by hand for repair, cutting and steps between code points. `sequence_length` does
 * the strict check; `make_valid` and `cut_at_boundary` walk the text with it and count an invalid
 * byte as a unit of its own. The next and previous steps look at continuation bits alone, so they
 * also move through malformed text.
 */
#include "vunt/Utf8.h"

#include <cstdint>

namespace vunt::utf8 {

size_t sequence_length(std::string_view s, size_t i) {
  if (i >= s.size()) return 0;
  const uint8_t c = uint8_t(s[i]);
  size_t n;
  uint32_t cp;
  if (c < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, so they are left out here.
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const uint8_t d = uint8_t(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not valid.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

std::string make_valid(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = sequence_length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

size_t cut_at_boundary(std::string_view s, size_t bytes) {
  if (bytes >= s.size()) return s.size();
  size_t end = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n = sequence_length(s, i);
    if (n == 0) n = 1;
    // A sequence that would cross the limit is dropped whole: three 3-byte characters cut at 8
    // bytes give 6.
    if (i + n > bytes) break;
    i += n;
    end = i;
  }
  return end;
}

size_t next_boundary(std::string_view s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

size_t previous_boundary(std::string_view s, size_t i) {
  if (i == 0) return 0;
  if (i > s.size()) i = s.size();
  --i;
  while (i > 0 && (uint8_t(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace vunt::utf8
