/*
 * Keeps one bgfx frame buffer and rebuilds it only when the given textures differ from the
 * recorded ones. prepare checks the textures, compares them with the attachment records and
 * recreates the handle on a mismatch; the destructor releases the handle. The textures stay owned
 * by the caller throughout.
 */
#include "corvane/gpu/FrameBuffer.h"

#include "corvane/common/assert.h"
#include "base/log.h"

namespace corvane::gpu {

FrameBuffer::~FrameBuffer() {
  if (!bgfx::isValid(handle)) return;
  log::cv().trace("Destruct FrameBuffer {}.", handle.idx);
  bgfx::destroy(handle);
  handle = {};
  attachments.fill(AttachmentRecord{});
  attachment_count = 0;
}

void FrameBuffer::prepare(Texture &texture) {
  Texture *one[] = {&texture};
  prepare(std::span<Texture *const>(one));
}

void FrameBuffer::prepare(std::span<Texture *const> textures) {
  for (const Texture *t : textures) {
    CV_ASSERT(bgfx::isValid(t->handle), "Texture is valid.");
    CV_ASSERT((t->flags & bgfx::TEXTURE_RT) != 0, "Supplied texture is not a render target.");
  }
  CV_ASSERT(textures.size() <= attachments.size(), "Too many attachments");

  if (bgfx::isValid(handle)) {
    bool same = textures.size() == attachment_count;
    // Order counts, and the serial is compared as well as the handle, since bgfx can give a freed
    // handle index to a new texture.
    for (size_t i = 0; same && i < textures.size(); ++i)
      same = textures[i]->handle == attachments[i].texture_handle &&
             textures[i]->serial == attachments[i].texture_serial;
    if (same) return;
    log::cv().trace("Recreating FrameBuffer {}.", handle.idx);
    bgfx::destroy(handle);
    handle = {};
  }

  bgfx::Attachment bgfx_attachments[4];
  for (size_t i = 0; i < textures.size(); ++i) {
    bgfx_attachments[i].init(textures[i]->handle, bgfx::Access::Write, 0, 1, 0, 0);
    attachments[i] = {textures[i]->serial, textures[i]->handle};
  }
  // The false keeps the textures alive when the frame buffer is destroyed. A failed creation
  // leaves the handle invalid, so the next prepare tries again instead of returning early.
  handle = bgfx::createFrameBuffer(uint8_t(textures.size()), bgfx_attachments, false);
  if (!bgfx::isValid(handle)) log::cv().critical("Could not create FrameBuffer.");
  attachment_count = textures.size();
  log::cv().trace("FrameBuffer prepared: FB={} with {} attachements. Texture={}", handle.idx,
                  attachment_count, textures.empty() ? bgfx::kInvalidHandle : textures[0]->handle.idx);
}

}  // namespace corvane::gpu
