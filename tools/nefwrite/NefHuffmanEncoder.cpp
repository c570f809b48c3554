/*
 * Turns each sample into a difference from a predictor and writes it as a Huffman code followed by
 * raw bits. encode_strip() takes the unshifted code of the right length where the tree has one and
 * falls back on choose() otherwise. The difference really coded, not the one wanted, moves the
 * predictor on, so the next sample predicted from it makes up for a rounding error instead of
 * adding to it.
 */
#include "NefHuffmanEncoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace nefwrite {
namespace {

// MSB-first bit sink.
class BitWriter {
 public:
  // Only the low n bits count, highest first: put(5, 3) appends 1, 0, 1, and n = 0 appends
  // nothing.
  void put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = uint8_t(acc_ << 1 | ((value >> i) & 1));
      if (++used_ == 8) flush_byte();
    }
  }
  std::vector<uint8_t> finish() {
    while (used_ != 0) put(0, 1);
    return std::move(bytes_);
  }

 private:
  void flush_byte() {
    bytes_.push_back(acc_);
    acc_ = 0;
    used_ = 0;
  }
  std::vector<uint8_t> bytes_;
  uint8_t acc_ = 0;
  int used_ = 0;
};

struct Choice {
  const Code *code;
  uint32_t raw;
  int32_t diff;
};

// The symbol and raw bits whose difference comes closest to `want` while the
// predictor stays within [low, high]; ties go to the shorter code. Shifted
// symbols (after a split) cannot code every value.
Choice choose(const std::vector<Code> &codes, int32_t want, int32_t low, int32_t high) {
  Choice best{nullptr, 0, 0};
  int64_t best_error = INT64_MAX;
  for (const Code &c : codes) {
    // Symbol 0x39 has length 9 and shift 3, so 6 raw bits follow its code and top is 63.
    const int len = c.symbol & 15, shl = c.symbol >> 4;
    const int n = std::max(0, len - shl);
    const uint32_t top = n > 0 ? (1u << n) - 1 : 0;
    // The difference grows with the raw value within each sign half, so the
    // best raw value is one of the two halves' nearest.
    uint32_t candidates[4] = {0, top, 0, 0};
    if (n > 0) {
      const int32_t step = 1 << shl;
      // These undo symbol_difference(): base is the half step it adds to a shifted value, sub what
      // it takes off when the top bit is clear.
      const int32_t base = shl > 0 ? 1 << (shl - 1) : 0;
      const int32_t sub = (1 << len) - (shl == 0 ? 1 : 0);
      const int64_t pos = (int64_t(want) - base) / step;             // top bit set
      const int64_t neg = (int64_t(want) + sub - base) / step;       // top bit clear
      candidates[2] = uint32_t(std::clamp<int64_t>(pos, 0, top));
      candidates[3] = uint32_t(std::clamp<int64_t>(neg, 0, top));
    }
    for (uint32_t raw : candidates) {
      // The divisions above drop the remainder, so the next raw value may be nearer: for 0x39 and
      // want 265, raw 32 gives 260 but 33 gives 268.
      for (uint32_t r : {raw, raw + 1}) {
        if (r > top) continue;
        const int32_t d = symbol_difference(c.symbol, r);
        if (d < low || d > high) continue;
        const int64_t error = std::llabs(int64_t(d) - want);
        if (error < best_error || (error == best_error && best.code && c.length < best.code->length)) {
          best = {&c, r, d};
          best_error = error;
        }
      }
    }
    // use_tree sorts the codes by length, so no later one could win a tie against an exact match.
    if (best_error == 0 && best.code == &c) break;
  }
  return best;
}

}  // namespace

const NikonTree &nikon_tree(int index) {
  static const NikonTree trees[6] = {
      {{0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0}, {5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0}},
      {{0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0},
       {0x39, 0x5a, 0x38, 0x27, 0x16, 5, 4, 3, 2, 1, 0, 11, 12, 12}},
      {{0, 1, 4, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {5, 4, 6, 3, 7, 2, 8, 1, 9, 0, 10, 11, 12}},
      {{0, 1, 4, 3, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0}, {5, 6, 4, 7, 8, 3, 9, 2, 1, 0, 10, 11, 12, 13, 14}},
      {{0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0},
       {8, 0x5c, 0x4b, 0x3a, 0x29, 7, 6, 5, 4, 3, 2, 1, 0, 13, 14}},
      {{0, 1, 4, 2, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, {7, 6, 8, 5, 9, 4, 10, 3, 11, 12, 2, 0, 1, 13, 14}},
  };
  if (index < 0 || index > 5) throw std::out_of_range("no such Nikon tree");
  return trees[index];
}

std::vector<Code> canonical_codes(int tree) {
  const NikonTree &t = nikon_tree(tree);
  std::vector<Code> codes;
  uint32_t code = 0;
  size_t k = 0;
  // Counts 0, 1, 5 give no code of length 1, then 00, then 010 to 110; the shift carries the
  // counter on to the next length.
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < t.counts[size_t(length - 1)]; ++i) codes.push_back({uint16_t(code++), uint8_t(length), t.symbols.at(k++)});
    code <<= 1;
  }
  return codes;
}

int32_t symbol_difference(uint8_t symbol, uint32_t raw) {
  const int len = symbol & 15, shl = symbol >> 4;
  int32_t diff = int32_t(((raw << 1) + 1) << shl >> 1);
  // A clear top bit marks a negative value: symbol 3 with raw 5 is 5, with raw 2 it is 2 - 7 = -5.
  if (len > 0 && (diff & (1 << (len - 1))) == 0) diff -= (1 << len) - (shl == 0 ? 1 : 0);
  return diff;
}

EncodedStrip encode_strip(int tree, uint32_t split_row, uint32_t width, uint32_t height,
                          std::array<uint16_t, 4> seeds, const std::vector<uint16_t> &wanted, uint32_t max_value) {
  if (wanted.size() != size_t(width) * height) throw std::invalid_argument("mosaic size does not match");
  std::vector<Code> codes;
  // The code of each unshifted length, shortest first (a symbol may appear twice).
  const Code *exact[16] = {};
  // exact points into codes, so the two must be rebuilt together.
  const auto use_tree = [&](int t) {
    codes = canonical_codes(t);
    std::stable_sort(codes.begin(), codes.end(), [](const Code &a, const Code &b) { return a.length < b.length; });
    std::fill(std::begin(exact), std::end(exact), nullptr);
    for (const Code &c : codes)
      if ((c.symbol >> 4) == 0 && !exact[c.symbol & 15]) exact[c.symbol & 15] = &c;
  };
  use_tree(tree);
  uint16_t vpred[2][2] = {{seeds[0], seeds[1]}, {seeds[2], seeds[3]}};
  EncodedStrip out;
  out.decoded.resize(wanted.size());
  BitWriter bits;
  for (uint32_t row = 0; row < height; ++row) {
    if (split_row != 0 && row == split_row) use_tree(tree + 1);
    // A row's first two columns are predicted from the row two above, or the seeds at the start;
    // later ones from two columns to the left.
    int32_t hpred[2] = {vpred[row & 1][0], vpred[row & 1][1]};
    for (uint32_t col = 0; col < width; ++col) {
      int32_t &pred = hpred[col & 1];
      const size_t i = size_t(row) * width + col;
      const int32_t want = int32_t(wanted[i]) - pred;
      const uint32_t magnitude = uint32_t(want < 0 ? -want : want);
      // Zero is split off because __builtin_clz(0) is undefined; -5 needs 3 bits.
      const int len = magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
      Choice c;
      if (len < 16 && exact[len]) {
        // A negative value is sent with an offset: -5 goes out as -5 + 8 - 1 = 2.
        c = {exact[len], uint32_t(want < 0 ? want + (1 << len) - 1 : want), want};
      } else {
        // The bounds keep the new predictor within 0..max_value.
        c = choose(codes, want, -pred, int32_t(max_value) - pred);
      }
      bits.put(c.code->bits, c.code->length);
      const int n = std::max(0, (c.code->symbol & 15) - (c.code->symbol >> 4));
      bits.put(c.raw, n);
      pred += c.diff;
      if (col < 2) vpred[row & 1][col] = uint16_t(pred);
      out.decoded[i] = uint16_t(std::clamp(pred, 0, 32767));
    }
  }
  out.bytes = bits.finish();
  return out;
}

}  // namespace nefwrite
