// The lossless decoder: markers, tables, then the samples, with every bound checked.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/ljpeg/huffman_table.h"
#include "platform/ljpeg/lossless_jpeg.h"
#include "platform/ljpeg/predictor.h"

namespace ljpeg {
namespace {

using corvane::Error;

// The look-up has 2048 entries; codes of 12 to 16 bits go through the length search in
// decode_symbol.
constexpr int k_lookup_bits = 11;

// A table as the decoder reads it: short codes in one look-up, the rest by length.
struct DecodeTable {
  std::array<uint16_t, 1 << k_lookup_bits> lookup{};  // (length << 8) | symbol, 0 = not short
  std::array<int32_t, 18> max_code{};                 // -1: no code of that length
  // Added to a code of that length, this gives the index of its symbol in values.
  std::array<int32_t, 17> value_offset{};
  std::array<uint8_t, 256> values{};
};

// Assigns canonical codes: the code counts up within a length and doubles on the step to the next.
// One code of length 2 and two of length 3 become 00, 010 and 011. parse has matched the number of
// values to the counts, so k stays inside ht.values.
corvane::Result<void> build_table(const HuffmanTable &ht, DecodeTable &t) {
  t.lookup.fill(0);
  uint32_t code = 0;
  size_t k = 0;
  for (int l = 1; l <= 16; ++l) {
    const int n = ht.bits[size_t(l)];
    // In the example above, length 3 starts with k = 1 and code = 2, so the offset is -1 and code
    // 010 finds values[1].
    t.value_offset[size_t(l)] = int32_t(k) - int32_t(code);
    t.max_code[size_t(l)] = n ? int32_t(code + uint32_t(n) - 1) : -1;
    for (int i = 0; i < n; ++i, ++k, ++code) {
      // More codes than the length allows: not a prefix code.
      if (code >= (1u << l)) return Error("ljpeg", "Huffman table with too many codes");
      const uint8_t s = ht.values[k];
      t.values[k] = s;
      if (l <= k_lookup_bits) {
        // A short code owns every look-up index that begins with it: code 010 fills entries 512 to
        // 767. The length is at least 1, so an entry for symbol 0 is still nonzero and differs
        // from "not short".
        const uint32_t first = code << (k_lookup_bits - l), span = 1u << (k_lookup_bits - l);
        for (uint32_t j = 0; j < span; ++j) t.lookup[first + j] = uint16_t((l << 8) | s);
      }
    }
    code <<= 1;
  }
  t.max_code[17] = 0x7FFFFFFF;  // ends the search past 16 bits
  return {};
}

struct Parsed {
  FrameInfo info;
  std::array<uint8_t, k_max_components> table_of{};  // per component of the scan
  // A slot stays empty until a DHT segment fills it; a later segment for the same slot replaces
  // the table.
  std::array<std::optional<HuffmanTable>, 4> huffman_tables;
  size_t scan_data = 0;  // first byte of the entropy-coded segment
};

uint32_t be16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }

// Walks the marker segments up to the scan header and succeeds only there. A returned Parsed
// therefore has a checked frame, a defined table for each component and the position of the coded
// data.
corvane::Result<Parsed> parse(std::span<const uint8_t> d) {
  Parsed r;
  std::array<uint8_t, k_max_components> ids{};
  bool have_frame = false;
  if (d.size() < 2 || d[0] != 0xFF || d[1] != 0xD8) return Error("ljpeg", "no start-of-image marker");
  size_t p = 2;
  for (;;) {
    // Fill bytes may precede a marker.
    if (p >= d.size() || d[p] != 0xFF) return Error("ljpeg", "marker expected");
    while (p < d.size() && d[p] == 0xFF) ++p;
    if (p >= d.size()) return Error("ljpeg", "stream ends inside a marker");
    const uint8_t m = d[p++];
    if (m == 0xD9) return Error("ljpeg", "end of image before the scan");
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8) || m == 0x00) return Error("ljpeg", "unexpected marker");
    if (p + 2 > d.size()) return Error("ljpeg", "segment length outside the stream");
    // The length counts its own two bytes, so the payload is len - 2. A three-component frame
    // header has length 17 and payload 15, which is 6 + 3 * 3.
    const size_t len = be16(&d[p]);
    // Once this holds, s[0] to s[n - 1] lie inside the stream; the branches below need only
    // compare their reads with n.
    if (len < 2 || p + len > d.size()) return Error("ljpeg", "segment length outside the stream");
    const uint8_t *s = &d[p + 2];
    const size_t n = len - 2;
    const size_t next = p + len;

    if (m == 0xC3) {
      if (have_frame) return Error("ljpeg", "second frame header");
      if (n < 6) return Error("ljpeg", "short frame header");
      FrameInfo &f = r.info;
      f.precision = s[0];
      f.height = int32_t(be16(s + 1));
      f.width = int32_t(be16(s + 3));
      f.components = s[5];
      if (f.precision < 2 || f.precision > 16) return Error("ljpeg", "precision outside 2 to 16");
      if (f.height == 0) return Error("ljpeg", "height given by DNL is not supported");
      if (f.width == 0) return Error("ljpeg", "zero width");
      if (f.components < 1 || f.components > k_max_components) return Error("ljpeg", "component count outside 1 to 4");
      if (n != 6 + 3 * size_t(f.components)) return Error("ljpeg", "frame header length does not match its components");
      for (int c = 0; c < f.components; ++c) {
        ids[size_t(c)] = s[6 + 3 * c];
        if (s[7 + 3 * c] != 0x11) return Error("ljpeg", "subsampled components are not supported");
        for (int o = 0; o < c; ++o)
          if (ids[size_t(o)] == ids[size_t(c)]) return Error("ljpeg", "two components with one id");
      }
      have_frame = true;
    } else if ((m >= 0xC0 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      return Error("ljpeg", "only lossless sequential Huffman frames (SOF3) are supported");
    } else if (m == 0xC4) {
      size_t q = 0;
      while (q < n) {
        const uint8_t tc_th = s[q++];
        if ((tc_th >> 4) != 0 || (tc_th & 15) > 3) return Error("ljpeg", "Huffman table class or slot out of range");
        if (q + 16 > n) return Error("ljpeg", "short Huffman table");
        HuffmanTable ht;
        size_t total = 0;
        for (int l = 1; l <= 16; ++l) total += ht.bits[size_t(l)] = s[q++];
        // The first limit allows one code per category; the second must hold before the symbols
        // are copied from the segment.
        if (total > k_categories || q + total > n) return Error("ljpeg", "Huffman table counts outside the segment");
        ht.values.assign(s + q, s + q + total);
        q += total;
        for (uint8_t v : ht.values)
          if (v > 16) return Error("ljpeg", "Huffman symbol above 16");
        r.huffman_tables[tc_th & 15] = std::move(ht);
      }
    } else if (m == 0xDD) {
      if (n != 2) return Error("ljpeg", "bad restart-interval segment");
      if (be16(s) != 0) return Error("ljpeg", "restart intervals are not supported");
    } else if (m == 0xDC) {
      return Error("ljpeg", "DNL is not supported");
    } else if (m == 0xDA) {
      if (!have_frame) return Error("ljpeg", "scan before the frame header");
      if (n < 1) return Error("ljpeg", "short scan header");
      const int ns = s[0];
      if (ns != r.info.components) return Error("ljpeg", "a scan of fewer components than the frame is not supported");
      if (n != 4 + 2 * size_t(ns)) return Error("ljpeg", "scan header length does not match its components");
      for (int c = 0; c < ns; ++c) {
        // Scan components in frame order, as an interleaved single scan has them.
        if (s[1 + 2 * c] != ids[size_t(c)]) return Error("ljpeg", "scan components out of frame order");
        // The upper four bits select the table. The range test comes first in the next condition
        // because it guards the array index.
        const uint8_t td = s[2 + 2 * c] >> 4;
        if (td > 3 || !r.huffman_tables[td]) return Error("ljpeg", "scan names an undefined Huffman table");
        r.table_of[size_t(c)] = td;
      }
      const uint8_t ss = s[1 + 2 * ns], se = s[2 + 2 * ns], ah_al = s[3 + 2 * ns];
      if (ss < 1 || ss > 7) return Error("ljpeg", "predictor outside 1 to 7");
      if (se != 0 || (ah_al >> 4) != 0) return Error("ljpeg", "bad scan parameters");
      r.info.predictor = ss;
      r.info.point_transform = ah_al & 15;
      // Leaves at least one bit per sample, which predict needs for its shift by bits - 1.
      if (r.info.point_transform >= r.info.precision) return Error("ljpeg", "point transform not below the precision");
      r.scan_data = next;
      return r;
    }
    // APPn, COM, DQT and the rest carry nothing for this decoder.
    p = next;
  }
}

// Reads the entropy-coded segment; past its end it feeds zeros and counts them.
class BitReader {
 public:
  BitReader(const uint8_t *begin, const uint8_t *end) : m_p(begin), m_end(end) {}

  // At least 32 bits in the buffer.
  inline void fill() {
    // Stops with 57 to 64 bits buffered. A sample takes at most a 16-bit code and 15 extra bits,
    // so one fill per sample is enough.
    while (m_count <= 56) {
      uint32_t byte = 0;
      if (m_p < m_end) {
        byte = *m_p;
        if (byte == 0xFF) {
          // 0xFF 0x00 is a stuffed 0xFF; 0xFF then anything else is a marker: the data ends.
          if (m_p + 1 < m_end && m_p[1] == 0x00) {
            m_p += 2;
          } else {
            // Moving the end to the marker makes later rounds take the zero-feeding branch without
            // looking at the marker again.
            m_end = m_p;
            byte = 0;
            ++m_past_end;
          }
        } else {
          ++m_p;
        }
      } else {
        ++m_past_end;
      }
      // Places the byte directly below the bits already held; with 8 bits buffered the shift is
      // 48.
      m_buf |= uint64_t(byte) << (56 - m_count);
      m_count += 8;
    }
  }
  // n must be 1 to 64, since a shift by the full 64 bits is undefined. decode16 skips the call for
  // category 0.
  inline uint32_t peek(int n) const { return uint32_t(m_buf >> (64 - n)); }
  inline void skip(int n) {
    m_buf <<= n;
    m_count -= n;
  }
  // Bits used beyond the data: only a corrupt or truncated stream does that.
  bool overrun() const { return int64_t(m_past_end) * 8 - m_count > 0; }

 private:
  const uint8_t *m_p;
  const uint8_t *m_end;
  // Left-aligned: the next bit to read is bit 63, and the bits below the m_count valid ones are
  // zero, so fill can OR new bytes in.
  uint64_t m_buf = 0;
  int m_count = 0;
  // Counted in bytes. The fed zeros are the last bits in the buffer, so with 3 such bytes and 20
  // bits left, 24 - 20 = 4 bits beyond the data have been used.
  uint64_t m_past_end = 0;
};

// -1 for a code that the table does not hold.
inline int decode_symbol(BitReader &br, const DecodeTable &t) {
  const uint16_t e = t.lookup[br.peek(k_lookup_bits)];
  if (e) {
    br.skip(e >> 8);
    return e & 0xFF;
  }
  for (int l = k_lookup_bits + 1; l <= 16; ++l) {
    // Tries one more bit at a time. Comparing with the largest code is enough, because in a
    // canonical table a smaller value with no code of this length begins with a shorter code. A
    // length without codes holds -1, which no peeked value can match.
    const int32_t code = int32_t(br.peek(l));
    if (code <= t.max_code[size_t(l)]) {
      const int32_t idx = t.value_offset[size_t(l)] + code;
      if (idx < 0 || idx > 255) return -1;
      br.skip(l);
      return t.values[size_t(idx)];
    }
  }
  return -1;
}

}  // namespace

// The stream must be valid up to and including its scan header, because parse returns nothing
// earlier.
corvane::Result<FrameInfo> read_frame_info(std::span<const uint8_t> jpeg) {
  corvane::Result<Parsed> parsed = parse(jpeg);
  if (!parsed) return std::move(parsed).error();
  return parsed.value().info;
}

// Decodes sample by sample straight into `out`, which also supplies the neighbours for prediction.
// After an error in the coded data, `out` may hold part of the image.
corvane::Result<void> decode16(std::span<const uint8_t> jpeg, std::span<uint16_t> out) {
  corvane::Result<Parsed> parsed = parse(jpeg);
  if (!parsed) return std::move(parsed).error();
  const Parsed &ps = parsed.value();
  const FrameInfo &f = ps.info;
  const int32_t n = f.components;
  const size_t row_len = size_t(f.width) * size_t(n);
  // Comes before any write, so each row pointer below stays inside `out`.
  if (out.size() != row_len * size_t(f.height)) return Error("ljpeg", "output size does not match the frame");

  std::array<DecodeTable, k_max_components> tables;
  for (int c = 0; c < n; ++c) {
    // The optional can be dereferenced because parse refused scans that name an empty slot.
    // Components sharing a slot each get their own copy.
    corvane::Result<void> built = build_table(*ps.huffman_tables[ps.table_of[size_t(c)]], tables[size_t(c)]);
    if (!built) return built;
  }

  // Coded samples lack the low point_transform bits: precision 14 with transform 2 leaves 12 bits
  // and the mask 0xFFF.
  const int32_t bits = f.precision - f.point_transform;
  const uint32_t mask = (1u << bits) - 1;
  BitReader br(jpeg.data() + ps.scan_data, jpeg.data() + jpeg.size());
  const uint16_t *prev = nullptr;
  for (int32_t y = 0; y < f.height; ++y) {
    uint16_t *row = out.data() + size_t(y) * row_len;
    for (int32_t x = 0; x < f.width; ++x)
      for (int32_t c = 0; c < n; ++c) {
        br.fill();
        const int s = decode_symbol(br, tables[size_t(c)]);
        if (s < 0) return Error("ljpeg", "invalid Huffman code");
        int32_t diff = 0;
        // Category 16 stands for one value, so no extra bits follow its code.
        if (s == 16) {
          diff = 32768;
        } else if (s > 0) {
          const int32_t v = int32_t(br.peek(s));
          br.skip(s);
          // A clear top bit marks a negative difference. For s = 3, v = 5 stays 5, while v = 2
          // becomes 2 - 8 + 1 = -5.
          diff = v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
        }
        const int32_t p = predict(f.predictor, row, prev, x, n, c, bits);
        // The mask wraps the sum into the sample range: with 16 bits, prediction 65535 and
        // difference 1 give 0.
        row[size_t(x) * size_t(n) + size_t(c)] = uint16_t(uint32_t(p + diff) & mask);
      }
    // Checked once per row, so a truncated stream stops here and does not fill the remaining rows
    // from fed zeros.
    if (br.overrun()) return Error("ljpeg", "entropy-coded data ends early");
    prev = row;
  }
  // The shift waits until the last row is done, because predictions are made from the unshifted
  // samples in `out`.
  if (f.point_transform)
    for (uint16_t &v : out) v = uint16_t(v << f.point_transform);
  return {};
}

}  // namespace ljpeg
