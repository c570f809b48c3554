#include "platform/ljpeg/huffman_table.h"

namespace ljpeg {

HuffmanTable optimal_huffman_table(const std::array<uint32_t, k_categories> &counts) {
  // One more symbol with count 1 keeps the all-ones code free; it is removed at the end.
  constexpr int n = k_categories + 1;
  constexpr int max_length = 32;
  std::array<uint64_t, n> freq{};
  for (int i = 0; i < k_categories; ++i) freq[size_t(i)] = counts[size_t(i)];
  freq[n - 1] = 1;
  std::array<int, n> code_size{};
  std::array<int, n> others;
  others.fill(-1);

  for (;;) {
    int c1 = -1, c2 = -1;
    // The smallest count; among equals the highest symbol, as libjpeg does.
    for (int i = 0; i < n; ++i)
      if (freq[size_t(i)] && (c1 < 0 || freq[size_t(i)] <= freq[size_t(c1)])) c1 = i;
    for (int i = 0; i < n; ++i)
      if (freq[size_t(i)] && i != c1 && (c2 < 0 || freq[size_t(i)] <= freq[size_t(c2)])) c2 = i;
    if (c2 < 0) break;
    freq[size_t(c1)] += freq[size_t(c2)];
    freq[size_t(c2)] = 0;
    ++code_size[size_t(c1)];
    while (others[size_t(c1)] >= 0) {
      c1 = others[size_t(c1)];
      ++code_size[size_t(c1)];
    }
    others[size_t(c1)] = c2;
    ++code_size[size_t(c2)];
    while (others[size_t(c2)] >= 0) {
      c2 = others[size_t(c2)];
      ++code_size[size_t(c2)];
    }
  }

  std::array<int, max_length + 1> bits{};
  for (int i = 0; i < n; ++i)
    if (code_size[size_t(i)]) ++bits[size_t(code_size[size_t(i)])];
  // Longer than 16 bits: move pairs up the tree (Annex K.2, Figure K.3).
  for (int i = max_length; i > 16; --i) {
    while (bits[size_t(i)] > 0) {
      int j = i - 2;
      while (bits[size_t(j)] == 0) --j;
      bits[size_t(i)] -= 2;
      bits[size_t(i - 1)] += 1;
      bits[size_t(j + 1)] += 2;
      bits[size_t(j)] -= 1;
    }
  }
  int longest = 16;
  while (bits[size_t(longest)] == 0) --longest;
  bits[size_t(longest)] -= 1;  // the reserved symbol had the longest code

  HuffmanTable ht;
  for (int l = 1; l <= 16; ++l) ht.bits[size_t(l)] = uint8_t(bits[size_t(l)]);
  for (int l = 1; l <= max_length; ++l)
    for (int s = 0; s < k_categories; ++s)
      if (code_size[size_t(s)] == l) ht.values.push_back(uint8_t(s));
  return ht;
}

HuffmanCodes canonical_codes(const HuffmanTable &ht) {
  HuffmanCodes codes;
  uint32_t code = 0;
  size_t k = 0;
  for (int l = 1; l <= 16; ++l) {
    for (int i = 0; i < ht.bits[size_t(l)] && k < ht.values.size(); ++i, ++k) {
      const uint8_t s = ht.values[k];
      if (s < k_categories) {
        codes.code[s] = uint16_t(code);
        codes.length[s] = uint8_t(l);
      }
      ++code;
    }
    code <<= 1;
  }
  return codes;
}

}  // namespace ljpeg
