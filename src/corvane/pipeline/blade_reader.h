// corvane::BLADE::BladeReader: reads a ".blade" stream value by value, checking each against its symbol.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "corvane/pipeline/blade_filter_bank.h"
#include "corvane/pipeline/blade_symbol.h"

namespace corvane::BLADE {

// The first failure sticks: later reads do nothing and return zero, so a loader
// checks ok() before it trusts or sizes anything by what it read.
class BladeReader {
 public:
  // Opens the structure: loads the trailer, then returns to the first value.
  explicit BladeReader(std::istream &in);

  bool ok() const { return !m_error.has_value(); }
  const Error &error() const { return *m_error; }

  uint8_t read_u8();
  bool read_bool() { return read_u8() != 0; }
  uint32_t read_u32();
  uint64_t read_u64();
  float read_f32();
  double read_f64();
  void read_f32_array(float *destination, size_t n);

  void read_filter_bank_header(BladeHeader &header);
  void read_multiscale_filter_bank(BLADE_FilterBank &bank);
  // The structure must have been read to its last symbol and up to the trailer.
  void finish();

  size_t symbols_left() const { return m_symbols.size() - m_next; }
  uint32_t byte_count() const { return m_byte_count; }
  uint64_t bytes_read() const { return m_bytes_read; }

  // Record a failure in the library's wording.
  void fail_read_error(const std::string &reason);
  void fail_not_equal(const std::string &actual, const std::string &expected, const std::string &reason);

 private:
  bool raw_read(void *destination, uint64_t size);
  bool take_symbol(uint8_t size, uint8_t tag, size_t count);
  template <typename T>
  T read_value(uint8_t tag);
  void fail(std::string reason, std::string text);

  std::istream &m_in;
  uint64_t m_length = 0;
  uint64_t m_pos = 0;
  uint32_t m_trailer = 0;
  uint64_t m_bytes_read = 0;
  uint32_t m_byte_count = 0;
  std::vector<BladeSymbol> m_symbols;
  size_t m_next = 0;
  bool m_array_read = false;
  size_t m_array_count = 0;
  std::optional<Error> m_error;
};

}  // namespace corvane::BLADE
