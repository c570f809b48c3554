// MurmurHash3, 32-bit x86 variant: the hash of help texts in the settings help file.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora {

uint32_t murmur_hash3_x86_32(std::string_view data, uint32_t seed = 0);

}  // namespace pelmora
