// pelmora::photo::preset_bit_colors: the colour of each adjustment-group bit as presets show them.
#pragma once

#include <array>
#include <cstdint>

namespace pelmora::photo {

// One packed 0xAABBGGRR colour per group bit (24 groups): bit i sits in column i / 3 and row
// i % 3 of the presets' bit grid, and its colour is the grid's own OKLCh colour of a chosen
// bit (hue column x 2.39996 + row x 0.2, lightness 0.8, chroma 0.3), so both agree.
extern const std::array<uint32_t, 24> preset_bit_colors;

}  // namespace pelmora::photo
