// The seven predictors of lossless JPEG, with the first row and column rules.
#pragma once

#include <cstdint>

namespace ljpeg {

// Prediction of component c of pixel x; `prev` is the row above (null on the first row).
// Rows are interleaved with `n` components. Computed in int, as both ends do, so
// differences taken modulo 2^16 undo it exactly.
inline int32_t predict(int32_t selection, const uint16_t *row, const uint16_t *prev, int32_t x, int32_t n, int32_t c,
                       int32_t precision_after_transform) {
  const int32_t i = x * n + c;
  if (!prev) return x == 0 ? int32_t(1) << (precision_after_transform - 1) : row[i - n];
  if (x == 0) return prev[i];
  const int32_t ra = row[i - n], rb = prev[i], rc = prev[i - n];
  switch (selection) {
    case 1: return ra;
    case 2: return rb;
    case 3: return rc;
    case 4: return ra + rb - rc;
    case 5: return ra + ((rb - rc) >> 1);
    case 6: return rb + ((ra - rc) >> 1);
    default: return (ra + rb) >> 1;
  }
}

}  // namespace ljpeg
