// The "Download RGBA data" step of an export: a rendered texture's pixels in host memory.
#pragma once

#include "base/result.h"
#include "corvane/gpu/Texture.h"
#include "pelmora/photo/Image.h"

namespace pelmora {

// The "Download RGBA data" step: the texture's valid region as an image of 8 or 16 bits per
// channel. A render target is copied through `staging` (made or resized as needed); a texture
// made for reading back is read directly. GPU thread.
corvane::Result<Image> read_back_texture(const corvane::gpu::Texture &texture, corvane::gpu::Texture &staging);

}  // namespace pelmora
