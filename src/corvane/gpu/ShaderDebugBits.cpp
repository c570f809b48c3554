/*
 * Holds the mask in a relaxed atomic: threads may share it, but it orders no other memory.
 */
#include "corvane/gpu/ShaderDebugBits.h"

#include <atomic>

namespace corvane::gpu {
namespace {
std::atomic<uint64_t> g_bits{0};
}

void set_shader_debug_bits(uint64_t bits) { g_bits.store(bits, std::memory_order_relaxed); }
uint64_t get_shader_debug_bits() { return g_bits.load(std::memory_order_relaxed); }

}  // namespace corvane::gpu
