// corvane::gpu::AuxTextures: the blur and gradient-mask textures an edit's renders keep
// between renders, with what the last blurs ran with.
#pragma once

#include <array>

#include "corvane/gpu/BlurCache.h"
#include "corvane/gpu/Texture.h"

namespace corvane::gpu {

// The render job allocates the blur textures; the effects renderer allocates the masks and
// fills all of them.
struct AuxTextures {
  std::array<Texture, 2> sharpen_blur_textures;  // first and second pass
  std::array<Texture, 2> denoise_blur_textures;
  BlurCache sharpen_blur_cache;
  BlurCache denoise_blur_cache;
  std::array<Texture, 3> gradient_mask_textures;
};

}  // namespace corvane::gpu
