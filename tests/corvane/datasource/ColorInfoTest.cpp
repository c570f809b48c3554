// The colour record from EXIF and the bit range of a sensor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "corvane/datasource/BitRange.h"
#include "corvane/datasource/ExifColorInfo.h"

namespace corvane::ds {
namespace {

// Builds a rational matrix with one denominator for all elements: 9000 over 10000 is 0.9. The
// array holds 12 values and nothing here checks the count, so callers pass at most 12; those below
// pass 9.
taglore::FixedArray<taglore::SRational, 12> matrix(std::initializer_list<int> numerators, int den = 10000) {
  taglore::FixedArray<taglore::SRational, 12> m;
  for (int n : numerators) m.values[m.count++] = {n, den};
  return m;
}

// The least a colour record needs: one matrix, with no illuminant and no neutral, so that the
// other fields take their defaults.
taglore::ExifData exif_with_matrix() {
  taglore::ExifData e;
  e.color_matrix_1.set(matrix({9000, -3000, -1000, -4000, 12000, 2000, -1000, 2000, 6000}));
  return e;
}

TEST(ExifColorInfo, FieldsThatAreAbsentTakeTheirDefaults) {
  ColorInfo info;
  // Two fields that do not come from EXIF, set beforehand to show at the end that decoding leaves
  // them alone.
  info.width = 77;
  info.expansion_factor = 1.5f;
  const taglore::ExifData e = exif_with_matrix();
  ASSERT_TRUE(decode_exif_color_info(e, info).has_value());
  EXPECT_EQ(info.calibration_illuminant_1, 21);  // no illuminant 1
  EXPECT_EQ(info.calibration_illuminant_2, 0);   // only matrix 1
  ASSERT_EQ(info.wb_coeffs.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(info.wb_coeffs[i], 1.0f);  // no as-shot neutral
  EXPECT_TRUE(info.illuminant_xy.allFinite());
  EXPECT_EQ(info.width, 77);
  EXPECT_EQ(info.expansion_factor, 1.5f);
}

TEST(ExifColorInfo, NeutralAndSecondMatrix) {
  taglore::ExifData e = exif_with_matrix();
  taglore::FixedArray<taglore::Rational, 4> n;
  // The multipliers are the reciprocals of the neutral: 1/2 gives 2, 1/1 gives 1 and 7/10 gives
  // about 1.43.
  n.values[0] = {1, 2};
  n.values[1] = {1, 1};
  n.values[2] = {7, 10};
  n.count = 3;
  e.as_shot_neutral.set(n);
  e.calibration_illuminant_1.set(17);
  // The second matrix goes in before its illuminant, so the block below sees the incomplete pair
  // and the code after it the complete one.
  e.color_matrix_2.set(matrix({10000, -4000, -1000, -3000, 13000, 1000, -500, 1500, 7000}));
  {
    // Matrix 2 without its illuminant counts as absent.
    ColorInfo info;
    ASSERT_TRUE(decode_exif_color_info(e, info).has_value());
    EXPECT_EQ(info.calibration_illuminant_2, 0);
    EXPECT_NEAR(info.wb_coeffs[0], 2.0f, 1e-6);
    EXPECT_NEAR(info.wb_coeffs[2], 1.0f / 0.7f, 1e-6);
  }
  // Only the illuminant is added, so the second matrix counts from here on because of it alone.
  e.calibration_illuminant_2.set(21);
  ColorInfo info;
  ASSERT_TRUE(decode_exif_color_info(e, info).has_value());
  EXPECT_EQ(info.calibration_illuminant_1, 17);
  EXPECT_EQ(info.calibration_illuminant_2, 21);
  EXPECT_EQ(info.color_matrix_2.rows(), 3);
  EXPECT_TRUE(info.illuminant_xy.allFinite());
}

TEST(ExifColorInfo, MissingOrBrokenMatrixIsAnErrorAndLeavesTheRecord) {
  ColorInfo info;
  info.set_identity(3);
  std::vector<uint8_t> before(sizeof(ColorInfo));
  // Keeps the raw bytes of the whole record, so the memcmp at the end notices a write to any field
  // by either failed call.
  std::memcpy(before.data(), &info, sizeof(ColorInfo));

  taglore::ExifData none;
  auto r = decode_exif_color_info(none, info);
  ASSERT_FALSE(r.has_value());
  EXPECT_STREQ(r.error().category, "exif");
  EXPECT_EQ(r.error().message, "no color matrix in exif data");

  taglore::ExifData zero_den;
  // The matrix is present with its nine elements, but each has a denominator of zero, so no finite
  // value can come from it.
  zero_den.color_matrix_1.set(matrix({1, 0, 0, 0, 1, 0, 0, 0, 1}, 0));
  EXPECT_FALSE(decode_exif_color_info(zero_den, info).has_value());
  EXPECT_EQ(std::memcmp(before.data(), &info, sizeof(ColorInfo)), 0);
}

TEST(ExifColorInfo, BrokenNeutralFallsBackToOne) {
  taglore::ExifData e = exif_with_matrix();
  taglore::FixedArray<taglore::Rational, 4> n;
  n.values[0] = {0, 1};  // would be an infinite multiplier
  n.values[1] = {1, 0};  // and a zero one
  n.values[2] = {1, 2};
  n.count = 3;
  e.as_shot_neutral.set(n);
  ColorInfo info;
  ASSERT_TRUE(decode_exif_color_info(e, info).has_value());
  EXPECT_EQ(info.wb_coeffs[0], 1.0f);
  EXPECT_EQ(info.wb_coeffs[1], 1.0f);
  // The fallback works per channel: the two broken ones become 1, while the valid 1/2 still gives
  // 2.
  EXPECT_EQ(info.wb_coeffs[2], 2.0f);
  EXPECT_TRUE(info.illuminant_xy.allFinite());
}

TEST(BitRange, Table) {
  struct Case {
    int white, black;
    double bits;
    int shift;
    float expansion;
  };
  // The bits are log2(white - black), the shift is 16 less the bits rounded up, and the expansion
  // stretches the range to the next power of two. For 16383 and 512 the range is 15871: 13.954
  // bits, shift 16 - 14 = 2, factor 16384 / 15871 = 1.0323.
  const Case cases[] = {
      {16383, 0, std::log2(16383.0), 2, 16384.0f / 16383.0f},
      {16383, 512, 13.954, 2, 1.0323f},
      {4095, 0, 11.9996, 4, 1.0002f},
      {65535, 0, 15.99998, 0, 1.0000153f},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.white);
    const BitRange r = bit_range(k.white, k.black);
    EXPECT_TRUE(r.valid);
    EXPECT_NEAR(r.bits, k.bits, 1e-3);
    EXPECT_EQ(r.shift, k.shift);
    EXPECT_NEAR(r.expansion, k.expansion, 1e-4);
  }
  // White at or below black has no range: a neutral factor, never NaN.
  for (int white : {512, 100, 0}) {
    // Covers white equal to black, below it, and zero. Equality counts as no range too, since
    // dividing by 512 - 512 would not give a finite factor.
    const BitRange r = bit_range(white, 512);
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.expansion, 1.0f);
    EXPECT_EQ(r.shift, 0);
  }
}

}  // namespace
}  // namespace corvane::ds
