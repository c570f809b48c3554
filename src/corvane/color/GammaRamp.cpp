/*
 * Returns a transfer curve as a callable, chosen by kind and direction. The piecewise curves use a
 * straight line near black, which also takes negative input; the plain gammas are bare powers.
 */
#include "corvane/color/GammaRamp.h"

#include <cmath>

#include "corvane/common/assert.h"

namespace color {

std::function<double(double)> createGammaRamp(Default_Gamma_Ramp kind, bool to_linear) {
  switch (kind) {
    case LINEAR: return [](double x) { return x; };
    case SRGB:
      if (to_linear)
        return [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
      return [](double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055; };
    case CIE_LSTAR:
      if (to_linear)
        return [](double x) {
          // The line ends at 0.08 * 100 / 903.3, about 0.008856, the threshold of the encoding
          // branch below.
          if (x <= 0.08) return x * 100.0 / 903.3;
          const double t = (x + 0.16) / 1.16;
          return t * t * t;
        };
      return [](double x) { return x <= 0.008856 ? x * 903.3 * 0.01 : 1.16 * std::cbrt(x) - 0.16; };
    case GAMMA_1_8:
    case GAMMA_2_0:
    case GAMMA_2_2:
    case GAMMA_2_4:
    case GAMMA_2_8: {
      constexpr double gammas[] = {1.8, 2.0, 2.2, 2.4, 2.8};
      // Relies on the gamma enumerators being consecutive and in table order: GAMMA_2_2 is 5 - 3 =
      // index 2.
      const double g = gammas[kind - GAMMA_1_8];
      if (to_linear) return [g](double x) { return std::pow(x, g); };
      return [g](double x) { return std::pow(x, 1.0 / g); };
    }
  }
  CV_ASSERT(false, "Unknown gamma ramp");
  return {};
}

}  // namespace color
