// Writes a synthetic Nikon NEF of the generated scene as a file image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "NefParams.h"

namespace nefwrite {

struct NefFile {
  std::vector<uint8_t> bytes;
  // Width x height codes as a correct decoder yields them, before any curve.
  std::vector<uint16_t> codes;
  uint32_t strip_offset = 0;
  uint32_t strip_bytes = 0;  // of the complete strip
};

// The scene's codes: the RGGB mosaic of the scene spread over code_range(),
// plus the params's noise.
std::vector<uint16_t> scene_codes(const NefParams &params);

NefFile write_nef(const NefParams &params);
// write_nef's bytes written to `path`; false on an I/O error.
bool write_nef_file(const NefParams &params, const std::filesystem::path &path);

}  // namespace nefwrite
