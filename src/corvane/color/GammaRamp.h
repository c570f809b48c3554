// Display transfer curves: encode linear light or decode it back.
#pragma once

#include <cstdint>
#include <functional>

namespace color {

enum Default_Gamma_Ramp : uint32_t {
  LINEAR = 0,
  SRGB = 1,
  CIE_LSTAR = 2,
  GAMMA_1_8 = 3,
  GAMMA_2_0 = 4,
  GAMMA_2_2 = 5,
  GAMMA_2_4 = 6,
  GAMMA_2_8 = 7,
};

// to_linear false encodes, true decodes. An unknown kind stops the program.
std::function<double(double)> createGammaRamp(Default_Gamma_Ramp kind, bool to_linear);

}  // namespace color
