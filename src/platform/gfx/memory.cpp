// Memory blocks handed to the graphics layer: copies, allocations and references.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/gfx/memory_block.h"

namespace gfx {
namespace detail {

// The callback runs before the free because its arguments are stored in the block. Blocks from
// alloc and copy have no callback: their bytes go with the block.
void release(const Memory *mem) {
  if (mem == nullptr) return;
  auto *block = const_cast<MemoryBlock *>(static_cast<const MemoryBlock *>(mem));
  if (block->release_fn != nullptr) block->release_fn(block->data, block->user_data);
  std::free(block);
}

}  // namespace detail

using detail::MemoryBlock;

// Header and payload share one allocation, with the data starting right after the header, so a
// single free releases both.
const Memory *alloc(uint32_t size) {
  void *raw = std::malloc(sizeof(MemoryBlock) + size);
  if (raw == nullptr) throw std::bad_alloc();
  auto *block = new (raw) MemoryBlock{};
  block->data = reinterpret_cast<uint8_t *>(block + 1);
  block->size = size;
  return block;
}

const Memory *copy(const void *data, uint32_t size) {
  const Memory *mem = alloc(size);
  // With size 0 the source is never touched, so data may be null.
  if (size != 0) std::memcpy(mem->data, data, size);
  return mem;
}

// Stores the pointer without copying, so the bytes must stay valid until release; with a null
// release_fn, freeing them remains the caller's job.
const Memory *makeRef(const void *data, uint32_t size, ReleaseFn release_fn, void *user_data) {
  void *raw = std::malloc(sizeof(MemoryBlock));
  if (raw == nullptr) throw std::bad_alloc();
  auto *block = new (raw) MemoryBlock{};
  block->data = static_cast<uint8_t *>(const_cast<void *>(data));
  block->size = size;
  block->release_fn = release_fn;
  block->user_data = user_data;
  return block;
}

}  // namespace gfx
