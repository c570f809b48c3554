// Writes an uncompressed 16-bit mosaic as a little-endian DNG file image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "DngParams.h"

namespace dngwrite {

// `mosaic` holds width x height samples, row-major.
std::vector<uint8_t> write_dng(const DngParams &params, std::span<const uint16_t> mosaic);

// The params's generated scene (Scene.h) written to `path`; false on an I/O error.
bool write_scene_dng(const DngParams &params, const std::filesystem::path &path);
bool write_file(const std::filesystem::path &path, std::span<const uint8_t> bytes);

}  // namespace dngwrite
