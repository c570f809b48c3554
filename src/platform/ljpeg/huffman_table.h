// A lossless-JPEG Huffman table as a DHT segment holds it (counts per code length, symbols
// in code order), its optimal form for given symbol counts, and its canonical codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ljpeg {

// Lossless JPEG codes difference categories 0 to 16.
inline constexpr int k_categories = 17;

struct HuffmanTable {
  std::array<uint8_t, 17> bits{};  // bits[l]: codes of length l (1 to 16); bits[0] unused
  std::vector<uint8_t> values;     // symbols, shortest codes first
};

// Codes of at most 16 bits, none of them all ones (T.81 Annex K.2); symbols that never
// occur get no code.
HuffmanTable optimal_huffman_table(const std::array<uint32_t, k_categories> &counts);

struct HuffmanCodes {
  std::array<uint16_t, k_categories> code{};
  std::array<uint8_t, k_categories> length{};  // 0: the symbol has no code
};

// Canonical codes of a valid table (T.81 Annex C).
HuffmanCodes canonical_codes(const HuffmanTable &ht);

}  // namespace ljpeg
