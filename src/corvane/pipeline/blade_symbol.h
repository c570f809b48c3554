// corvane::BLADE::BladeSymbol: the type record a ".blade" file keeps for each value it stores.
#pragma once

#include <cstdint>

namespace corvane::BLADE {

inline constexpr uint32_t k_blade_magic = 0xB1ADE;
inline constexpr uint32_t k_blade_version = 5;
inline constexpr uint32_t k_blade_placeholder = 0xDEADBEAD;
inline constexpr uint64_t k_blade_marker = 0xFFFFFFFFFFFFFFFFull;

inline constexpr uint8_t k_kind_filter_bank = 0xFB;
inline constexpr uint8_t k_kind_filter_bank_array = 0xFA;
inline constexpr uint8_t k_kind_checkpoint = 0x0C;

inline constexpr uint8_t k_tag_unsigned = 3;
inline constexpr uint8_t k_tag_float = 4;
inline constexpr uint8_t k_tag_float_array = 12;

struct BladeSymbol {
  uint8_t size = 0;   // bytes per element
  uint8_t tag = 0;    // k_tag_*
  uint16_t count = 0; // elements; 1 for a single value
  bool operator==(const BladeSymbol &) const = default;
};
static_assert(sizeof(BladeSymbol) == 4);

}  // namespace corvane::BLADE
