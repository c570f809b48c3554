// The Nikon Huffman strip of a mosaic: the encoder the synthetic NEF writer uses.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace nefwrite {

// The six Nikon trees: 16 code counts by length, then the symbols in code order.
// 0/1 12-bit lossy (before/after a split row), 2 12-bit lossless,
// 3/4 14-bit lossy (before/after a split row), 5 14-bit lossless.
struct NikonTree {
  std::array<uint8_t, 16> counts;
  std::vector<uint8_t> symbols;
};
const NikonTree &nikon_tree(int index);

// A canonical code: `length` bits, the value in the low bits.
struct Code {
  uint16_t bits;
  uint8_t length;
  uint8_t symbol;
};
// Every code of a tree in canonical order.
std::vector<Code> canonical_codes(int tree);

// The difference a symbol and its `len - shl` raw bits stand for.
int32_t symbol_difference(uint8_t symbol, uint32_t raw);

struct EncodedStrip {
  std::vector<uint8_t> bytes;
  // What a correct decoder yields: the predictors clamped to 0..32767. Equal
  // to the wanted values wherever a tree can code the difference exactly.
  std::vector<uint16_t> decoded;
};

// Codes `wanted` (width x height, row-major) with `tree`, switching to `tree`
// + 1 from `split_row` on (0: never). Seeds in file order: even row's two
// columns, then odd row's. Where a value cannot be coded exactly the nearest
// one in 0..max_value is. The bit stream is padded with zero bits to a byte.
EncodedStrip encode_strip(int tree, uint32_t split_row, uint32_t width, uint32_t height,
                          std::array<uint16_t, 4> seeds, const std::vector<uint16_t> &wanted,
                          uint32_t max_value = 32767);

}  // namespace nefwrite
