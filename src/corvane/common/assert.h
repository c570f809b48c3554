// Assertions that stay on in every build: report through one handler, then abort.
#pragma once

#include <cstdint>
#include <cstdlib>

// Logs the failure with a stack trace, flushes every log and shows a modal box.
void _custom_assert_print(const char *name, const char *condition, const char *description,
                          const char *file, int32_t line);

#define CV_ASSERT(cond, description)                                                   \
  do {                                                                                 \
    if (!(cond)) [[unlikely]] {                                                        \
      _custom_assert_print("Release", "(" #cond ")", description, __FILE__, __LINE__); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)
