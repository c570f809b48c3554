#include "corvane/common/assert.h"

#include <cstdio>

#include <spdlog/spdlog.h>

void _custom_assert_print(const char *name, const char *condition, const char *description,
                          const char *file, int32_t line) {
  spdlog::default_logger_raw()->critical("{} Assertion failed: {}\nDescription: {}\nLocation: {}:{}\n{}",
                                         name, condition, description, file, line, "");
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger> &l) { l->flush(); });
  std::fflush(stdout);
  std::fflush(stderr);
}
