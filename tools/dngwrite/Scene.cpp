/*
 * Generates a repeatable colour scene from pixel positions alone and converts it to sensor counts.
 * scene_mosaic asks scene_rgb for each pixel and keeps either the one channel its filter passes
 * or, for LINEAR, all three.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>

namespace dngwrite {

std::array<double, 3> scene_rgb(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  // Sampling at pixel centres keeps u and v strictly between 0 and 1.
  const double u = (x + 0.5) / width, v = (y + 0.5) / height;
  std::array<double, 3> rgb{0.1 + 0.8 * u, 0.1 + 0.8 * v, 0.5 + 0.4 * std::sin(6.0 * (u + v))};
  // A 4 x 4 grid of patches in the middle half of the frame.
  if (u > 0.25 && u < 0.75 && v > 0.25 && v < 0.75) {
    // The strict bounds above keep i and j in 0..3. For i = 2, j = 1, k is 6 and the colour is
    // 2/6, 3/4, 0.
    const int i = int((u - 0.25) * 8), j = int((v - 0.25) * 8);
    const int k = j * 4 + i;
    rgb = {((k * 5) % 7) / 6.0, ((k * 3) % 5) / 4.0, ((k * 2) % 3) / 2.0};
  }
  for (double &c : rgb) c = std::clamp(c, 0.0, 1.0);
  return rgb;
}

std::vector<uint16_t> scene_mosaic(const DngParams &params) {
  const int spp = samples_per_pixel(params);
  std::vector<uint16_t> out(size_t(params.width) * params.height * spp);
  for (uint32_t y = 0; y < params.height; ++y) {
    for (uint32_t x = 0; x < params.width; ++x) {
      // Handled before any cfa_color call, which has no pattern for LINEAR; the 2x2 black levels
      // are not applied here.
      if (params.cfa == Cfa::LINEAR) {
        const auto rgb = scene_rgb(x, y, params.width, params.height);
        for (int c = 0; c < 3; ++c)
          out[(size_t(y) * params.width + x) * 3 + c] =
              uint16_t(std::lround(params.black_level + rgb[size_t(c)] * (params.white_level - params.black_level)));
        continue;
      }
      const double black =
          params.black_levels_2x2 ? (*params.black_levels_2x2)[(y & 1) * 2 + (x & 1)] : params.black_level;
      const double c = scene_rgb(x, y, params.width, params.height)[cfa_color(params, x, y)];
      // With black 1000, white 16000 and c = 0.5 the sample is 8500. The clamp matters because
      // white_level is 32 bits wide and may exceed what a sample holds.
      out[size_t(y) * params.width + x] =
          uint16_t(std::clamp(std::lround(black + c * (params.white_level - black)), 0L, 65535L));
    }
  }
  return out;
}

}  // namespace dngwrite
