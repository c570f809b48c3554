// corvane::gpu::Texture: one graphics-layer texture that remembers how it was allocated,
// so per-frame callers pay only when the allocation changes.
#pragma once

#include <cstdint>

#include "corvane/common/instance_tracker.h"
#include "corvane/common/memory_usage.h"
#include "base/result.h"
#include "corvane/gpu/TexturePixelSource.h"
#include "platform/gfx/gfx.h"

namespace corvane::gpu {

// Every member function that touches the GPU runs on the GPU thread (the graphics layer
// aborts otherwise); the last reference of a shared Texture must be dropped there too.
class Texture : public InstanceTracker<Texture> {
 public:
  struct Region {
    int32_t x = 0, y = 0, width = 0, height = 0;
  };

  uint8_t dimensions = 0;  // 0 nothing allocated, 2 or 3
  int32_t width = 0, height = 0, depth = 0;
  Region region;  // the part holding valid content
  bool has_mips = false;
  uint64_t flags = 0;  // as asked, without the clamp bits added at creation
  uint32_t serial = 0xFFFFFFFF;
  uint32_t allocation_count = 0;
  bgfx::TextureHandle handle;
  bgfx::TextureFormat::Enum format = bgfx::TextureFormat::Count;

  Texture() = default;
  ~Texture();
  Texture(const Texture &) = delete;
  Texture &operator=(const Texture &) = delete;
  Texture(Texture &&other) noexcept;
  Texture &operator=(Texture &&other) noexcept;

  void destroy();
  // False, doing nothing, when the texture already has exactly this allocation.
  bool allocate_2d(int32_t width, int32_t height, bool has_mips, bgfx::TextureFormat::Enum format,
                   uint64_t flags);
  // As allocate_2d, then upload_2d: a new allocation is created with the bytes as its
  // content, so the graphics layer need not clear it first (or may reuse storage). True
  // when the texture was allocated anew.
  bool allocate_2d_with(int32_t width, int32_t height, bool has_mips, bgfx::TextureFormat::Enum format,
                        uint64_t flags, const TexturePixelSource &source);
  bool allocate_3d(int32_t width, int32_t height, int32_t depth, bool has_mips,
                   bgfx::TextureFormat::Enum format, uint64_t flags);
  // Level 0, then each smaller level right after it, tightly packed.
  void upload_2d(const TexturePixelSource &source);
  void upload_3d(const TexturePixelSource &source);
  // One rectangle of one level from height x pitch bytes.
  void upload_2d_region(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t mip,
                        uint32_t pitch, const TexturePixelSource &source);
  // Bytes of level 0, tightly packed; 0 when the texture cannot be read.
  uint64_t read_back_size() const;
  // Asks for level 0 in dst, which holds dst_size bytes (at least read_back_size()); returns
  // the frame number after which the bytes are there. Never runs a frame, so a GPU job can
  // ask and a later frame's job can use them.
  Result<uint32_t> read_back(void *dst, uint64_t dst_size);
  // As read_back, then runs frames until the bytes are there, at most max_frames of them.
  // Not for a GPU job: a frame inside a job would present and run other views.
  Result<void> read_back_now(void *dst, uint64_t dst_size, uint32_t max_frames = 4);

 private:
  bool is_allocated_2d(int32_t width, int32_t height, bool has_mips, bgfx::TextureFormat::Enum format,
                       uint64_t flags) const;
  void allocate_2d_from(int32_t width, int32_t height, bool has_mips, bgfx::TextureFormat::Enum format,
                        uint64_t flags, const bgfx::Memory *initial);
};

MemoryUsage memory_usage(const Texture &texture);

}  // namespace corvane::gpu
