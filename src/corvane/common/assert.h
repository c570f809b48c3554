// Assertions that stay on in every build: report through one handler, then abort.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace platform {
struct StackTrace;
}

// Logs the failure with a stack trace, flushes every log and shows a modal box.
// Any thread may call it; the caller ends the process.
void _custom_assert_print(const char *name, const char *condition, const char *description,
                          const char *file, int32_t line) noexcept;

#define CV_ASSERT(cond, description)                                                   \
  do {                                                                                 \
    if (!(cond)) [[unlikely]] {                                                        \
      _custom_assert_print("Release", "(" #cond ")", description, __FILE__, __LINE__); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace corvane {

// The message-box text of a failed check, one line per frame after the location.
std::string assertion_box_text(const char *name, const char *condition, const char *description,
                               const char *file, int32_t line, const platform::StackTrace &trace);

}  // namespace corvane
