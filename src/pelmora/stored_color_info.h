// The stored form of a ColorInfo: its 184 bytes with every unused entry and padding zero,
// and the check of stored bytes before they become a ColorInfo again.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "corvane/color/ColorInfo.h"
#include "base/result.h"

namespace pelmora {

using StoredColorInfo = std::array<uint8_t, sizeof(corvane::ds::ColorInfo)>;

// Only the entries in use are copied, so equal records give equal bytes.
StoredColorInfo store_color_info(const corvane::ds::ColorInfo &info);
// Refuses row or coefficient counts outside 0 to 4, and a second matrix of another height.
corvane::Result<corvane::ds::ColorInfo> load_color_info(std::span<const uint8_t, sizeof(corvane::ds::ColorInfo)> bytes);

}  // namespace pelmora
