// The painted backgrounds at known points.
#include "pelmora/ui/develop/SliderPainters.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "vunt/Colors.h"

namespace pelmora::ui {
namespace {

uint8_t red(uint32_t c) { return c & 0xff; }
uint8_t green(uint32_t c) { return (c >> 8) & 0xff; }

TEST(SliderPainters, HslToRgbaPrimariesWrapAndExtremes) {
  EXPECT_EQ(vunt::hsl_to_rgba(0, 1, 0.5f, 1), 0xff0000ffu);
  EXPECT_EQ(vunt::hsl_to_rgba(1.0f / 3.0f, 1, 0.5f, 1), 0xff00ff00u);
  EXPECT_EQ(vunt::hsl_to_rgba(1.25f, 0.7f, 0.4f, 1), vunt::hsl_to_rgba(0.25f, 0.7f, 0.4f, 1));
  EXPECT_EQ(vunt::hsl_to_rgba(0.3f, 0.6f, 0, 1) & 0xffffff, 0u);
  EXPECT_EQ(vunt::hsl_to_rgba(0.3f, 0.6f, 1, 1) & 0xffffff, 0xffffffu);
}

TEST(SliderPainters, ContrastPreview) {
  for (float b : {0.2f, 0.5f, 0.8f})
    for (float x : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(contrast_preview(x, 0, b), x, 1e-6f) << b << " " << x;
  EXPECT_NEAR(contrast_preview(0.0f, 1, 0.5f), 0.0f, 1e-6f);
  EXPECT_NEAR(contrast_preview(0.5f, 1, 0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(contrast_preview(1.0f, 1, 0.5f), 1.0f, 1e-6f);
  EXPECT_NEAR(contrast_preview(0.25f, 1, 0.5f), 0.1375f, 1e-6f);
}

TEST(SliderPainters, TurningPointGlowsGreenInTheMiddle) {
  const uint32_t mid = turning_point_background(0.5f, 0);
  EXPECT_EQ(red(mid), 0);
  EXPECT_EQ(green(mid), uint8_t(std::sqrt(0.2f) * 255.0f));
  EXPECT_EQ(mid >> 24, 0xb2u);
  const uint8_t end_red = uint8_t(std::sqrt(0.4f * (1.0f - std::exp(-1.25f))) * 255.0f);
  EXPECT_EQ(red(turning_point_background(0, 0)), end_red);
  EXPECT_EQ(red(turning_point_background(1, 0)), end_red);
}

TEST(SliderPainters, LabWheelGreyCentreAndClampedCorners) {
  const int n = 64;
  std::vector<uint8_t> px(size_t(n) * n * 4);
  paint_lab_wheel(0.5, 0.6, n, n, px.data());
  const uint8_t *centre = &px[(size_t(n / 2) * n + n / 2) * 4];
  // Lab (0.5, 0, 0) against the white (1, 1, 1): a slightly warm grey, alpha 128.
  EXPECT_NEAR(centre[0], 128, 1);
  EXPECT_NEAR(centre[1], 115, 1);
  EXPECT_NEAR(centre[2], 113, 1);
  EXPECT_EQ(centre[3], 128);
  // A corner far outside sRGB is clamped, not blackened: some channel saturates.
  const uint8_t *corner = &px[0];
  EXPECT_TRUE(corner[0] == 255 || corner[1] == 255 || corner[2] == 255 || corner[0] == 0 || corner[2] == 0);
  EXPECT_GT(int(corner[0]) + corner[1] + corner[2], 0);
}

TEST(SliderPainters, HuePaintersBlackOutsideTheGamut) {
  const int n = 40;
  std::vector<uint8_t> px(size_t(n) * n * 4);
  // Hue-saturation at chroma 0.03 × 20 = 0.6 leaves sRGB for some hues at the top row,
  // and stays inside at the bottom (chroma 0).
  paint_hue_saturation(n, n, px.data(), 0, 1, 0, 20);
  int black_top = 0;
  for (int c = 0; c < n; ++c) {
    const uint8_t *p = &px[size_t(c) * 4];
    black_top += p[0] == 0 && p[1] == 0 && p[2] == 0;
    EXPECT_EQ(p[3], 128);
  }
  EXPECT_GT(black_top, 0);
  const uint8_t *bottom = &px[(size_t(n - 1) * n) * 4];
  EXPECT_GT(bottom[0], 150);
  EXPECT_NEAR(bottom[0], bottom[2], 8);  // nearly grey: chroma 0.03 × 0.25
  // Hue-luminance at L 0 is black everywhere (outside by rounding or exactly zero).
  paint_hue_luminance(n, n, px.data(), 0, 1, 0, 0.0001f);
  EXPECT_LT(int(px[0]) + px[1] + px[2], 20);
}

}  // namespace
}  // namespace pelmora::ui
