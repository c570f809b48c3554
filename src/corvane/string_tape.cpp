/*
 * Packs strings one after another into a fixed array; later appends leave earlier strings
 * untouched.
 */
#include "corvane/string_tape.h"

#include <algorithm>
#include <cstring>

namespace corvane {

const char *StringTape::append(std::string_view text) {
  if (m_used >= k_capacity - 1) return "<no-space-left-on-string-tape>";
  const size_t room = size_t(k_capacity - m_used);
  char *start = m_chars + m_used;
  const size_t stored = std::min(text.size() + 1, room);
  std::memcpy(start, text.data(), std::min(text.size(), room));
  // Replaces the last copied character when the text is cut: ten bytes left hold nine characters.
  start[stored - 1] = '\0';
  m_used = uint16_t(m_used + stored);
  return start;
}

}  // namespace corvane
