// The serial core every form of the Nikon Huffman decoder shares: refill, symbol, difference.
// Internal to NefHuffman*.cpp. Everything here is inlined into its callers, so
// the vector forms compile it with their own instruction sets and no
// out-of-line copy built for one of them can be picked for another.
#pragma once

#include <cstdint>
#include <cstring>

#include "corvane/datasource/NefHuffman.h"

#define PM_NEF_INLINE static inline __attribute__((always_inline))

namespace corvane::ds::nef_core {

// Appends big-endian words while four bytes remain, then single bytes; at the
// strip's end the buffer counts as full of zero bits. Called with valid <= 32.
PM_NEF_INLINE void refill(NefHuffmanState &s) {
  while (s.valid <= 32 && s.end - s.cursor >= 4) {
    uint32_t word;
    std::memcpy(&word, s.cursor, 4);
    s.bits |= uint64_t(__builtin_bswap32(word)) << (32 - s.valid);
    s.cursor += 4;
    s.valid += 32;
  }
  while (s.valid <= 56 && s.cursor < s.end) {
    s.bits |= uint64_t(*s.cursor++) << (56 - s.valid);
    s.valid += 8;
  }
  if (s.cursor == s.end) s.valid = 64;
}

// The next symbol and its `len - shl` raw bits (0 when none).
struct Coded {
  uint32_t symbol;
  uint32_t raw;
};

PM_NEF_INLINE Coded next(NefHuffmanState &s, const NefLookupTable &t) {
  if (s.valid <= 32) refill(s);
  const NefLookupEntry e = t.entries[s.bits >> (64 - t.max_length)];
  s.bits <<= e.length;
  s.valid -= e.length;
  const int len = e.symbol & 15, shl = e.symbol >> 4;
  const int n = len > shl ? len - shl : 0;
  // Two shifts, so that n = 0 reads nothing without a 64-bit shift.
  const uint32_t raw = uint32_t((s.bits >> (63 - n)) >> 1);
  s.bits <<= n;
  s.valid -= uint32_t(n);
  return {e.symbol, raw};
}

// The difference of a symbol and its raw bits; unshifted symbols only.
PM_NEF_INLINE int32_t lossless_difference(uint32_t symbol, uint32_t raw) {
  const uint32_t len = symbol & 15;
  const int32_t half = int32_t((1u << len) >> 1);
  const int32_t v = int32_t(raw);
  // A clear top bit is a negative difference; len 0 subtracts 0.
  return (v & half) != 0 ? v : v - (int32_t(1u << len) - 1);
}

// Any symbol, shifted ones after a split included.
PM_NEF_INLINE int32_t difference(uint32_t symbol, uint32_t raw) {
  const uint32_t len = symbol & 15, shl = symbol >> 4;
  const int32_t v = int32_t(((raw << 1) + 1) << shl >> 1);
  const int32_t half = int32_t((1u << len) >> 1);
  return (v & half) != 0 ? v : v - (int32_t(1u << len) - (shl == 0 ? 1 : 0));
}

// The predictor wraps as 32-bit two's complement; the sample is it clamped.
PM_NEF_INLINE int32_t add_wrapping(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
PM_NEF_INLINE uint16_t clamp_sample(int32_t p) { return uint16_t(p < 0 ? 0 : (p > 32767 ? 32767 : p)); }

// The table of a row, and whether its symbols are all unshifted.
PM_NEF_INLINE const NefLookupTable &row_table(const NefHuffmanState &s, int32_t row, bool &lossless) {
  const bool split = s.split_row > 0 && row >= s.split_row;
  lossless = s.lossless != 0 && !split;
  return split ? s.split_table : s.table;
}

}  // namespace corvane::ds::nef_core
