// The engine's named loggers, looked up (or created console-only) on first use.
#pragma once

#include <string>

#include <spdlog/spdlog.h>

namespace corvane {

// Returns the registered logger of that name unchanged, or registers a new
// console-only logger at `level`.
std::shared_ptr<spdlog::logger> get_or_create_logger(const std::string &name,
                                                     spdlog::level::level_enum level);

// Fetches the six engine loggers once, keeping levels set before.
void setup_engine_loggers();

namespace log {
spdlog::logger &cv();        // "cv"
spdlog::logger &pipeline();  // "cv:pipeline"
spdlog::logger &denoise();   // "cv:denoise"
spdlog::logger &halide();    // "cv:halide"
spdlog::logger &ds();        // "cv:ds"
spdlog::logger &jrs();       // "cv:jrs"
}  // namespace log

}  // namespace corvane
