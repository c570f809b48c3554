// The Nikon Huffman row decoder of the own NEF decoder: lookup tables, bit reader, and its plain, SSE4.1 and AVX2 forms.
#pragma once

#include <cstdint>

namespace corvane::ds {

// One entry per value of the top L bits: the symbol and its code length.
struct NefLookupEntry {
  uint8_t symbol = 0;
  uint8_t length = 0;
};

struct NefLookupTable {
  NefLookupEntry entries[2048];
  int32_t max_length = 0;  // L: the table has 2^L entries
};

// The decoder state of one image. The output is written row after row,
// `width` samples apart; the strip is only read between `cursor` and `end`.
struct NefHuffmanState {
  uint16_t *output = nullptr;
  int32_t width = 0;
  int32_t height = 0;

  NefLookupTable table;
  uint8_t lossless = 0;  // every symbol unshifted: the shorter difference rule
  // Rows from `split_row` on use `split_table` (0: no split).
  int32_t split_row = 0;
  NefLookupTable split_table;

  const uint8_t *cursor = nullptr;
  const uint8_t *end = nullptr;
  uint64_t bits = 0;    // the next unread bit in bit 63
  uint32_t valid = 0;   // bits of `bits` not yet read

  // By row parity, then column parity; after row r they hold its first two predictors.
  uint16_t seeds[2][2] = {{0, 0}, {0, 0}};
};

// Trees 0 to 5 (0/1 12-bit lossy before/after a split, 2 12-bit lossless,
// 3/4 14-bit lossy, 5 14-bit lossless). Logs "Max code length" and every code
// on "cv:ds" at info level. False for another index.
bool build_nef_lookup_table(int tree, NefLookupTable &table);

// Starts the bit reader on a strip of `size` bytes.
void nef_start_bit_reader(NefHuffmanState &state, const uint8_t *strip, uint64_t size);

// Decodes columns [first, end) of `row` with the two running predictors,
// writing one sample per column from `out` on.
void nef_decode_row(int32_t row, int32_t first, int32_t end, int32_t predictors[2], NefHuffmanState &state,
                    uint16_t *out);

// Whole images; all three give the same samples. The vector forms must only
// run where the processor has their instructions.
void nef_decode_image_plain(NefHuffmanState &state);
void nef_decode_image_sse41(NefHuffmanState &state);
void nef_decode_image_avx2(NefHuffmanState &state);

enum class NefDecoderForm { AUTO, PLAIN, SSE41, AVX2 };
// AUTO: AVX2 where the processor has it, else SSE4.1, else plain.
NefDecoderForm chosen_nef_decoder_form();
void nef_decode_image(NefHuffmanState &state, NefDecoderForm form = NefDecoderForm::AUTO);

}  // namespace corvane::ds
