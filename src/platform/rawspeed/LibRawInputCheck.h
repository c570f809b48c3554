// Refuses TIFF shapes and Nikon curves on which LibRaw 0.20 itself reads out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rawspeed {

// Empty when the file may be handed to LibRaw, else why it may not. Only
// TIFF-based files are looked at; anything else passes unchanged.
std::string libraw_input_problem(const uint8_t *data, size_t size);

}  // namespace rawspeed
