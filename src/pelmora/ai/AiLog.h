// The loggers of the analysis: "pm:ai" for its own lines, "pm" (the default) for the JSON helpers'.
#pragma once

#include <spdlog/spdlog.h>

namespace pelmora::ai {

spdlog::logger &ai_log();  // "pm:ai"
spdlog::logger &pm_log();  // "pm"

}  // namespace pelmora::ai
