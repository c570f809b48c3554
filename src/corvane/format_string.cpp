/*
 * Formats into a string with a first guess at the length and one retry at the exact length.
 */
#include "corvane/format_string.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace corvane {

std::string format_string(const char *format, ...) {
  if (format == nullptr) return {};
  std::string out(std::max<size_t>(30, std::strlen(format)), '\0');
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so the retry needs its own copy.
  va_list retry;
  va_copy(retry, args);
  int n = std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  if (n < 0) {
    va_end(retry);
    return format;
  }
  // For 100 characters and a buffer of 30, n is 100 and the text is cut, so it is formatted again.
  if (size_t(n) > out.size()) {
    out.resize(size_t(n));
    n = std::vsnprintf(out.data(), out.size() + 1, format, retry);
  }
  va_end(retry);
  out.resize(n < 0 ? 0 : size_t(n));
  return out;
}

}  // namespace corvane
