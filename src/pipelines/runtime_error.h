// The pipeline runtime's error hook: logs each message and lets the failing
// call return its code to the caller instead of ending the process.
#pragma once

namespace corvane::pipelines {

// Logs `message` on "cv:halide" at critical level, then returns.
void log_runtime_error(void *user_context, const char *message);

// Installs log_runtime_error with halide_set_error_handler.
void install_runtime_error_handler();

}  // namespace corvane::pipelines
