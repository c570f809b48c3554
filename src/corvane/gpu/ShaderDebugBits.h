// The process-wide mask of shader debug bits that every render sends to the process shader.
#pragma once

#include <cstdint>

namespace corvane::gpu {

void set_shader_debug_bits(uint64_t bits);
uint64_t get_shader_debug_bits();

}  // namespace corvane::gpu
