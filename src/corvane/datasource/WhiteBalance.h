// White-balance multipliers in the form the colour set-up can work from.
#pragma once

#include "corvane/color/ColorMatrix.h"

namespace corvane::ds {

// A multiplier that is zero, negative or not finite (an absent or broken tag)
// becomes 1.0: the set-up works from their reciprocals.
ColorVector usable_wb(ColorVector wb);

}  // namespace corvane::ds
