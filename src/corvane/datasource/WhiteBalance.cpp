/*
 * Checks the multipliers one by one: {2.0, 0, NaN} comes back as {2.0, 1.0, 1.0}.
 */
#include "corvane/datasource/WhiteBalance.h"

#include <cmath>

namespace corvane::ds {

ColorVector usable_wb(ColorVector wb) {
  for (Eigen::Index i = 0; i < wb.size(); ++i)
    if (!std::isfinite(wb[i]) || wb[i] <= 0.0f) wb[i] = 1.0f;
  return wb;
}

}  // namespace corvane::ds
