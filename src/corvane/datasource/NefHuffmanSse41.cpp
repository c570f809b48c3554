// The SSE4.1 form of the Nikon Huffman decoder: differences and predictors four lanes at a time.
#include <immintrin.h>

#include "corvane/datasource/NefHuffman.h"
#include "corvane/datasource/NefHuffmanCore.h"

namespace corvane::ds {
namespace {

#define PM_SSE41 __attribute__((target("sse4.1"), always_inline)) static inline

// 2^k per lane (k in 0..31) through the float exponent: SSE4.1 has no variable shifts.
PM_SSE41 __m128i pow2(__m128i k) {
  return _mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(k, _mm_set1_epi32(127)), 23)));
}

// The difference rule of every symbol: raw bits, shifted, with the sign of their top bit.
PM_SSE41 __m128i differences(__m128i raw, __m128i symbol, bool lossless) {
  const __m128i len = _mm_and_si128(symbol, _mm_set1_epi32(15));
  const __m128i pow_len = pow2(len);
  const __m128i half = _mm_srli_epi32(pow_len, 1);
  if (lossless) {
    const __m128i negative = _mm_cmpeq_epi32(_mm_and_si128(raw, half), _mm_setzero_si128());
    return _mm_sub_epi32(raw, _mm_and_si128(negative, _mm_sub_epi32(pow_len, _mm_set1_epi32(1))));
  }
  const __m128i shl = _mm_srli_epi32(symbol, 4);
  const __m128i pow_shl = pow2(shl);
  const __m128i v = _mm_add_epi32(_mm_mullo_epi32(raw, pow_shl), _mm_srli_epi32(pow_shl, 1));
  const __m128i negative = _mm_cmpeq_epi32(_mm_and_si128(v, half), _mm_setzero_si128());
  // 2^len, less 1 for unshifted symbols (the compare gives -1 there).
  const __m128i subtract = _mm_add_epi32(pow_len, _mm_cmpeq_epi32(shl, _mm_setzero_si128()));
  return _mm_sub_epi32(v, _mm_and_si128(negative, subtract));
}

PM_SSE41 __m128i clamp_samples(__m128i p) {
  return _mm_min_epi32(_mm_max_epi32(p, _mm_setzero_si128()), _mm_set1_epi32(32767));
}

}  // namespace

__attribute__((target("sse4.1"))) void nef_decode_image_sse41(NefHuffmanState &s) {
  const int32_t groups = s.width / 16;
  alignas(16) uint32_t raw[16];
  alignas(16) uint32_t symbol[16];
  for (int32_t row = 0; row < s.height; ++row) {
    bool lossless;
    const nef_core::Lookup table = nef_core::lookup_of(nef_core::row_table(s, row, lossless));
    nef_core::Bits bits = nef_core::load_bits(s);
    uint16_t *seeds = s.seeds[row & 1];
    uint16_t *out = s.output + int64_t(row) * s.width;
    // The two predictors, repeated: (even, odd, even, odd).
    __m128i carry = _mm_setr_epi32(seeds[0], seeds[1], seeds[0], seeds[1]);
    for (int32_t g = 0; g < groups; ++g) {
      if (lossless) nef_core::next16<true>(bits, table, raw, symbol);
      else nef_core::next16<false>(bits, table, raw, symbol);
      __m128i samples[4];
      for (int q = 0; q < 4; ++q) {
        const __m128i d = differences(_mm_load_si128(reinterpret_cast<const __m128i *>(raw + 4 * q)),
                                      _mm_load_si128(reinterpret_cast<const __m128i *>(symbol + 4 * q)), lossless);
        // Sums of each column parity: (d0, d1, d0 + d2, d1 + d3), then the running predictors.
        const __m128i p = _mm_add_epi32(_mm_add_epi32(d, _mm_slli_si128(d, 8)), carry);
        if (g == 0 && q == 0) {
          seeds[0] = uint16_t(_mm_cvtsi128_si32(p));
          seeds[1] = uint16_t(_mm_extract_epi32(p, 1));
        }
        carry = _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 2, 3, 2));
        samples[q] = clamp_samples(p);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi32(samples[0], samples[1]));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_packus_epi32(samples[2], samples[3]));
      out += 16;
    }
    int32_t tail[2] = {_mm_cvtsi128_si32(carry), _mm_extract_epi32(carry, 1)};
    nef_core::store_bits(s, bits);
    nef_decode_row(row, groups * 16, s.width, tail, s, out);
  }
}

}  // namespace corvane::ds
