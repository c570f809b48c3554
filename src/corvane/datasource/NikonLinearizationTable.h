// The Nikon maker note's linearisation table (tag 150): version, predictor seeds, curve and split row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"

namespace corvane::ds {

struct NikonLinearization {
  uint8_t version[2] = {0, 0};
  bool lossless = false;        // version byte 0 is 0x46
  int tree = 0;                 // (lossless ? 2 : 0) + (14 bits ? 3 : 0)
  uint32_t state_offset = 2;    // where the seeds start
  uint16_t seeds[2][2] = {};    // by row parity, then column parity
  uint16_t curve_size = 0;      // as the table states it
  // Code to value for lossy files (the last value for codes past the end);
  // empty when the decoded codes are the values.
  std::vector<uint16_t> curve;
  uint32_t split_row = 0;       // rows from here on use tree + 1 (0: none)
};

// Reads a table of `length` bytes whose 16-bit values are in the byte order of
// the file's TIFF header, for a `bits` (12 or 14) image. Logs what it finds on
// "cv:ds". Refuses a table too short for its seeds and curve size, and a
// lossy file's curve that the table cannot hold.
Result<NikonLinearization> read_nikon_linearization(const uint8_t *table, size_t length, bool big_endian,
                                                    int bits);

}  // namespace corvane::ds
