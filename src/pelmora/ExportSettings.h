// pelmora::ExportSettings: how one export is encoded and, for numbered exports, where it is written.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

struct ExportSettings {
  // The image settings first, one byte each, in this order.
  uint8_t format = 0;     // index into the export formats; 0 is JPEG (".jpg"), the only one
  uint8_t quality = 80;   // JPEG quality; the encoder clamps it to 1..100
  uint8_t bit_depth = 8;  // 8 gives 8-bit output, any other value 16-bit
  bool save_exif = true;  // write the EXIF segment
  // The naming of numbered exports.
  std::string directory;  // UTF-8
  std::string prefix;
  std::string suffix;
  uint8_t digits = 4;  // the counter is zero-padded to this many digits
  uint16_t start = 0;
  uint16_t step = 1;
  bool use_original_name = false;  // the photo file's stem instead of prefix, counter and suffix
};

// What the renderer is asked for: it knows only 8 and 16 bits per channel for export.
constexpr uint8_t export_output_bits(const ExportSettings &settings) { return settings.bit_depth == 8 ? 8 : 16; }

// The quality the encoder uses: 1..100.
constexpr int export_quality(const ExportSettings &settings) {
  return settings.quality < 1 ? 1 : settings.quality > 100 ? 100 : settings.quality;
}

// ".jpg" for format 0; an unknown format also gets ".jpg", the only encoder there is.
const char *export_extension(uint8_t format);

}  // namespace pelmora
