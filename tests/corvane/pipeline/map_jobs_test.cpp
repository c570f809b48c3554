// What the map jobs compute besides the pipelines: luminance coefficients from a colour
// description, and the GPU-memory images of the grid and the highlight-ratio map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <Eigen/LU>

#include "corvane/pipeline/bilateral_grid_jobs.h"
#include "corvane/pipeline/highlight_ratio_map_jobs.h"
#include "corvane/pipeline/luminance_coefficients.h"

namespace {

using corvane::HalideBuffer;
namespace cp = corvane::pipeline;

// A D65 description whose camera-to-XYZ matrix is `camera_to_xyz` (3 x 3).
corvane::ds::ColorInfo described_by(const Eigen::Matrix3f &camera_to_xyz) {
  corvane::ds::ColorInfo info;
  // A colour matrix leads from XYZ to the camera, so the wanted camera-to-XYZ matrix goes in
  // inverted.
  info.color_matrix_1 = camera_to_xyz.inverse();
  info.calibration_illuminant_1 = 21;
  info.wb_coeffs = corvane::ColorVector::Ones(3);
  return info;
}

TEST(LuminanceCoefficients, TheYRowUnlessAWeightIsUnusable) {
  Eigen::Matrix3f srgb;
  srgb << 0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9505f;
  const std::array<float, 4> kept = cp::luminance_coefficients(described_by(srgb));
  // The expected weights are the second row of the matrix. It has been inverted on the way in,
  // hence the tolerance; the unused fourth weight is exactly zero.
  EXPECT_NEAR(kept[0], 0.2126f, 1e-4);
  EXPECT_NEAR(kept[1], 0.7152f, 1e-4);
  EXPECT_NEAR(kept[2], 0.0722f, 1e-4);
  EXPECT_EQ(kept[3], 0.0f);

  Eigen::Matrix3f blue_weak;
  // The Y row is 0.3, 0.66, 0.04. Blue at 0.04 is too weak, while 0.0722 above was kept, so all
  // three weights give way to the fixed set.
  blue_weak << 0.5f, 0.3f, 0.2f, 0.3f, 0.66f, 0.04f, 0.0f, 0.1f, 0.9f;
  EXPECT_EQ(cp::luminance_coefficients(described_by(blue_weak)), (std::array<float, 4>{0.2f, 0.7f, 0.1f, 0.0f}));

  // Four channels, one of them not in the luminance at all.
  corvane::ds::ColorInfo four;
  four.color_matrix_1 = corvane::ColorMatrix::Zero(4, 3);
  // Channels 0, 1 and 2 read X, Y and Z, and channel 3 reads Y again. X and Z carry no luminance,
  // so the result falls back to equal quarters.
  four.color_matrix_1(0, 0) = four.color_matrix_1(1, 1) = four.color_matrix_1(2, 2) = four.color_matrix_1(3, 1) = 1;
  four.calibration_illuminant_1 = 21;
  four.wb_coeffs = corvane::ColorVector::Ones(4);
  EXPECT_EQ(cp::luminance_coefficients(four), (std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.25f}));
}

TEST(GridMemory, PairsTheBlurredChannelsAndCopiesTheCumsum) {
  corvane::image_processing::BilateralGrid g;
  g.blurred = HalideBuffer<float, 4>(2, 1, 3, 2);
  g.blurred.allocate_host();
  // The first six values, 0 to -5, are channel 0 and the next six, all 0.5, are channel 1, each
  // stored as a whole plane.
  for (int i = 0; i < 12; ++i) g.blurred.data()[i] = i < 6 ? -float(i) : 0.5f;
  auto blurred = cp::blurred_grid_memory(g);
  ASSERT_TRUE(blurred);
  const cp::GpuMemory &m = blurred.value().memory;
  EXPECT_EQ(m.byte_size, 2u * 1 * 3 * 8);
  EXPECT_EQ(m.info, (std::array<int32_t, 5>{1, 2, 3, 0, 0}));  // height, width, depth
  const float *v = reinterpret_cast<const float *>(m.data.get());
  // Cell i has its two channels side by side at 2i and 2i + 1, as a two-channel texture needs
  // them.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[2 * i], -float(i));
    EXPECT_EQ(v[2 * i + 1], 0.5f);
  }
  // The mean is the sum of channel 0 over the sum of channel 1: -15 / (6 * 0.5) = -5.
  EXPECT_FLOAT_EQ(blurred.value().mean_log_luminance, -15.0f / 3.0f);

  g.blurred = HalideBuffer<float, 4>(1, 1, 1, 1);
  g.blurred.allocate_host();
  // Here the mean is NaN while the call itself still succeeds, so callers can't take success as
  // proof of a finite mean.
  EXPECT_TRUE(std::isnan(cp::blurred_grid_memory(g).value().mean_log_luminance));

  g.cumsum = HalideBuffer<float, 3>(2, 2, 3);
  g.cumsum.allocate_host();
  for (int i = 0; i < 12; ++i) g.cumsum.data()[i] = float(i) / 11.0f;
  auto cumsum = cp::cumsum_grid_memory(g);
  ASSERT_TRUE(cumsum);
  EXPECT_EQ(cumsum.value().info, (std::array<int32_t, 5>{2, 2, 3, 0, 0}));
  // With a single channel there is nothing to interleave: the 12 floats, 48 bytes, keep their
  // order.
  EXPECT_EQ(std::memcmp(cumsum.value().data.get(), g.cumsum.data(), 48), 0);
}

TEST(HighlightRatioMemory, InterleavesThePlanes) {
  HalideBuffer<float, 3> field(3, 2, 4);
  field.allocate_host();
  // Each plane has 3 * 2 = 6 values, so channel c starts at 6c.
  for (int i = 0; i < 24; ++i) field.data()[i] = float(i);
  auto memory = cp::interleave_highlight_ratio_map(field);
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory.value().byte_size, 3u * 2 * 16);
  EXPECT_EQ(memory.value().info, (std::array<int32_t, 5>{2, 3, 4, 4, 0}));
  const float *v = reinterpret_cast<const float *>(memory.value().data.get());
  // Pixel (1, 1), channel c, is plane c at 1 + 3 = 4.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(v[(1 * 3 + 1) * 4 + c], float(4 + 6 * c));
}

}  // namespace
