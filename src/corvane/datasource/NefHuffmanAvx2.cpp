// The AVX2 form of the Nikon Huffman decoder: differences and predictors eight lanes at a time.
#include <immintrin.h>

#include "corvane/datasource/NefHuffman.h"
#include "corvane/datasource/NefHuffmanCore.h"

namespace corvane::ds {
namespace {

// Decodes a compressed Nikon image row by row, sixteen columns at a time. Symbols and raw bits
// leave the stream serially, because where a code starts depends on the one before; only the step
// from raw bits to differences, running sums and clamped samples runs in lanes. Each group is
// worked as two halves of eight, with the last sum of each column parity carried into the next
// half. Columns after the last full group go to nef_decode_row.
#define PM_AVX2 __attribute__((target("avx2"), always_inline)) static inline

PM_AVX2 __m256i differences(__m256i raw, __m256i symbol, bool lossless) {
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i len = _mm256_and_si256(symbol, _mm256_set1_epi32(15));
  const __m256i pow_len = _mm256_sllv_epi32(one, len);
  const __m256i half = _mm256_srli_epi32(pow_len, 1);
  // With len 3, half is 4: raw 5 has the top bit and stays 5, raw 2 lacks it and becomes 2 - 7 =
  // -5. With len 0 the mask is set, but 2^0 - 1 subtracts nothing.
  if (lossless) {
    const __m256i negative = _mm256_cmpeq_epi32(_mm256_and_si256(raw, half), _mm256_setzero_si256());
    return _mm256_sub_epi32(raw, _mm256_and_si256(negative, _mm256_sub_epi32(pow_len, one)));
  }
  const __m256i shl = _mm256_srli_epi32(symbol, 4);
  // The dropped low bits are replaced by half a step. Symbol 0x25 (len 5, shl 2) with raw 3 gives
  // 12 + 2 = 14; bit 16 is clear, so the result is 14 - 32 = -18.
  const __m256i v = _mm256_add_epi32(_mm256_sllv_epi32(raw, shl), _mm256_srli_epi32(_mm256_sllv_epi32(one, shl), 1));
  const __m256i negative = _mm256_cmpeq_epi32(_mm256_and_si256(v, half), _mm256_setzero_si256());
  const __m256i subtract = _mm256_add_epi32(pow_len, _mm256_cmpeq_epi32(shl, _mm256_setzero_si256()));
  return _mm256_sub_epi32(v, _mm256_and_si256(negative, subtract));
}

// Sums of each column parity over eight lanes, plus the running predictors.
PM_AVX2 __m256i predictors(__m256i d, __m256i carry) {
  // The byte shift stays within each 128-bit half, giving (d0, d1, d0+d2, d1+d3) and the same for
  // d4 to d7, so the halves still have to be joined below.
  __m256i x = _mm256_add_epi32(d, _mm256_slli_si256(d, 8));
  // The low half's last pair added to the whole high half.
  const __m256i last = _mm256_shuffle_epi32(x, _MM_SHUFFLE(3, 2, 3, 2));
  x = _mm256_add_epi32(x, _mm256_permute2x128_si256(last, last, 0x08));
  return _mm256_add_epi32(x, carry);
}

PM_AVX2 __m256i clamp_samples(__m256i p) {
  return _mm256_min_epi32(_mm256_max_epi32(p, _mm256_setzero_si256()), _mm256_set1_epi32(32767));
}

}  // namespace

__attribute__((target("avx2"))) void nef_decode_image_avx2(NefHuffmanState &s) {
  const int32_t groups = s.width / 16;
  alignas(32) uint32_t raw[16];
  alignas(32) uint32_t symbol[16];
  const __m256i last_pair = _mm256_setr_epi32(6, 7, 6, 7, 6, 7, 6, 7);
  for (int32_t row = 0; row < s.height; ++row) {
    bool lossless;
    const nef_core::Lookup table = nef_core::lookup_of(nef_core::row_table(s, row, lossless));
    nef_core::Bits bits = nef_core::load_bits(s);
    uint16_t *seeds = s.seeds[row & 1];
    uint16_t *out = s.output + int64_t(row) * s.width;
    __m256i carry = _mm256_setr_epi32(seeds[0], seeds[1], seeds[0], seeds[1], seeds[0], seeds[1], seeds[0], seeds[1]);
    for (int32_t g = 0; g < groups; ++g) {
      if (lossless) nef_core::next16<true>(bits, table, raw, symbol);
      else nef_core::next16<false>(bits, table, raw, symbol);
      const __m256i low = predictors(differences(_mm256_load_si256(reinterpret_cast<const __m256i *>(raw)),
                                                 _mm256_load_si256(reinterpret_cast<const __m256i *>(symbol)), lossless),
                                     carry);
      // The row's first two predictors, unclamped and cut to 16 bits, seed the next row of the
      // same parity, two rows down. The carry was loaded from the old seeds before this write.
      if (g == 0) {
        const __m128i first = _mm256_castsi256_si128(low);
        seeds[0] = uint16_t(_mm_cvtsi128_si32(first));
        seeds[1] = uint16_t(_mm_extract_epi32(first, 1));
      }
      carry = _mm256_permutevar8x32_epi32(low, last_pair);
      const __m256i high =
          predictors(differences(_mm256_load_si256(reinterpret_cast<const __m256i *>(raw + 8)),
                                 _mm256_load_si256(reinterpret_cast<const __m256i *>(symbol + 8)), lossless),
                     carry);
      carry = _mm256_permutevar8x32_epi32(high, last_pair);
      // packus interleaves the 128-bit halves; the permute puts columns back in order.
      const __m256i packed = _mm256_packus_epi32(clamp_samples(low), clamp_samples(high));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_permute4x64_epi64(packed, 0xD8));
      out += 16;
    }
    const __m128i c = _mm256_castsi256_si128(carry);
    int32_t tail[2] = {_mm_cvtsi128_si32(c), _mm_extract_epi32(c, 1)};
    // The reader's position must be back in s before the row's tail is decoded from it; the next
    // row loads it from there again.
    nef_core::store_bits(s, bits);
    nef_decode_row(row, groups * 16, s.width, tail, s, out);
  }
}

}  // namespace corvane::ds
