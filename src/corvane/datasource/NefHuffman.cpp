/*
 * Decodes Huffman-coded differences into 16-bit samples, with one running predictor for even
 * columns and one for odd. A code tree is first expanded into a direct lookup table and the bit
 * reader is started on the strip; only then can rows be decoded. NefHuffmanState carries the bit
 * position and the seeds from row to row, so rows must be decoded in order, from the first column
 * to the last.
 */
#include "corvane/datasource/NefHuffman.h"

#include <algorithm>

#include "corvane/common/cpu_features.h"
#include "base/log.h"
#include "corvane/datasource/NefHuffmanCore.h"

namespace corvane::ds {
namespace {

// counts[i] is the number of codes of length i + 1. Their sum says how many symbols are in use;
// the rest of the array is zero filler.
struct Tree {
  uint8_t counts[16];
  uint8_t symbols[16];
};

// Code counts by length 1..16, then the symbols in code order.
constexpr Tree TREES[6] = {
    {{0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0}, {5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0}},
    {{0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0},
     {0x39, 0x5a, 0x38, 0x27, 0x16, 5, 4, 3, 2, 1, 0, 11, 12, 12}},
    {{0, 1, 4, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {5, 4, 6, 3, 7, 2, 8, 1, 9, 0, 10, 11, 12}},
    {{0, 1, 4, 3, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0}, {5, 6, 4, 7, 8, 3, 9, 2, 1, 0, 10, 11, 12, 13, 14}},
    {{0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0},
     {8, 0x5c, 0x4b, 0x3a, 0x29, 7, 6, 5, 4, 3, 2, 1, 0, 13, 14}},
    {{0, 1, 4, 2, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, {7, 6, 8, 5, 9, 4, 10, 3, 11, 12, 2, 0, 1, 13, 14}},
};

}  // namespace

// Codes are numbered upwards within a length and doubled when the length grows. Tree 0 gives 00 to
// symbol 5, then 010 to symbol 4; with L = 10, code 00 fills entries 0 to 255. The longest code in
// the trees has 11 bits, which just fits the 2048 entries.
bool build_nef_lookup_table(int tree, NefLookupTable &table) {
  if (tree < 0 || tree > 5) return false;
  const Tree &t = TREES[tree];
  int max_length = 0;
  for (int i = 0; i < 16; ++i)
    if (t.counts[i] != 0) max_length = i + 1;
  table.max_length = max_length;
  log::ds().info("Max code length: {}", max_length);
  uint32_t code = 0;
  int k = 0;
  for (int length = 1; length <= max_length; ++length) {
    for (int i = 0; i < t.counts[length - 1]; ++i, ++code, ++k) {
      const uint8_t symbol = t.symbols[k];
      log::ds().info("Code: {:0{}b} = {:x}", code, length, symbol);
      // Every index that starts with the code's bits.
      const uint32_t first = code << (max_length - length);
      const uint32_t count = 1u << (max_length - length);
      for (uint32_t j = 0; j < count; ++j) table.entries[first + j] = {symbol, uint8_t(length)};
    }
    code <<= 1;
  }
  return true;
}

// Loads the first bytes with the earliest on top: 0x12, 0x34 start the word as 0x1234. A strip
// under 8 bytes leaves zero bits below, and these count as valid too.
void nef_start_bit_reader(NefHuffmanState &state, const uint8_t *strip, uint64_t size) {
  state.cursor = strip;
  state.end = strip + size;
  state.bits = 0;
  const uint64_t n = std::min<uint64_t>(size, 8);
  for (uint64_t i = 0; i < n; ++i) state.bits |= uint64_t(strip[i]) << (56 - 8 * i);
  state.cursor += n;
  state.valid = 64;
}

void nef_decode_row(int32_t row, int32_t first, int32_t end, int32_t predictors[2], NefHuffmanState &s,
                    uint16_t *out) {
  bool lossless;
  const nef_core::Lookup table = nef_core::lookup_of(nef_core::row_table(s, row, lossless));
  nef_core::Bits bits = nef_core::load_bits(s);
  uint16_t *seeds = s.seeds[row & 1];
  for (int32_t col = first; col < end; ++col) {
    const nef_core::Coded c = lossless ? nef_core::next<true>(bits, table) : nef_core::next<false>(bits, table);
    const int32_t diff = lossless ? nef_core::lossless_difference(c.symbol, c.raw)
                                  : nef_core::difference(c.symbol, c.raw);
    int32_t &p = predictors[col & 1];
    // The predictor itself stays unclamped; only the written sample is limited, so a later
    // difference still starts from the true sum.
    p = nef_core::add_wrapping(p, diff);
    // Row 2 starts from the first two predictors of row 0, row 3 from those of row 1.
    if (col < 2) seeds[col] = uint16_t(p);
    *out++ = nef_core::clamp_sample(p);
  }
  nef_core::store_bits(s, bits);
}

void nef_decode_image_plain(NefHuffmanState &s) {
  for (int32_t row = 0; row < s.height; ++row) {
    int32_t predictors[2] = {s.seeds[row & 1][0], s.seeds[row & 1][1]};
    nef_decode_row(row, 0, s.width, predictors, s, s.output + int64_t(row) * s.width);
  }
}

NefDecoderForm chosen_nef_decoder_form() {
  const uint32_t mask = cpu_feature_mask();
  if (mask & CPU_AVX2) return NefDecoderForm::AVX2;
  if (mask & CPU_SSE41) return NefDecoderForm::SSE41;
  return NefDecoderForm::PLAIN;
}

void nef_decode_image(NefHuffmanState &state, NefDecoderForm form) {
  // Resolved before the switch, whose default would otherwise send AUTO to the plain form.
  if (form == NefDecoderForm::AUTO) form = chosen_nef_decoder_form();
  switch (form) {
    case NefDecoderForm::AVX2: return nef_decode_image_avx2(state);
    case NefDecoderForm::SSE41: return nef_decode_image_sse41(state);
    default: return nef_decode_image_plain(state);
  }
}

}  // namespace corvane::ds
