// The "Download RGBA data" step of an export: a rendered texture's pixels in host memory.
#pragma once

#include "base/result.h"
#include "corvane/gpu/Texture.h"
#include "pelmora/photo/Image.h"

namespace pelmora {

// The "Download RGBA data" step: the texture's valid region as an image of 8 or 16 bits per
// channel, read straight from the texture (no copy on the GPU) into the image's block, which
// holds the whole texture; what the render recorded before, in this frame too, is in it.
// GPU thread; runs one frame.
corvane::Result<Image> read_back_texture(const corvane::gpu::Texture &texture);

}  // namespace pelmora
