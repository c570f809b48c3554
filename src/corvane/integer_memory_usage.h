// corvane::memory_usage for 64-bit integer resources, such as a photo's thumbnail-database offset.
#pragma once

#include <cstdint>

#include "corvane/common/memory_usage.h"

namespace corvane {

inline MemoryUsage memory_usage(const int64_t &) { return {8, 0}; }
inline MemoryUsage memory_usage(const uint64_t &) { return {8, 0}; }

}  // namespace corvane
