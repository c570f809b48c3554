/*
 * Computes the 24 preset bit colours once, at static initialisation, by going from OKLCh through
 * XYZ to gamut-limited linear RGB and packing the result.
 */
#include "pelmora/photo/PresetBitColors.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/Gamut.h"

namespace pelmora::photo {
namespace {

uint32_t bit_color(int bit) {
  // Both operations are on integers: bit 7 gives column 2 and row 1, so a hue of 4.99992 radians.
  const double column = bit / 3, row = bit % 3;
  const double hue = column * 2.39996 + row * 0.2;
  const double lightness = 0.8, chroma = 0.3;
  const Eigen::Vector3d lab(lightness, chroma * std::cos(hue), chroma * std::sin(hue));
  const Eigen::Vector3d xyz = color::OKLabToXYZ(lab);
  Eigen::Vector3d rgb = color::sRGBToXYZMatrix().inverse() * xyz;
  rgb = color::desaturateIntoGamut(rgb, Eigen::Vector3d(0.2, 0.7, 0.1));
  uint32_t packed = 0xff000000u;
  for (int c = 0; c < 3; ++c) {
    // The square root stands in for the sRGB curve; clamping first keeps its argument non-negative
    // and the byte within 255.
    const double v = std::sqrt(std::clamp(rgb[c], 0.0, 1.0)) * 255.0;
    packed |= uint32_t(std::lround(v)) << (8 * c);
  }
  return packed;
}

std::array<uint32_t, 24> make_table() {
  std::array<uint32_t, 24> table{};
  for (int i = 0; i < 24; ++i) table[size_t(i)] = bit_color(i);
  return table;
}

}  // namespace

const std::array<uint32_t, 24> preset_bit_colors = make_table();

}  // namespace pelmora::photo
