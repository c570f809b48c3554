/*
 * Splits the scaling of white minus black to 16 bits into shift and factor: 3000 gives 4 and about
 * 1.365.
 */
#include "corvane/datasource/BitRange.h"

#include <cmath>

namespace corvane::ds {

BitRange bit_range(int white, int black) {
  BitRange r;
  const int range = white - black;
  if (range <= 0) return r;
  r.bits = std::log2(double(range));
  r.shift = int(16 - std::ceil(r.bits));
  r.expansion = float(std::pow(2.0, (std::ceil(r.bits) - 16) + (16 - r.bits)));
  r.valid = true;
  return r;
}

}  // namespace corvane::ds
