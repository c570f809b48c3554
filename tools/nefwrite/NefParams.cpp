/*
 * Derives from one NefParams the code count, the tone curve and the bytes of the maker note's
 * table. linearization_table() appends the version, seeds, curve from curve_values() and split row
 * in a fixed order, then applies the length fault. code_range() is computed apart from the table,
 * so its direct-kind default of 683 has to match the one in curve_values().
 */
#include "NefParams.h"

#include <algorithm>
#include <cmath>

namespace nefwrite {

uint32_t code_range(const NefParams &params) {
  const uint32_t full = params.bits < 16 ? 1u << params.bits : 65536u;
  switch (params.kind) {
    case NefKind::LOSSLESS: return full;
    case NefKind::LOSSY_INTERPOLATED:
      // Needs an explicit version, since the implied second byte is 0x20 or 0x58; 14 bits then
      // give 16384 / 4 = 4096 codes.
      return params.version && (*params.version)[1] == 0x40 && params.bits == 14 ? full / 4 : full;
    case NefKind::LOSSY_DIRECT: return params.curve_size ? params.curve_size : 683;
  }
  return full;
}

std::vector<uint16_t> curve_values(const NefParams &params) {
  if (params.kind == NefKind::LOSSLESS) return {};
  const uint32_t n = params.curve_size ? params.curve_size : (params.kind == NefKind::LOSSY_DIRECT ? 683 : 257);
  const double top = double((params.bits < 16 ? 1u << params.bits : 65536u) - 1);
  std::vector<uint16_t> v(n);
  // A square-law curve, as lossy codes spend fewer steps on the highlights.
  for (uint32_t i = 0; i < n; ++i) {
    // A single point would divide 0 by 0. With 257 points at 14 bits, i = 128 gives t = 0.5 and
    // 16383 * 0.25, rounded to 4096.
    const double t = n > 1 ? double(i) / double(n - 1) : 0.0;
    v[i] = uint16_t(std::lround(top * t * t));
  }
  return v;
}

std::vector<uint8_t> linearization_table(const NefParams &params) {
  std::array<uint8_t, 2> version = {0x46, 0x30};
  if (params.kind == NefKind::LOSSY_INTERPOLATED) version = {0x44, 0x20};
  if (params.kind == NefKind::LOSSY_DIRECT) version = {0x44, 0x10};
  if (params.long_table) version[1] = 0x58;
  if (params.version) version = *params.version;

  std::vector<uint8_t> t = {version[0], version[1]};
  const auto put16 = [&](uint16_t v) {
    if (params.big_endian) {
      t.push_back(uint8_t(v >> 8));
      t.push_back(uint8_t(v));
    } else {
      t.push_back(uint8_t(v));
      t.push_back(uint8_t(v >> 8));
    }
  };
  if (params.long_table) t.resize(2112, 0);
  for (uint16_t s : params.seeds) put16(s);
  const std::vector<uint16_t> curve = curve_values(params);
  put16(uint16_t(curve.size()));
  for (uint16_t v : curve) put16(v);
  // The split row sits at a fixed place after a curve of the usual size.
  if (params.kind == NefKind::LOSSY_INTERPOLATED && t.size() <= 562) {
    // The default table has 2 + 8 + 2 + 514 = 526 bytes, so zeros fill the gap up to 562.
    t.resize(562, 0);
    put16(uint16_t(params.split_row));
  }
  if (params.table_length) t.resize(*params.table_length, 0);
  return t;
}

}  // namespace nefwrite
