/*
 * Formats a byte count with a unit, optionally in a terminal colour that moves from green to red
 * as the count grows.
 */
#include "corvane/common/format_bytes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace corvane {

namespace {
// Runs from 80 at excess 0 to 255 at 4 and stays there.
int channel(double excess) { return excess < 4.0 ? static_cast<int>(80.0 + 43.75 * excess) : 255; }
}  // namespace

std::string format_bytes(uint64_t b, bool colour) {
  std::string text;
  // Switches units early, above 999 MB here and above 500 kB below, so 600 kB shows as 0.6 MB.
  if (b > 1047527424ull)
    text = fmt::format("{:6.1f} GB", static_cast<double>(b) / 1073741824.0);
  else if (b > 512000ull)
    text = fmt::format("{:6.1f} MB", static_cast<double>(b) / 1048576.0);
  else if (b <= 900ull)
    text = fmt::format("{:6}  B", b);
  else
    text = fmt::format("{:6.1f} kB", static_cast<double>(b) / 1024.0);
  if (!colour) return text;
  // Adding 1 keeps the logarithm finite for zero bytes.
  const double l = std::log10(static_cast<double>(b) + 1.0);
  const int red = channel(std::max(l - 4.0, 0.0));
  const int green = channel(std::max(8.0 - l, 0.0));
  return fmt::format("\x1b[38;2;{};{};{}m{}\x1b[0m", red, green, 80, text);
}

}  // namespace corvane
