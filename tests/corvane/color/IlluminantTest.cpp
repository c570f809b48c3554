/*
 * Checks the camera colour record: how it lies in memory, how it mixes two calibration matrices by
 * the white's temperature, and how the illuminant is guessed from white-balance multipliers. The
 * cameras are made up. For the guesses, a known white is sent through a camera matrix and the
 * reciprocals of the response serve as multipliers, so the guess has to return that white. Several
 * tests give matrices at different scales, because a calibration matrix fixes the white's
 * chromaticity but not its brightness.
 */
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "corvane/color/CalibrationIlluminants.h"
#include "corvane/color/ColorInfo.h"
#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/IlluminantGuess.h"
#include "corvane/color/PseudoInverse.h"
#include "base/log.h"
#include "support/log_capture.h"

namespace {

using corvane::ColorMatrix;
using corvane::ColorVector;
using corvane::ds::ColorInfo;

// XYZ to camera of a plausible three-channel sensor.
ColorMatrix camera_matrix(float scale = 1.0f) {
  ColorMatrix m(3, 3);
  // The comma initialiser fills row by row, although the entries are stored by column.
  m << 0.7f, -0.1f, -0.05f, -0.35f, 1.2f, 0.15f, -0.05f, 0.2f, 0.6f;
  return m * scale;
}

// The top three rows have a diagonal of at least 0.7 and off-diagonal entries that add up to at
// most 0.6 in size, so the columns are independent and a left inverse exists. A fourth row repeats
// the pattern of the first with its own noise.
ColorMatrix random_matrix(std::mt19937 &rng, int rows) {
  std::uniform_real_distribution<float> d(-0.3f, 0.3f);
  ColorMatrix m(rows, 3);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = (r % 3 == c ? 1.0f : 0.0f) + d(rng);
  return m;
}

ColorVector coeffs(std::initializer_list<float> v) {
  // The vector gets its size up front, since writing through out(i) does not grow an Eigen vector.
  ColorVector out(int(v.size()));
  int i = 0;
  for (float f : v) out(i++) = f;
  return out;
}

// White-balance multipliers that make a camera neutral of the given response.
ColorVector reciprocals(const Eigen::Vector3f &neutral) {
  // Multiplier times response is 1 in each channel: a response of 0.5 gets a multiplier of 2. No
  // component may be zero.
  return coeffs({1.0f / neutral.x(), 1.0f / neutral.y(), 1.0f / neutral.z()});
}

TEST(PseudoInverse, IsALeftInverse) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  for (int rows : {3, 4}) {
    const ColorMatrix m = random_matrix(rng, rows);
    const auto p = corvane::pseudo_inverse(m);
    ASSERT_EQ(p.rows(), 3);
    ASSERT_EQ(p.cols(), rows);
    // Only this order can give the identity for four rows: m * p would be 4 by 4 but of rank 3.
    EXPECT_TRUE((p * m).isIdentity(1e-5f)) << rows;
  }
}

TEST(ColorInfoRecord, LayoutAndIdentity) {
  ColorInfo info;
  // The second slot is filled first, so the checks below can show that set_identity leaves it
  // alone.
  info.color_matrix_2 = camera_matrix();
  info.calibration_illuminant_2 = 17;
  info.set_identity(3);
  EXPECT_EQ(Eigen::MatrixXf(info.color_matrix_1), Eigen::MatrixXf::Identity(3, 3));
  EXPECT_EQ(info.calibration_illuminant_1, 21);
  EXPECT_EQ(Eigen::VectorXf(info.wb_coeffs), Eigen::VectorXf::Ones(3));
  EXPECT_EQ(Eigen::Vector2d(info.illuminant_xy), Eigen::Vector2d(0.3127266146810121, 0.32902313032606195));
  EXPECT_EQ(info.calibration_illuminant_2, 17);  // untouched
  EXPECT_EQ(Eigen::MatrixXf(info.color_matrix_2), Eigen::MatrixXf(camera_matrix()));

  // Column-major entries with the row count as stride, at the stored offsets.
  ColorInfo four;
  // Four rows make the stride visible: with three rows, entry (1, 1) would be at index 4 instead
  // of 5.
  four.set_identity(4);
  unsigned char bytes[sizeof(ColorInfo)];
  std::memcpy(bytes, &four, sizeof bytes);
  // Twelve floats are room for 4 by 3 entries and take 48 bytes, which is why the row count is
  // read at offset 48.
  float entries[12];
  int64_t rows;
  std::memcpy(entries, bytes, sizeof entries);
  std::memcpy(&rows, bytes + 48, 8);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(entries[0], 1.0f);  // (0, 0)
  EXPECT_EQ(entries[5], 1.0f);  // (1, 1) = column 1 * 4 rows + row 1
  // Entry (2, 2) is at 2 * 4 + 2 = 10.
  EXPECT_EQ(entries[10], 1.0f);
  EXPECT_EQ(entries[3], 0.0f);  // row 3 has no unit entry
}

TEST(ColorInfoInterpolation, SingleMatrixIgnoresTheWhite) {
  ColorInfo info;
  info.color_matrix_1 = camera_matrix();
  info.calibration_illuminant_1 = 21;
  // Code 0 in the second slot means there is no second matrix, so no mixing may take place.
  info.calibration_illuminant_2 = 0;
  for (const Eigen::Vector2d &w : {Eigen::Vector2d(0.3, 0.3), Eigen::Vector2d(0.45, 0.41)})
    EXPECT_EQ(Eigen::MatrixXf(info.interpolate_color_matrix(w)), Eigen::MatrixXf(camera_matrix()));
}

TEST(ColorInfoInterpolation, WeightsFollowTemperatureAndClamp) {
  ColorInfo info;
  info.color_matrix_1 = camera_matrix();
  info.calibration_illuminant_1 = 17;  // A
  // Matrix 2 is twice matrix 1, so a mix with weight w on it equals (1 + w) times matrix 1.
  // Dividing by matrix 1 and subtracting 1 reads w directly.
  info.color_matrix_2 = camera_matrix(2.0f);
  info.calibration_illuminant_2 = 21;  // D65
  auto weight = [&](Eigen::Vector2d w) {
    return info.interpolate_color_matrix(w)(0, 0) / camera_matrix()(0, 0) - 1.0f;
  };
  EXPECT_NEAR(weight({0.44757, 0.40745}), 0.0f, 1e-6f);
  EXPECT_NEAR(weight({0.31271, 0.32903}), 1.0f, 1e-6f);
  EXPECT_NEAR(weight({0.52, 0.41}), 0.0f, 1e-6f);   // warmer than A
  EXPECT_NEAR(weight({0.28, 0.29}), 1.0f, 1e-6f);   // colder than D65
  // A white between the two lights must give a real mix. Only the bounds are checked, not the
  // exact weight.
  const float mid = weight({0.36, 0.36});
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);

  // Lights without a table entry, or two lights of one temperature (A and
  // ISO studio tungsten), leave matrix 1.
  for (const auto &[code_1, code_2] : {std::pair<uint16_t, uint16_t>{21, 5}, {21, 16}, {21, 255},
                                       {255, 21}, {17, 24}}) {
    // The matrices still differ by a factor of two, so even a slight mix would show. For 17 and 24
    // the temperatures coincide, which leaves no span to place a weight in.
    info.calibration_illuminant_1 = code_1;
    info.calibration_illuminant_2 = code_2;
    EXPECT_EQ(Eigen::MatrixXf(info.interpolate_color_matrix({0.36, 0.36})),
              Eigen::MatrixXf(camera_matrix()))
        << code_1 << " " << code_2;
  }
}

TEST(ColorInfoInterpolation, FourChannelCamerasKeepEveryRow) {
  std::mt19937 rng(3);
  ColorInfo info;
  info.color_matrix_1 = random_matrix(rng, 4);
  info.calibration_illuminant_1 = 17;
  info.color_matrix_2 = random_matrix(rng, 4);
  info.calibration_illuminant_2 = 21;
  const ColorMatrix m = info.interpolate_color_matrix({0.36, 0.36});
  EXPECT_EQ(m.rows(), 4);
  const auto c2x = info.camera_to_xyz_matrix({0.36, 0.36});
  EXPECT_EQ(c2x.cols(), 4);
  // Row 1 gives Y, so its sum is the luminance of an equal response in all four channels.
  EXPECT_NEAR(c2x.row(1).sum(), 1.0f, 1e-5f);
}

TEST(ColorInfoInterpolation, EqualCameraResponseHasUnitLuminance) {
  std::mt19937 rng(11);
  for (int i = 0; i < 20; ++i) {
    ColorInfo info;
    // The factors 0.4 and 3.0 would change the luminance if the result were not normalised: a
    // camera matrix three times as large has an inverse three times as small.
    info.color_matrix_1 = random_matrix(rng, 3) * 0.4f;
    info.calibration_illuminant_1 = 17;
    info.color_matrix_2 = random_matrix(rng, 3) * 3.0f;
    info.calibration_illuminant_2 = 21;
    const Eigen::Vector3f XYZ = info.camera_to_xyz_matrix({0.33, 0.34}) * Eigen::Vector3f::Ones();
    EXPECT_NEAR(XYZ.y(), 1.0f, 1e-5f);
  }
}

TEST(IlluminantGuess, OneMatrix) {
  pm_test::LogCapture log(*corvane::get_or_create_logger("cv", spdlog::level::info));
  ColorInfo info;
  // A leftover second light is set on purpose; the guess from one matrix must clear it to 0.
  info.calibration_illuminant_2 = 17;
  ColorMatrix identity = ColorMatrix::Identity(3, 3);
  // Equal multipliers mean an equal response, and a multiple of the identity turns that into equal
  // X, Y and Z. The factor 2 cancels, leaving x = y = 1/3.
  corvane::ds::guess_illuminant(info, identity * 2.0f, 21, coeffs({1, 1, 1}));
  EXPECT_NEAR(info.illuminant_xy.x(), 1.0 / 3.0, 1e-7);
  EXPECT_NEAR(info.illuminant_xy.y(), 1.0 / 3.0, 1e-7);
  EXPECT_EQ(info.calibration_illuminant_1, 21);
  EXPECT_EQ(info.calibration_illuminant_2, 0);
  // The inverse of the given matrix has a Y row sum of 0.5, so a sum of 1 shows that the matrix
  // was rescaled before it was stored.
  EXPECT_NEAR(corvane::pseudo_inverse(info.color_matrix_1).row(1).sum(), 1.0f, 1e-6f);
  const auto debug = log.texts(spdlog::level::debug);
  ASSERT_EQ(debug.size(), 1u);
  // rfind with position 0 tests only the start of the string, so the digits after 0.333 are free.
  EXPECT_EQ(debug[0].rfind("Illuminant guess: 0.333", 0), 0u) << debug[0];

  // The white a real sensor reports under D65 multipliers.
  const ColorMatrix cam = camera_matrix();
  const Eigen::Vector3f neutral = cam * color::whitepointD65XYZ().cast<float>();
  // The same record is used again, so the earlier guess must be overwritten.
  corvane::ds::guess_illuminant(info, cam, 21, reciprocals(neutral));
  EXPECT_NEAR(info.illuminant_xy.x(), 0.31273, 1e-5);
  EXPECT_NEAR(info.illuminant_xy.y(), 0.32902, 1e-5);
}

TEST(IlluminantGuess, ZeroMultiplierFallsBackToD65) {
  ColorInfo info;
  // The reciprocal of a zero multiplier is infinite, so no neutral can be formed from it.
  corvane::ds::guess_illuminant(info, camera_matrix(), 21, coeffs({0, 1, 1}));
  EXPECT_TRUE(Eigen::Vector2d(info.illuminant_xy).allFinite());
  EXPECT_EQ(Eigen::Vector2d(info.illuminant_xy), color::whitepointD65xy());
}

TEST(IlluminantGuess, TwoMatricesRefineInThreeRounds) {
  pm_test::LogCapture log(*corvane::get_or_create_logger("cv", spdlog::level::info));
  // Matrices given at different scales, as files carry them.
  const ColorMatrix m1 = camera_matrix(0.5f), m2 = camera_matrix(1.7f);
  // Multipliers of a scene lit near 4000 K.
  const Eigen::Vector3f neutral = camera_matrix() * color::xyToXYZ({0.3805, 0.3768}, 1.0).cast<float>();
  ColorInfo info;
  // The two matrices differ only in scale, so each mix of them points the same way and the white
  // can be recovered whatever the weight.
  corvane::ds::refine_illuminant_guess(info, m1, 17, m2, 21, reciprocals(neutral));
  const auto debug = log.texts(spdlog::level::debug);
  // One debug line per round, numbered from 0, is how the test counts the rounds.
  ASSERT_EQ(debug.size(), 3u);
  for (int it = 0; it < 3; ++it)
    EXPECT_EQ(debug[it].rfind(fmt::format("Illuminant guess [it {}]: ", it), 0), 0u) << debug[it];
  EXPECT_NEAR(info.illuminant_xy.x(), 0.3805, 1e-4);
  EXPECT_NEAR(info.illuminant_xy.y(), 0.3768, 1e-4);
  // Both stored matrices carry the same scale, so later mixes mean what T says.
  EXPECT_NEAR(corvane::pseudo_inverse(info.color_matrix_1).row(1).sum(), 1.0f, 1e-5f);
  EXPECT_NEAR(corvane::pseudo_inverse(info.color_matrix_2).row(1).sum(), 1.0f, 1e-5f);
  EXPECT_EQ(info.calibration_illuminant_1, 17);
  EXPECT_EQ(info.calibration_illuminant_2, 21);
}

TEST(CalibrationIlluminants, Table) {
  EXPECT_EQ(*corvane::ds::calibration_illuminant_xy(21, false), Eigen::Vector2d(0.31271, 0.32903));
  // Code 0 has a chromaticity only when the flag is true, and is then close to equal energy.
  EXPECT_EQ(*corvane::ds::calibration_illuminant_xy(0, true), Eigen::Vector2d(0.3333, 0.3333));
  EXPECT_FALSE(corvane::ds::calibration_illuminant_xy(0, false));
  // These codes have no entry, and the flag does not supply one.
  for (uint16_t code : {5, 6, 7, 8, 16, 25, 255, 65535})
    EXPECT_FALSE(corvane::ds::calibration_illuminant_xy(code, true)) << code;
}

}  // namespace
