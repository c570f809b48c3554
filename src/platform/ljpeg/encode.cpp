// The lossless encoder: differences, one optimised table per component, then the stream.
#include <algorithm>
#include <bit>

#include "platform/ljpeg/huffman_table.h"
#include "platform/ljpeg/lossless_jpeg.h"
#include "platform/ljpeg/predictor.h"

namespace ljpeg {
namespace {

// Category of a difference modulo 2^16; 0x8000 is the one value of category 16.
inline int category(uint16_t diff) {
  if (diff == 0x8000) return 16;
  const int d = int16_t(diff);
  const uint32_t magnitude = uint32_t(d < 0 ? -d : d);
  // The bit length of the magnitude: 5 and -5 both give 3, and 0 gives 0.
  return magnitude ? 32 - std::countl_zero(magnitude) : 0;
}

// Collects bits at the low end of an accumulator and emits whole bytes, so fewer than 8 bits are
// pending between calls. It appends to the caller's vector, and the last partial byte appears only
// after flush.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t> &out) : m_out(out) {}
  // `count` at most 32 bits.
  void put(uint32_t value, int count) {
    // At most 7 pending bits plus 32 new ones fit in 64. Bits already emitted stay above m_bits
    // and do no harm, since the cast to a byte drops them.
    m_acc = (m_acc << count) | (value & ((uint64_t(1) << count) - 1));
    m_bits += count;
    while (m_bits >= 8) {
      m_bits -= 8;
      const uint8_t byte = uint8_t(m_acc >> m_bits);
      m_out.push_back(byte);
      // The zero byte tells a reader that this 0xFF is data; BitReader would otherwise stop there
      // as at a marker.
      if (byte == 0xFF) m_out.push_back(0x00);
    }
  }
  // Pads the last byte with ones, as T.81 asks.
  void flush() {
    // With 3 bits pending, the low 5 bits of 0x7F complete the byte. One to seven ones are needed,
    // so 0x7F always has enough.
    if (m_bits > 0) put(0x7F, 8 - m_bits);
  }

 private:
  std::vector<uint8_t> &m_out;
  uint64_t m_acc = 0;
  int m_bits = 0;
};

void put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

}  // namespace

// Works in two passes, because each component's table is built from the counts of the whole image
// and must be written before the data. The differences are kept so that the second pass need not
// predict again.
corvane::Result<std::vector<uint8_t>> encode16(std::span<const uint16_t> samples, int32_t width, int32_t height,
                                               int32_t components, int32_t predictor) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535)
    return corvane::Error("ljpeg", "image size outside 1 to 65535");
  if (components < 1 || components > k_max_components)
    return corvane::Error("ljpeg", "component count outside 1 to 4");
  if (predictor < 1 || predictor > 7) return corvane::Error("ljpeg", "predictor outside 1 to 7");
  const size_t row_len = size_t(width) * size_t(components);
  if (samples.size() != row_len * size_t(height)) return corvane::Error("ljpeg", "sample count does not match the size");

  // Pass 1: differences and their categories per component.
  std::vector<uint16_t> diffs(samples.size());
  std::array<std::array<uint32_t, k_categories>, k_max_components> counts{};
  const uint16_t *prev = nullptr;
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t *row = samples.data() + size_t(y) * row_len;
    uint16_t *d = diffs.data() + size_t(y) * row_len;
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < components; ++c) {
        const size_t i = size_t(x) * size_t(components) + size_t(c);
        const int32_t p = predict(predictor, row, prev, x, components, c, 16);
        // Wraps modulo 2^16: sample 0 with prediction 65535 stores 1, and the decoder's masked sum
        // 65535 + 1 returns 0.
        d[i] = uint16_t(int32_t(row[i]) - p);
        ++counts[size_t(c)][size_t(category(d[i]))];
      }
    prev = row;
  }

  std::array<HuffmanTable, k_max_components> huffman_tables;
  std::array<HuffmanCodes, k_max_components> codes;
  for (int32_t c = 0; c < components; ++c) {
    huffman_tables[size_t(c)] = optimal_huffman_table(counts[size_t(c)]);
    codes[size_t(c)] = canonical_codes(huffman_tables[size_t(c)]);
  }

  std::vector<uint8_t> out;
  out.reserve(samples.size() + 1024);
  put16(out, 0xFFD8);
  put16(out, 0xFFC3);
  // The 8 covers the length field itself (2), precision (1), height (2), width (2) and component
  // count (1).
  put16(out, uint32_t(8 + 3 * components));
  out.push_back(16);
  put16(out, uint32_t(height));
  put16(out, uint32_t(width));
  out.push_back(uint8_t(components));
  for (int32_t c = 0; c < components; ++c) {
    out.push_back(uint8_t(c + 1));
    out.push_back(0x11);
    out.push_back(0);
  }
  for (int32_t c = 0; c < components; ++c) {
    const HuffmanTable &ht = huffman_tables[size_t(c)];
    put16(out, 0xFFC4);
    put16(out, uint32_t(2 + 1 + 16 + ht.values.size()));
    out.push_back(uint8_t(c));  // class 0, table c
    for (int l = 1; l <= 16; ++l) out.push_back(ht.bits[size_t(l)]);
    out.insert(out.end(), ht.values.begin(), ht.values.end());
  }
  put16(out, 0xFFDA);
  put16(out, uint32_t(6 + 2 * components));
  out.push_back(uint8_t(components));
  for (int32_t c = 0; c < components; ++c) {
    out.push_back(uint8_t(c + 1));
    // The table number goes in the upper four bits and matches the slot written in that
    // component's DHT segment.
    out.push_back(uint8_t(c << 4));
  }
  out.push_back(uint8_t(predictor));
  out.push_back(0);  // Se
  out.push_back(0);  // Ah, Al: no point transform

  // Pass 2: the entropy-coded segment.
  BitWriter bits(out);
  for (size_t i = 0; i < diffs.size(); ++i) {
    // The differences are interleaved like the samples, so the remainder names the component and
    // its code table.
    const size_t c = i % size_t(components);
    const uint16_t d = diffs[i];
    const int s = category(d);
    const HuffmanCodes &hc = codes[c];
    if (s == 0 || s == 16) {
      bits.put(hc.code[size_t(s)], hc.length[size_t(s)]);
    } else {
      const int32_t v = int16_t(d);
      // Negative values are sent less one, in s bits: -5 has s = 3, and -6 & 7 gives 2, which the
      // decoder turns back into -5.
      const uint32_t extra = uint32_t(v > 0 ? v : v - 1) & ((1u << s) - 1);
      // Code and extra bits go out together: at most 16 + 15 = 31 bits, within the limit of put.
      bits.put((uint32_t(hc.code[size_t(s)]) << s) | extra, hc.length[size_t(s)] + s);
    }
  }
  // Must precede the end marker, because put16 writes to the vector directly and would overtake
  // the pending bits.
  bits.flush();
  put16(out, 0xFFD9);
  return out;
}

}  // namespace ljpeg
