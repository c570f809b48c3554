/*
 * Writes values as raw bytes in memory order while collecting one symbol per value, so that the
 * table describing them can follow the data. The constructor reserves room for the trailer's
 * offset, the typed writes go through put, and close_structure comes last. Failures don't stop the
 * writing; they show up in good().
 */
#include "corvane/pipeline/blade_writer.h"

#include <limits>

namespace corvane::BLADE {

namespace {

template <typename T>
void put_raw(std::ostream &out, T value) {
  out.write(reinterpret_cast<const char *>(&value), sizeof(T));
}

}  // namespace

BladeWriter::BladeWriter(std::ostream &out) : m_out(out) {
  // A stream that can't report its position gives -1, which keeps good() false and makes
  // close_structure skip the seek back.
  m_placeholder = m_out.good() ? int64_t(m_out.tellp()) : -1;
  put_raw(m_out, k_blade_placeholder);
}

void BladeWriter::put(const void *bytes, size_t size, BladeSymbol symbol) {
  m_out.write(static_cast<const char *>(bytes), std::streamsize(size));
  m_symbols.push_back(symbol);
  // Summed in 64 bits because m_bytes wraps: 4294967290 + 8 exceeds the limit and sets the flag,
  // while the counter itself becomes 2.
  if (uint64_t(m_bytes) + size > std::numeric_limits<uint32_t>::max()) m_overflow = true;
  m_bytes += uint32_t(size);
}

void BladeWriter::write_u8(uint8_t v) { put(&v, 1, {1, k_tag_unsigned, 1}); }
void BladeWriter::write_u32(uint32_t v) { put(&v, 4, {4, k_tag_unsigned, 1}); }
void BladeWriter::write_u64(uint64_t v) { put(&v, 8, {8, k_tag_unsigned, 1}); }
void BladeWriter::write_f32(float v) { put(&v, 4, {4, k_tag_float, 1}); }
void BladeWriter::write_f64(double v) { put(&v, 8, {8, k_tag_float, 1}); }
void BladeWriter::write_f32_array(const float *values, uint16_t count) {
  // The whole array shares one symbol: 121 floats are 484 bytes with a count of 121.
  put(values, size_t(count) * 4, {4, k_tag_float_array, count});
}

void BladeWriter::write_filter_bank_header(const BladeHeader &h) {
  write_u8(uint8_t(h.ifs));
  write_u8(uint8_t(h.gfs));
  write_u8(uint8_t(h.taps));
  for (int32_t t = 0; t < h.taps && t < k_max_taps; ++t) write_f32(h.tap_weights[t]);
  write_u8(uint8_t(h.num_orientations));
  write_u8(uint8_t(h.num_strengths));
  write_f32(h.min_strength);
  write_f32(h.max_strength);
  write_u8(uint8_t(h.num_coherences));
  write_f32(h.min_coherence);
  write_f32(h.max_coherence);
  write_bool(h.use_snr_buckets);
  write_u8(uint8_t(h.num_snrs));
  write_f32(h.min_snr);
  write_f32(h.max_snr);
  write_f32(h.training_noise);
  write_bool(h.use_soe_buckets);
  write_u8(uint8_t(h.num_soes));
  write_f32(h.max_soe);
  write_bool(h.quadruple);
}

// Each filter adds three symbols; with n = 121 it takes 484 + 484 + 4 = 972 bytes.
void BladeWriter::write_filter_bank(const BLADE_FilterBank &bank) {
  write_filter_bank_header(bank.header());
  const uint16_t n = uint16_t(bank.weights_per_filter());
  for (const BladeFilter &f : bank.filters) {
    write_f32_array(f.weights, n);
    write_f32_array(f.weight_variances, n);
    write_f32(float(f.residual_variance));
  }
}

void BladeWriter::close_structure() {
  // Taken before the first marker goes out, so the offset points at that marker.
  const int64_t trailer = m_out.good() ? int64_t(m_out.tellp()) : -1;
  if (trailer < 0 || trailer > int64_t(std::numeric_limits<uint32_t>::max())) m_overflow = true;
  put_raw(m_out, k_blade_marker);
  put_raw(m_out, m_bytes);
  put_raw(m_out, uint32_t(m_symbols.size()));
  m_out.write(reinterpret_cast<const char *>(m_symbols.data()), std::streamsize(m_symbols.size() * 4));
  put_raw(m_out, k_blade_marker);
  m_out.flush();
  if (m_placeholder < 0) return;
  // The offset overwrites the four reserved bytes. The stream is then left just behind them, so a
  // later write would land on the first values.
  m_out.seekp(m_placeholder);
  put_raw(m_out, uint32_t(trailer));
  m_out.flush();
}

}  // namespace corvane::BLADE
