// corvane::gpu::FrameBuffer: a graphics-layer frame buffer over one to four render-target
// textures, rebuilt only when one of them was reallocated.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "corvane/gpu/Texture.h"
#include "platform/gfx/gfx.h"

namespace corvane::gpu {

// Counted, so that the debug overlay can show how many are alive.
class FrameBuffer : public InstanceTracker<FrameBuffer> {
 public:
  struct AttachmentRecord {
    uint32_t texture_serial = 0xFFFFFFFF;
    bgfx::TextureHandle texture_handle;
  };

  std::array<AttachmentRecord, 4> attachments{};
  uint64_t attachment_count = 0;
  bgfx::FrameBufferHandle handle;

  FrameBuffer() = default;
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer &) = delete;
  FrameBuffer &operator=(const FrameBuffer &) = delete;

  // Makes the frame buffer match the textures; callers check `handle` afterwards.
  void prepare(std::span<Texture *const> textures);
  void prepare(Texture &texture);
};

}  // namespace corvane::gpu
