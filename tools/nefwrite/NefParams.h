// What a synthetic NEF holds: size, bit depth, compression kind, the maker note's table and its faults.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nefwrite {

enum class NefKind {
  LOSSLESS,            // version 0x46 0x30: no curve
  LOSSY_INTERPOLATED,  // version 0x44 0x20: curve points every step, a split row possible
  LOSSY_DIRECT,        // version 0x44 0x10: the curve lists every code's value
};

struct NefParams {
  uint32_t width = 160;
  uint32_t height = 120;
  uint16_t bits = 14;  // 12 or 14; anything else is written as given (a faulty file)
  NefKind kind = NefKind::LOSSLESS;
  // The seeds after 2112 bytes of table (version byte 1 = 0x58).
  bool long_table = false;
  // Replaces the version bytes the kind implies.
  std::optional<std::array<uint8_t, 2>> version;
  // Even row's two columns, then odd row's, as the file stores them.
  std::array<uint16_t, 4> seeds = {2048, 1000, 3000, 500};
  // Lossy: the number of curve values (0: 257 interpolated, 683 direct).
  uint32_t curve_size = 0;
  // LOSSY_INTERPOLATED: rows from here on use the next tree (0: none).
  uint32_t split_row = 0;

  bool big_endian = true;             // the file's TIFF header
  bool maker_note_big_endian = true;  // the maker note's own TIFF header
  std::string make = "NIKON CORPORATION";
  std::string model = "NIKON D850";
  uint16_t iso = 100;
  uint16_t compression = 34713;  // 34713 Nikon Huffman; 1 writes 16-bit samples uncompressed
  uint16_t raw_subfile_type = 0;
  bool thumbnail = true;   // IFD 0 a small RGB preview, the raw image in a sub-IFD
  bool maker_note = true;  // without one the file has no tag 150

  // Scene content plus uniform noise of this fraction of the code range.
  double noise = 0.05;
  // In place of the scene: one level per colour (red, green, blue, of the code range).
  std::optional<std::array<double, 3>> flat_rgb;
  uint32_t noise_seed = 1;

  // Faults: tag 150 cut or zero-padded to this length, and the strip's byte
  // count as written (the strip itself is always complete in the file).
  std::optional<uint32_t> table_length;
  std::optional<uint32_t> strip_byte_count;
  // The width and height the raw image's IFD claims, in place of the coded ones.
  std::optional<std::array<uint32_t, 2>> stated_size;
};

// The number of codes the decoded values index: 2^bits for lossless and
// interpolated files (a quarter for version 0x44 0x40 at 14 bits), the curve's
// size for direct ones.
uint32_t code_range(const NefParams &params);

// The curve values the table holds (empty for lossless files): a rising curve
// that spreads the codes over the sensor's range.
std::vector<uint16_t> curve_values(const NefParams &params);

// The bytes of maker-note tag 150.
std::vector<uint8_t> linearization_table(const NefParams &params);

// 0 red, 1 green, 2 blue at a photosite of the RGGB mosaic.
inline int nef_cfa_color(uint32_t x, uint32_t y) { return int((x & 1) + (y & 1)); }

}  // namespace nefwrite
