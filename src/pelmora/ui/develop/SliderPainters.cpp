/*
 * Fills caller-owned buffers with colour planes and computes two slider figures, a packed colour
 * and a curve value. The hue backgrounds share one loop that maps pixel centres into the curve's
 * range and asks a callback for an OKLab colour. The Lab wheel has its own loop and clamps colours
 * instead of blackening them. Each plane needs width * height * 4 bytes and is written with alpha
 * 128.
 */
#include "pelmora/ui/develop/SliderPainters.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Core>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/MatrixInverse.h"

namespace pelmora::ui {

namespace {

Eigen::Matrix3d xyz_to_linear_srgb() { return color::inverse3x3(color::sRGBToXYZMatrix()); }

// Clamping must come before pow: a negative base with a fractional exponent gives NaN, which has
// no defined conversion to a byte.
uint8_t clamped_channel(double v, double power) {
  v = std::clamp(v, 0.0, 1.0);
  return uint8_t(std::pow(v, power) * 255.0);
}

// Writes the OKLab colour, or black when it leaves sRGB.
void put_oklab(uint8_t *px, const Eigen::Matrix3d &m, double L, double a, double b) {
  const Eigen::Vector3d rgb = m * color::OKLabToXYZ(Eigen::Vector3d(L, a, b));
  if ((rgb.array() < 0.0).any() || (rgb.array() > 1.0).any()) {
    px[0] = px[1] = px[2] = 0;
  } else {
    for (int c = 0; c < 3; ++c) px[c] = uint8_t(std::pow(rgb[c], 0.4499640028797696) * 255.0);
  }
  px[3] = 128;
}

// Samples at pixel centres with the rows flipped. For height 4 and a range of 0 to 1, the top row
// has v = 0.875 and the bottom row 0.125.
template <typename ColorAt>
void paint_hue_plane(int width, int height, uint8_t *rgba, float x0, float x1, float y0, float y1, ColorAt at) {
  const Eigen::Matrix3d m = xyz_to_linear_srgb();
  for (int r = 0; r < height; ++r) {
    const float v = y0 + (1.0f - (r + 0.5f) / height) * (y1 - y0);
    for (int c = 0; c < width; ++c) {
      const float u = x0 + ((c + 0.5f) / width) * (x1 - x0);
      const Eigen::Vector3d lab = at(u, v);
      put_oklab(rgba + (size_t(r) * width + c) * 4, m, lab[0], lab[1], lab[2]);
    }
  }
}

constexpr float k_two_pi_f = 6.2831855f;

}  // namespace

void paint_lab_wheel(double lightness, double extent, int width, int height, uint8_t *rgba) {
  const Eigen::Matrix3f m = xyz_to_linear_srgb().cast<float>();
  for (int r = 0; r < height; ++r) {
    // Samples at the pixel's edge, with b growing downwards: height 4 and extent 2 give -1, -0.5,
    // 0 and 0.5.
    const double b = (double(r) / height - 0.5) * extent;
    for (int c = 0; c < width; ++c) {
      const double a = (double(c) / width - 0.5) * extent;
      const Eigen::Vector3f xyz =
          color::LabToXYZ(Eigen::Vector3d(lightness, a, b), Eigen::Vector3d(1, 1, 1)).cast<float>();
      const Eigen::Vector3f rgb = m * xyz;
      uint8_t *px = rgba + (size_t(r) * width + c) * 4;
      for (int k = 0; k < 3; ++k) px[k] = clamped_channel(rgb[k], 0.4545);
      px[3] = 128;
    }
  }
}

void paint_hue_shift(int width, int height, uint8_t *rgba, float x0, float x1, float y0, float y1) {
  paint_hue_plane(width, height, rgba, x0, x1, y0, y1, [](float u, float v) {
    // Hue follows u + v, so moving up by some amount shows the hue that lies that far to the
    // right. Lightness ripples twenty times per turn, between 0.48 and 0.52.
    const float theta = k_two_pi_f * (u + v);
    return Eigen::Vector3d(0.5 + 0.02 * std::cos(20.0f * theta), 0.05 * std::cos(theta), 0.05 * std::sin(theta));
  });
}

void paint_hue_saturation(int width, int height, uint8_t *rgba, float x0, float x1, float y0, float y1) {
  paint_hue_plane(width, height, rgba, x0, x1, y0, y1, [](float u, float v) {
    const double theta = 2.0 * M_PI * double(u);
    // Chroma grows with height from grey at v = 0; v = 2 gives 0.06.
    const double chroma = 0.03 * v;
    return Eigen::Vector3d(0.75, chroma * std::cos(theta), chroma * std::sin(theta));
  });
}

void paint_hue_luminance(int width, int height, uint8_t *rgba, float x0, float x1, float y0, float y1) {
  paint_hue_plane(width, height, rgba, x0, x1, y0, y1, [](float u, float v) {
    const float theta = k_two_pi_f * u;
    return Eigen::Vector3d(0.5 * v, 0.04 * std::cos(theta), 0.04 * std::sin(theta));
  });
}

uint32_t turning_point_background(float t, float) {
  // A bell curve, 1 at the middle and about 0.29 at the ends. The red byte thus goes from 0 at t =
  // 0.5 to 136 at t = 0, while green falls from 114 to 61.
  const float g = std::exp(-5.0f * (t - 0.5f) * (t - 0.5f));
  const float red = std::sqrt(0.4f * (1.0f - g));
  const float green = std::sqrt(0.2f * g);
  const float blue = 0.5f * green;
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return byte(red) | byte(green) << 8 | byte(blue) << 16 | 0xb2u << 24;
}

// Two power arcs that meet at the turning point and keep 0 and 1 fixed, for x within 0 to 1 and a
// turning point above 0. With contrast 1, turning point 0.5 and x = 0.25, y is 0.125 and the
// result 0.9 * 0.125 + 0.025 = 0.1375.
float contrast_preview(float x, float contrast, float turning_point) {
  const double b = turning_point;
  const float power = 1.0f + contrast;
  double y;
  if (x <= b) {
    y = b * std::pow(float(x / b), power);
  } else {
    y = 1.0 - (1.0 - b) * std::pow(float((1.0 - x) / (1.0 - b)), power);
  }
  return float(0.9 * y + 0.1 * x);
}

}  // namespace pelmora::ui
