// pelmora::ui::components::build_icon_mip_chain: every mip level of a square power-of-two RGBA8
// icon, level 0 first, each texel of a level the rounded-down mean of its 2 x 2 parents.
#pragma once

#include <cstdint>
#include <vector>

namespace pelmora::ui::components {

// Levels size² ... 1² back to back (4/3 of level 0, 1,398,100 bytes for 512²). Empty when the
// icon is not a square power of two.
std::vector<uint8_t> build_icon_mip_chain(const uint8_t *rgba, uint32_t width, uint32_t height);
// The number of levels of such a chain (10 for 512), 0 for any other size.
uint8_t icon_mip_levels(uint32_t width, uint32_t height);

}  // namespace pelmora::ui::components
