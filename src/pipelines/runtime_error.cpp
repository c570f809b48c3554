/*
 * Logs runtime failures without their trailing newlines and returns, so the failing pipeline call
 * can hand its code back.
 */
#include "pipelines/runtime_error.h"

#include <string_view>

#include <HalideRuntime.h>

#include "base/log.h"

namespace corvane::pipelines {

void log_runtime_error(void *, const char *message) {
  // A string_view must not be built from null.
  std::string_view text = message != nullptr ? message : "";
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  log::halide().critical("{}", text);
}

void install_runtime_error_handler() { halide_set_error_handler(&log_runtime_error); }

}  // namespace corvane::pipelines
