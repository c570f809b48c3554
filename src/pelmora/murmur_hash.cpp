/*
 * Hashes a byte string to 32 bits: whole four-byte blocks are mixed into the state first, then the
 * one to three bytes left over, then the length, and fmix spreads the result. Empty input with
 * seed 0 gives 0.
 */
#include "pelmora/murmur_hash.h"

#include <cstring>

namespace pelmora {

namespace {
// `r` must be 1 to 31: a shift by 32 would be undefined.
constexpr uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

constexpr uint32_t fmix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}
}  // namespace

uint32_t murmur_hash3_x86_32(std::string_view data, uint32_t seed) {
  constexpr uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
  const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
  const size_t blocks = data.size() / 4;
  uint32_t h = seed;
  for (size_t i = 0; i < blocks; ++i) {
    uint32_t k;
    std::memcpy(&k, bytes + 4 * i, 4);  // little-endian, as on x86
    k *= c1;
    k = rotl(k, 15);
    k *= c2;
    h ^= k;
    h = rotl(h, 13);
    h = h * 5 + 0xe6546b64u;
  }
  const unsigned char *tail = bytes + 4 * blocks;
  uint32_t k = 0;
  // Six bytes make one block and two tail bytes: case 2 takes tail[1], then falls into case 1 for
  // tail[0] and the mixing. With no remainder the state is left alone.
  switch (data.size() & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = rotl(k, 15);
      k *= c2;
      h ^= k;
  }
  h ^= uint32_t(data.size());
  return fmix(h);
}

}  // namespace pelmora
