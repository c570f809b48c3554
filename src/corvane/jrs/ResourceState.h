// corvane::jrs::ResourceState and AcquireOp: the life stages of a resource generation and the outcome of acquiring it.
#pragma once

#include <cstdint>

namespace corvane::jrs {

enum class ResourceState : uint8_t {
  DEFINED = 0,      // set up, never acquired
  CREATING = 1,     // the first acquirer is initialising the block
  PENDING = 2,      // alive, not produced yet
  READY = 3,        // holds a value or an error
  DESTRUCTING = 4,  // last strong reference gone, value being destroyed
  EXPIRED = 5,      // value destroyed, waiting for the last weak reference
};

enum class AcquireOp : int32_t {
  LOCKED = 0,   // exists, or somebody else produces it
  CREATED = 1,  // the caller produces it
};

// Flag bits of references, dependencies and products.
inline constexpr uint8_t k_optional = 1;
inline constexpr uint8_t k_destroy_on_gpu = 2;

}  // namespace corvane::jrs
