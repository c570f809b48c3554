// corvane::format_string: printf-style formatting into a std::string, for job names.
#pragma once

#include <string>

namespace corvane {

// An encoding error yields the format text itself rather than a retry loop.
std::string format_string(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace corvane
