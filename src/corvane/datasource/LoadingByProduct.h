// LoadingByProduct: what one loading step hands to the next, with its memory.
#pragma once

#include <cstdint>

namespace corvane::ds {

class LoadingByProduct {
 public:
  virtual ~LoadingByProduct() = default;

  uint64_t host_bytes = 0;
  uint64_t device_bytes = 0;
};

}  // namespace corvane::ds
