// Lens names from maker-note lens numbers, and the name a record's lens resolves to.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace taglore {

// The lenses a Canon lens-type number stands for, the most common first; empty
// when the number is unknown (0 and 65535 mean no lens information).
std::span<const std::string_view> canon_lens_names(uint16_t lens_type);

}  // namespace taglore
