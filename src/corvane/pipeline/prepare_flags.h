// corvane::pipeline::PrepareFlags: which resources of an edit a preparation makes and holds.
#pragma once

#include <cstdint>

namespace corvane::pipeline {

using PrepareFlags = uint8_t;

inline constexpr PrepareFlags PREPARE_RAW_GPU_MEMORY = 0x01;  // packed levels from the frame's first level to 5
inline constexpr PrepareFlags PREPARE_SRC_TEXTURES = 0x02;    // their source textures and up-to-date signals
inline constexpr PrepareFlags PREPARE_MAP_GPU_MEMORY = 0x04;  // bilateral-grid and highlight-map memory
inline constexpr PrepareFlags PREPARE_MAP_TEXTURES = 0x08;    // their textures and the edit's auxiliary textures
inline constexpr PrepareFlags PREPARE_LOCK_DENOISER = 0x20;   // the photo's tiled denoiser

}  // namespace corvane::pipeline
