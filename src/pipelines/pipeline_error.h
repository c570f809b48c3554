// Turns an entry point's return code into a corvane::Result for its caller.
#pragma once

#include <source_location>
#include <string>

#include "base/result.h"

namespace corvane::pipelines {

// 0 is success; any other code becomes an Error of `category` with the
// reason "halide pipeline error" and the code kept.
inline Result<void> pipeline_result(int code, const char *category, std::string message,
                                    std::source_location loc = std::source_location::current()) {
  if (code == 0) return {};
  return Error(category, std::move(message), code, "halide pipeline error", loc);
}

}  // namespace corvane::pipelines
