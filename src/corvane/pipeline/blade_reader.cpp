/*
 * Reads a file of raw values whose trailer lists the size, type tag and element count of each of
 * them. The constructor loads that list first and then returns to the start of the data; each read
 * takes the next symbol, compares it with what the caller asks for, and only then fetches the
 * bytes. The first error sticks: later reads return zeros without touching the stream, so callers
 * may issue several reads and test ok() once. finish() comes last and confirms that nothing was
 * left over.
 */
#include "corvane/pipeline/blade_reader.h"

#include <fmt/format.h>

namespace corvane::BLADE {

BladeReader::BladeReader(std::istream &in) : m_in(in) {
  m_in.seekg(0, std::ios::end);
  const std::streamoff end = m_in.tellg();
  // A stream that cannot report its end gives -1, which counts as length 0, so the first read
  // below fails with the EOF message.
  m_length = end > 0 ? uint64_t(end) : 0;
  // A failed seek or tell would leave the stream in a state that blocks everything after it.
  m_in.clear();
  m_in.seekg(0, std::ios::beg);

  // The file starts with the 4-byte offset of its trailer: a marker, the byte count, the symbol
  // count, the symbols at 4 bytes each, and the marker again.
  if (!raw_read(&m_trailer, 4)) return;
  // raw_read checks its bounds against m_pos, not against the stream, so the two must move
  // together on each seek. An offset beyond the end of the file is caught by the next read.
  m_pos = m_trailer;
  m_in.seekg(std::streamoff(m_trailer));
  uint64_t marker = 0;
  if (!raw_read(&marker, 8)) return;
  if (marker != k_blade_marker) {
    fail_not_equal(fmt::format("{}", marker), fmt::format("{}", k_blade_marker), "Structure marker not found");
    return;
  }
  uint32_t symbol_count = 0;
  if (!raw_read(&m_byte_count, 4) || !raw_read(&symbol_count, 4)) return;
  // The symbol list must lie in the file before it is sized by what the file claims.
  if (uint64_t(symbol_count) * 4 > m_length - m_pos) {
    fail("EOF", fmt::format("ERROR: EOF reached when attempting to read {} bytes at offset {}.\n",
                            uint64_t(symbol_count) * 4, m_pos));
    return;
  }
  m_symbols.resize(symbol_count);
  if (!raw_read(m_symbols.data(), uint64_t(symbol_count) * 4)) return;
  if (!raw_read(&marker, 8)) return;
  if (marker != k_blade_marker) {
    fail_not_equal(fmt::format("{}", marker), fmt::format("{}", k_blade_marker),
                   "End-of-structure marker not found");
    return;
  }
  // The data begins right after the trailer offset.
  m_pos = 4;
  m_in.seekg(4);
  m_next = 0;
}

void BladeReader::fail(std::string reason, std::string text) {
  // Later errors are usually consequences of the first, so only that one is kept.
  if (m_error) return;
  m_error = Error("blade", std::move(reason), 0, std::move(text));
}

void BladeReader::fail_read_error(const std::string &reason) {
  fail(reason, fmt::format("ERROR: File read error: {}.\n", reason));
}

void BladeReader::fail_not_equal(const std::string &actual, const std::string &expected,
                                 const std::string &reason) {
  fail(reason, fmt::format("ERROR: Expected two values to be equal. Actual={} and expected={}\n    : {}\n",
                           actual, expected, reason));
}

bool BladeReader::raw_read(void *destination, uint64_t size) {
  if (m_error) return false;
  // The position is tested first, because otherwise the subtraction could wrap to a huge
  // remainder. With length 100 and position 96, 4 bytes still fit and 8 do not.
  if (m_pos > m_length || size > m_length - m_pos) {
    if (m_array_read)
      fail("EOF", fmt::format("ERROR: EOF reached when attempting to read array of {} times {} bytes "
                              "at offset {}.\n", m_array_count, 4, m_pos));
    else
      fail("EOF", fmt::format("ERROR: EOF reached when attempting to read {} bytes at offset {}.\n",
                              size, m_pos));
    return false;
  }
  m_in.read(static_cast<char *>(destination), std::streamsize(size));
  // The range was valid, so a short count means the stream itself failed. The position is left
  // where it was.
  if (uint64_t(m_in.gcount()) != size) {
    fail_read_error("Stream could not be read");
    return false;
  }
  m_pos += size;
  return true;
}

bool BladeReader::take_symbol(uint8_t size, uint8_t tag, size_t count) {
  if (m_error) return false;
  if (m_next == m_symbols.size()) {
    fail_read_error("Reading too many symbols");
    return false;
  }
  // The symbol is used up even if it does not match; the error set below stops all further reads
  // anyway.
  const BladeSymbol symbol = m_symbols[m_next++];
  if (symbol.size != size)
    fail_not_equal(fmt::format("{}", symbol.size), fmt::format("{}", size),
                   "Structure mismatch symbol size");
  else if (symbol.tag != tag)
    fail_not_equal(fmt::format("{}", symbol.tag), fmt::format("{}", tag),
                   "Structure mismatch symbol tag");
  else if (symbol.count != count)
    fail_not_equal(fmt::format("{}", symbol.count), fmt::format("{}", count),
                   "Structure mismatch symbol count");
  return ok();
}

template <typename T>
T BladeReader::read_value(uint8_t tag) {
  T value{};
  // The symbol is checked before the bytes are read, so a value of the wrong type is never
  // interpreted. Bytes are copied as they are, in the machine's own byte order.
  if (!take_symbol(uint8_t(sizeof(T)), tag, 1) || !raw_read(&value, sizeof(T))) return T{};
  m_bytes_read += sizeof(T);
  return value;
}

uint8_t BladeReader::read_u8() { return read_value<uint8_t>(k_tag_unsigned); }
uint32_t BladeReader::read_u32() { return read_value<uint32_t>(k_tag_unsigned); }
uint64_t BladeReader::read_u64() { return read_value<uint64_t>(k_tag_unsigned); }
float BladeReader::read_f32() { return read_value<float>(k_tag_float); }
double BladeReader::read_f64() { return read_value<double>(k_tag_float); }

void BladeReader::read_f32_array(float *destination, size_t n) {
  // The whole array has one symbol, whose count must equal n; single values each have their own
  // with a count of 1.
  if (!take_symbol(4, k_tag_float_array, n)) return;
  // Changes only the wording of a possible EOF message, so it must be cleared again before the
  // next single value is read.
  m_array_read = true;
  m_array_count = n;
  const bool read = raw_read(destination, uint64_t(n) * 4);
  m_array_read = false;
  if (read) m_bytes_read += uint64_t(n) * 4;
}

void BladeReader::read_filter_bank_header(BladeHeader &h) {
  h.ifs = read_u8();
  h.gfs = read_u8();
  h.taps = read_u8();
  // Must come before the loop, which writes into an array of k_max_taps entries. After a failed
  // read taps is 0 and the loop does nothing.
  if (ok() && h.taps > k_max_taps) {
    fail_read_error(fmt::format("Number of taps {} exceeds {}", h.taps, k_max_taps));
    return;
  }
  for (int32_t t = 0; t < h.taps; ++t) h.tap_weights[t] = read_f32();
  h.num_orientations = read_u8();
  h.num_strengths = read_u8();
  h.min_strength = read_f32();
  h.max_strength = read_f32();
  h.num_coherences = read_u8();
  h.min_coherence = read_f32();
  h.max_coherence = read_f32();
  h.use_snr_buckets = read_bool();
  h.num_snrs = read_u8();
  h.min_snr = read_f32();
  h.max_snr = read_f32();
  h.training_noise = read_f32();
  h.use_soe_buckets = read_bool();
  h.num_soes = read_u8();
  h.max_soe = read_f32();
  h.quadruple = read_bool();
}

void BladeReader::read_multiscale_filter_bank(BLADE_FilterBank &bank) {
  BladeHeader header;
  read_filter_bank_header(header);
  if (!ok()) return;
  const int64_t count = header.filter_count_wide();
  const size_t n = size_t(header.weights_per_filter());
  // Filter indices are stored as 16 bits per pixel.
  if (count > 65536) return fail_read_error(fmt::format("Number of filters {} exceeds 65536", count));
  // Grow only by what was actually read, so a lying header cannot demand memory.
  std::vector<float> storage;
  std::vector<double> residuals;
  // Holds one filter's values and is reused for weights and variances; n is at most 130050, since
  // both edges come from single bytes.
  std::vector<float> values(n);
  for (int64_t k = 0; k < count && ok(); ++k) {
    read_f32_array(values.data(), n);
    if (!ok()) break;
    storage.insert(storage.end(), values.begin(), values.end());
    read_f32_array(values.data(), n);
    if (!ok()) break;
    storage.insert(storage.end(), values.begin(), values.end());
    residuals.push_back(read_f32());
  }
  if (!ok()) return;
  // The bank is touched only once every filter has been read, so a failure above leaves it as it
  // was.
  bank.allocate_filters(header);
  // The values were collected as weights, then variances, filter by filter, which is the layout of
  // weight_storage, so one straight copy suffices.
  std::copy(storage.begin(), storage.end(), bank.weight_storage.begin());
  for (size_t k = 0; k < bank.filters.size(); ++k) bank.filters[k].residual_variance = residuals[k];
  // Brings the new weights into the buffers that the pipelines read.
  bank.update_buffers();
}

void BladeReader::finish() {
  if (!ok()) return;
  // Unused symbols mean the file holds more values than the caller expected. The position check
  // that follows catches bytes between the last value and the trailer which no symbol accounts
  // for.
  if (m_next != m_symbols.size())
    return fail_not_equal(fmt::format("{}", m_next), fmt::format("{}", m_symbols.size()),
                          "Did not read all symbols");
  if (m_pos != m_trailer)
    fail_not_equal(fmt::format("{}", m_pos), fmt::format("{}", m_trailer),
                   "File read position does not reach structure info");
}

}  // namespace corvane::BLADE
