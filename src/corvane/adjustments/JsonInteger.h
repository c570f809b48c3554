// saturated_int32: a JSON number of any size or kind as a 32-bit integer, without undefined behaviour.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace corvane {

// Floats truncate toward zero, and values beyond the type saturate instead of wrapping (or,
// for floats, being undefined). Booleans give 0 or 1. Throws for anything else, and for a
// float that is not finite (JSON text cannot hold one, a value built in memory can).
int32_t saturated_int32(const nlohmann::json &value);

}  // namespace corvane
