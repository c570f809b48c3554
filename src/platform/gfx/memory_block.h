// gfx::detail::MemoryBlock: a Memory with the release callback that ends its life.
#pragma once

#include "platform/gfx/gfx.h"

namespace gfx::detail {

struct MemoryBlock : Memory {
  ReleaseFn release_fn = nullptr;
  void *user_data = nullptr;
};

// Runs the release callback (once) and frees the block; null is ignored.
void release(const Memory *mem);

}  // namespace gfx::detail
