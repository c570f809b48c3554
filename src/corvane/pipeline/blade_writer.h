// corvane::BLADE::BladeWriter: writes typed values to a ".blade" stream and the trailer that describes them.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "corvane/pipeline/blade_filter_bank.h"
#include "corvane/pipeline/blade_symbol.h"

namespace corvane::BLADE {

// Values are written as given; callers check first that the bank fits the format.
class BladeWriter {
 public:
  // Writes the trailer-offset placeholder at the current position.
  explicit BladeWriter(std::ostream &out);

  void write_u8(uint8_t value);
  void write_bool(bool value) { write_u8(value ? 1 : 0); }
  void write_u32(uint32_t value);
  void write_u64(uint64_t value);
  void write_f32(float value);
  void write_f64(double value);
  void write_f32_array(const float *values, uint16_t count);

  void write_filter_bank_header(const BladeHeader &header);
  void write_filter_bank(const BLADE_FilterBank &bank);
  // Writes the trailer and points the placeholder at it.
  void close_structure();

  // False once anything could not be written.
  bool good() const { return m_placeholder >= 0 && !m_overflow && m_out.good(); }
  uint32_t byte_count() const { return m_bytes; }
  const std::vector<BladeSymbol> &symbols() const { return m_symbols; }

 private:
  void put(const void *bytes, size_t size, BladeSymbol symbol);

  std::ostream &m_out;
  int64_t m_placeholder = -1;
  std::vector<BladeSymbol> m_symbols;
  uint32_t m_bytes = 0;
  bool m_overflow = false;
};

}  // namespace corvane::BLADE
