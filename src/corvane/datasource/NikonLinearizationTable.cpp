#include "corvane/datasource/NikonLinearizationTable.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "corvane/datasource/ExifParseError.h"

namespace corvane::ds {
namespace {

Error too_short(size_t length, size_t needed) {
  return Error("ds", "Nikon linearization table too short", 0,
               std::to_string(length) + " bytes, " + std::to_string(needed) + " needed");
}

// Curve points every `step` codes, straight lines between them (integer
// division, as the format's reference decoder does); codes past the last
// point keep its value.
std::vector<uint16_t> interpolated_curve(const std::vector<uint16_t> &points, uint32_t step, uint32_t size) {
  std::vector<uint16_t> curve(size);
  const uint32_t last = uint32_t(points.size() - 1);
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t k = i / step, r = i % step;
    if (k >= last) {
      curve[i] = points[last];
      continue;
    }
    curve[i] = uint16_t((uint32_t(points[k]) * (step - r) + uint32_t(points[k + 1]) * r) / step);
  }
  return curve;
}

}  // namespace

Result<NikonLinearization> read_nikon_linearization(const uint8_t *table, size_t length, bool big_endian,
                                                    int bits) {
  const auto u16 = [&](size_t at) {
    return big_endian ? uint16_t(table[at] << 8 | table[at + 1]) : uint16_t(table[at + 1] << 8 | table[at]);
  };
  if (table == nullptr || length < 2) return too_short(table ? length : 0, 12);

  NikonLinearization t;
  t.version[0] = table[0];
  t.version[1] = table[1];
  log::ds().info("Vbytes: 0x{:x} 0x{:x}", t.version[0], t.version[1]);
  t.lossless = t.version[0] == 0x46;
  t.tree = (t.lossless ? 2 : 0) + (bits == 14 ? 3 : 0);
  log::ds().info("Nikon Tree index: {} (lossless: {})", t.tree, t.lossless);

  if (t.version[0] == 0x49 || t.version[1] == 0x58) {
    if (length < 2113) return CVT_ERROR(taglore::ParseError{2, "Skip out of bounds", nullptr});
    t.state_offset = 2112;
  }
  const size_t s = t.state_offset;
  if (length < s + 10) return too_short(length, s + 10);

  // The file's order: the even row's two columns, then the odd row's.
  t.seeds[0][0] = u16(s);
  t.seeds[0][1] = u16(s + 2);
  t.seeds[1][0] = u16(s + 4);
  t.seeds[1][1] = u16(s + 6);
  log::ds().info("State: {} {} {} {}", t.seeds[0][0], t.seeds[0][1], t.seeds[1][0], t.seeds[1][1]);
  t.curve_size = u16(s + 8);
  log::ds().info("Curve size: {}", t.curve_size);
  if (length >= 564) log::ds().info("Split value: {}", u16(562));

  if (t.lossless) {
    if (s + 10 + 2 * size_t(t.curve_size) > length) log::ds().warn("Curve too big for data");
    return t;
  }
  const size_t n = t.curve_size;
  // A lossy file needs its curve: without it every value would be a code.
  if (n >= 2 && s + 10 + 2 * n > length)
    return Error("ds", "Curve too big for data", 0,
                 std::to_string(n) + " values in a table of " + std::to_string(length) + " bytes");
  std::vector<uint16_t> points(n);
  for (size_t i = 0; i < n; ++i) points[i] = u16(s + 10 + 2 * i);

  // Version 0x44 0x20 (and 0x44 0x40 at 14 bits, on a quarter of the range)
  // places the points evenly over the codes and may switch trees at a row.
  uint32_t range = (1u << bits) & 0x7fff;
  uint32_t step = n >= 2 ? range / uint32_t(n - 1) : 0;
  const bool spread = t.version[0] == 0x44 && (t.version[1] == 0x20 || (t.version[1] == 0x40 && bits == 14));
  // These versions spread their points over the codes: without two there is no curve.
  if (t.version[0] == 0x44 && (t.version[1] == 0x20 || t.version[1] == 0x40) && n < 2)
    return Error("ds", "Nikon curve of fewer than two points", 0, std::to_string(n) + " points");
  if (spread && step > 0) {
    if (t.version[1] == 0x40) {
      step /= 4;
      range /= 4;
    }
    if (step == 0) return t;
    log::ds().info("Interpolated with step size: {}", step);
    t.curve = interpolated_curve(points, step, range + 1);
    if (length >= 564) t.split_row = u16(562);
  } else if (n >= 2 && n <= 0x4001) {
    step = 1;
    t.curve = points;
  } else {
    return t;
  }
  log::ds().info("Linearization curve found:");
  for (size_t i = 0; i < n && i * step < t.curve.size(); ++i) log::ds().info(" {:3},{:4},{:4}", i, i * step, points[i]);
  return t;
}

}  // namespace corvane::ds
