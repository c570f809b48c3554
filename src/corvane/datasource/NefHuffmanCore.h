// The serial core every form of the Nikon Huffman decoder shares: refill, symbol, difference.
// Internal to NefHuffman*.cpp. Everything here is always inlined, so inside a
// vector form it is compiled for that form's instruction set, and outside it
// for the baseline only.
#pragma once

#include <cstdint>
#include <cstring>

#include "corvane/datasource/NefHuffman.h"

#define PM_NEF_INLINE static inline __attribute__((always_inline))

namespace corvane::ds::nef_core {

// The bit reader's state in locals, so that it stays in registers while a
// row is decoded; copied back into the decoder state afterwards.
struct Bits {
  const uint8_t *cursor;
  const uint8_t *end;
  uint64_t bits;
  uint32_t valid;
};

PM_NEF_INLINE Bits load_bits(const NefHuffmanState &s) { return {s.cursor, s.end, s.bits, s.valid}; }
PM_NEF_INLINE void store_bits(NefHuffmanState &s, const Bits &b) {
  s.cursor = b.cursor;
  s.bits = b.bits;
  s.valid = b.valid;
}

// Appends big-endian words while four bytes remain, then single bytes; at the
// strip's end the buffer counts as full of zero bits. Called with valid <= 32.
PM_NEF_INLINE void refill(Bits &b) {
  while (b.valid <= 32 && b.end - b.cursor >= 4) {
    uint32_t word;
    std::memcpy(&word, b.cursor, 4);
    b.bits |= uint64_t(__builtin_bswap32(word)) << (32 - b.valid);
    b.cursor += 4;
    b.valid += 32;
  }
  while (b.valid <= 56 && b.cursor < b.end) {
    b.bits |= uint64_t(*b.cursor++) << (56 - b.valid);
    b.valid += 8;
  }
  if (b.cursor == b.end) b.valid = 64;
}

// The next symbol and its `len - shl` raw bits (0 when none).
struct Coded {
  uint32_t symbol;
  uint32_t raw;
};

// One lookup per symbol: the top `max_length` bits index the table.
struct Lookup {
  const NefLookupEntry *entries;
  int shift;  // 64 - max_length
};

PM_NEF_INLINE Lookup lookup_of(const NefLookupTable &t) { return {t.entries, 64 - t.max_length}; }

// With unshifted symbols only (lossless files) the raw bits are the symbol's
// low four bits: code and raw bits leave the buffer in one shift, which
// shortens the chain from one symbol to the next.
template <bool Unshifted>
PM_NEF_INLINE Coded next(Bits &b, const Lookup &t) {
  if (b.valid <= 32) refill(b);
  const NefLookupEntry e = t.entries[b.bits >> t.shift];
  const int len = e.symbol & 15, shl = e.symbol >> 4;
  const int n = Unshifted ? len : (len > shl ? len - shl : 0);
  // Two shifts, so that n = 0 reads nothing without a 64-bit shift.
  const uint32_t raw = uint32_t(((b.bits << e.length) >> (63 - n)) >> 1);
  b.bits <<= e.length + n;
  b.valid -= uint32_t(e.length + n);
  return {e.symbol, raw};
}

// The serial part of a vector form: 16 symbols and their raw bits in stream order.
template <bool Unshifted>
PM_NEF_INLINE void next16(Bits &b, const Lookup &t, uint32_t raw[16], uint32_t symbol[16]) {
  for (int i = 0; i < 16; ++i) {
    const Coded c = next<Unshifted>(b, t);
    raw[i] = c.raw;
    symbol[i] = c.symbol;
  }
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
