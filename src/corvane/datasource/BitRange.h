// The useful bit range of a sensor and the expansion factor that completes it to 16 bits.
#pragma once

namespace corvane::ds {

struct BitRange {
  double bits = 0;         // log2(white - black)
  int shift = 0;           // 16 - ceil(bits)
  float expansion = 1.0f;  // 2^(ceil(bits) - bits), in [1, 2)
  bool valid = false;      // false when white does not exceed black
};

// White at or below black has no finite range: shift 0 and factor 1.0, not valid.
BitRange bit_range(int white, int black);

}  // namespace corvane::ds
