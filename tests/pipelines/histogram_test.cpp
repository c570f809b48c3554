// Histograms, their normalisation and the two colour transforms against plain
// references on every processor variant, with the bins, clamps and size
// limits their callers rely on.
#include <cmath>
#include <cstdint>
#include <limits>

#include "references.h"
#include "pipeline_test_support.h"
#include "pipelines/statistics_entry_points.h"

namespace {

using pm_test::Buffer;

// Inputs are planar with three channels. Results are indexed channel first: hist(c, b) holds the
// count of bin b, with c from 0 to 2 for the input channels and c = 3 for the luminance.
class Histogram : public pm_test::PipelineTest {};
class ColorTransform : public pm_test::PipelineTest {};

// The channel is the innermost dimension, so the four counts of a bin sit side by side in memory.
// With 1024 bins over 65536 values, a bin spans 64 values.
Buffer<uint32_t> histogram_buffer() { return Buffer<uint32_t>(4, 1024); }

TEST_F(Histogram, MatchesReferenceOnEveryVariant) {
  Buffer<uint16_t> in(53, 70, 3);
  pm_test::fill_random(in, 5, 0, 65535);
  // The shift comes before the reference is computed, because both the reference and the pipeline
  // read the image at its new coordinates.
  in.set_min(-3, 4, 0);  // any position of the image
  const std::array<float, 3> lum = {0.2126f, 0.7152f, 0.0722f};
  Buffer<uint32_t> want = pm_test::histogram_reference(in, lum);
  for (const auto &v : PM_CPU_VARIANTS(corvane_histogram_u16)) {
    SCOPED_TRACE(v.name);
    Buffer<uint32_t> hist = histogram_buffer();
    // The comparison below has tolerance 0, so a bin left alone would show 7, and a count added to
    // the old contents would be 7 too high.
    hist.fill(7);  // every count is written
    ASSERT_EQ(v.fn(in, lum[0], lum[1], lum[2], hist), 0) << errors.last();
    EXPECT_EQ(pm_test::count_off_by_more(hist, want, 0, "count"), 0);
  }
}

TEST_F(Histogram, BinsAndLuminance) {
  Buffer<uint16_t> in(17, 17, 3);
  in.fill(0);
  in(0, 0, 0) = 63;
  in(1, 0, 0) = 64;
  in(2, 0, 0) = 65535;
  // The luminance is 0.25 * 100 + 0.5 * 200 + 0.25 * 300 = 200, and 200 / 64 truncates to bin 3.
  in(3, 0, 0) = 100, in(3, 0, 1) = 200, in(3, 0, 2) = 300;
  Buffer<uint32_t> hist = histogram_buffer();
  ASSERT_EQ(corvane_histogram_u16(in, 0.25f, 0.5f, 0.25f, hist), 0);
  // The image has 17 * 17 = 289 pixels. Three of them have a red of 64 or more (64, 65535 and
  // 100), which leaves 286 in bin 0.
  EXPECT_EQ(hist(0, 0), 289u - 3);  // 63 and the zeros
  EXPECT_EQ(hist(0, 1), 2u);        // 64 and 100
  EXPECT_EQ(hist(0, 1023), 1u);  // 65535
  EXPECT_EQ(hist(3, 3), 1u);     // luminance 200
  for (int c = 0; c < 4; c++) {
    // Every pixel must land in exactly one bin of each channel, so the sum catches a pixel lost or
    // counted twice at the image edges.
    uint32_t sum = 0;
    for (int b = 0; b < 1024; b++) sum += hist(c, b);
    EXPECT_EQ(sum, 289u) << "channel " << c;
  }
  // A luminance out of range counts in the end bin it passed, not wrapped.
  in.fill(40000);
  // 40000 * 2 = 80000 lies past the last bin. Wrapped to 16 bits it would be 14464 and count in
  // bin 226.
  ASSERT_EQ(corvane_histogram_u16__avx2(in, 2.0f, 0.0f, 0.0f, hist), 0);
  EXPECT_EQ(hist(3, 1023), 289u);
  ASSERT_EQ(corvane_histogram_u16__sse41(in, -1.0f, 0.0f, 0.0f, hist), 0);
  EXPECT_EQ(hist(3, 0), 289u);
  // A NaN luminance has no bin of its own and is expected in bin 0, together with the negative
  // ones.
  ASSERT_EQ(corvane_histogram_u16__baseline(in, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, hist), 0);
  EXPECT_EQ(hist(3, 0), 289u);
}

TEST_F(Histogram, SizeAndLayoutLimits) {
  // One dimension at a time drops from 17 to 16, which shows that the minimum of 17 holds for
  // width and height separately. The code is that of a failed requirement, not of an access out of
  // bounds.
  struct Case {
    int w, h, code;
  };
  for (const Case &c : {Case{16, 17, halide_error_code_requirement_failed},
                        Case{17, 16, halide_error_code_requirement_failed}, Case{17, 17, 0}})
    for (const auto &v : PM_CPU_VARIANTS(corvane_histogram_u16)) {
      Buffer<uint16_t> in(c.w, c.h, 3);
      in.fill(0);
      Buffer<uint32_t> hist = histogram_buffer();
      EXPECT_EQ(v.fn(in, 0.3f, 0.6f, 0.1f, hist), c.code) << c.w << "x" << c.h << " " << v.name;
    }
  // The four counts of a bin are adjacent.
  Buffer<uint16_t> in(20, 20, 3);
  in.fill(0);
  // The shape has the same number of elements but the bins innermost. The test asks for a failure
  // without fixing its code.
  Buffer<uint32_t> bins_first(1024, 4);
  EXPECT_NE(corvane_histogram_u16(in, 0.3f, 0.6f, 0.1f, bins_first), 0);
}

// Channels are scaled independently: a count becomes roughly count / largest * 65535, where
// largest is the fullest bin of the same channel. The channels therefore get very different peaks
// here, 11, 3 and 1000000.
TEST_F(Histogram, NormalisesEachChannelToItsFullestBin) {
  Buffer<uint32_t> in(4, 256);
  in.fill(0);
  in(0, 10) = 11, in(0, 11) = 5;
  in(1, 200) = 3, in(1, 0) = 1;
  in(2, 5) = 1000000;
  // Channel 3 stays empty: it must come back empty, not divided by zero.
  for (const auto &v : PM_CPU_VARIANTS(corvane_normalize_histogram_u32_u16)) {
    SCOPED_TRACE(v.name);
    Buffer<uint16_t> out(4, 256);
    // Starting from 1 shows that empty bins and the empty channel are really written as 0.
    out.fill(1);
    ASSERT_EQ(v.fn(in, out), 0) << errors.last();
    // The fullest bin need not reach full scale: a peak of 11 gives 65534, while peaks of 3 and
    // 1000000 give 65535. Callers must not test for 65535 to find the peak.
    EXPECT_EQ(out(0, 10), 65534);
    EXPECT_EQ(out(0, 11), pm_test::normalized_count(5, 11));
    EXPECT_EQ(out(1, 200), 65535);
    EXPECT_EQ(out(1, 0), pm_test::normalized_count(1, 3));
    EXPECT_EQ(out(2, 5), 65535);
    EXPECT_EQ(out(0, 12), 0);
    for (int b = 0; b < 256; b++) EXPECT_EQ(out(3, b), 0) << b;
  }
  // Bin counts that are not a positive multiple of 256, and a mismatched output.
  Buffer<uint32_t> odd(4, 300);
  // 300 is positive but no multiple of 256, while 0 is a multiple but not positive, so the two
  // calls cover both halves of the rule.
  odd.fill(1);
  Buffer<uint16_t> odd_out(4, 300), short_out(4, 255);
  EXPECT_EQ(corvane_normalize_histogram_u32_u16(odd, odd_out), halide_error_code_constraint_violated);
  Buffer<uint32_t> none(4, 0);
  Buffer<uint16_t> none_out(4, 0);
  EXPECT_EQ(corvane_normalize_histogram_u32_u16(none, none_out), halide_error_code_constraint_violated);
  EXPECT_NE(corvane_normalize_histogram_u32_u16(in, short_out), 0);
}

TEST_F(ColorTransform, FloatTransformMatchesReference) {
  const int w = 37, h = 21;
  Buffer<float> in(w, h, 3);
  std::mt19937 rng(9);
  // The range goes past 0 and 1 on both sides, so the sums reach both clamps.
  std::uniform_real_distribution<float> dist(-0.2f, 1.3f);
  in.for_each_value([&](float &v) { v = dist(rng); });
  Buffer<float> matrix(9);
  // Output channel r uses m[r], m[3 + r] and m[6 + r]. Channel 0 is 0.9 * red + 0.3 * green - 0.1
  // * blue. Read by rows, the matrix would be transposed.
  const float m[9] = {0.9f, 0.1f, -0.05f, 0.3f, 1.1f, 0.2f, -0.1f, 0.05f, 0.7f};  // by columns
  for (int i = 0; i < 9; i++) matrix(i) = m[i];
  for (const auto &v : PM_CPU_VARIANTS(corvane_linear_color_transform_sqrt_f32)) {
    SCOPED_TRACE(v.name);
    Buffer<float> out(w, h, 3);
    ASSERT_EQ(v.fn(in, matrix, out), 0) << errors.last();
    int bad = 0;
    out.for_each_element([&](int x, int y, int r) {
      // The sum is clamped before the root, since the root of a negative sum would be NaN.
      const float s = pm_test::color_transform_sum(m, in(x, y, 0), in(x, y, 1), in(x, y, 2), r);
      if (std::fabs(out(x, y, r) - std::sqrt(std::clamp(s, 0.0f, 1.0f))) > 2e-6f) bad++;
    });
    EXPECT_EQ(bad, 0);
  }
  // s = -0.5, 0.25 and 4 through the identity.
  Buffer<float> flat(8, 1, 3), out(8, 1, 3), identity(9);
  identity.fill(0);
  identity(0) = identity(4) = identity(8) = 1;
  flat.for_each_element([&](int x, int, int c) { flat(x, 0, c) = c == 0 ? -0.5f : c == 1 ? 0.25f : 4.0f; });
  ASSERT_EQ(corvane_linear_color_transform_sqrt_f32(flat, identity, out), 0);
  // Exact comparison works here because 0, 0.5 and 1 are representable and are the roots of 0,
  // 0.25 and 1 after clamping.
  EXPECT_EQ(out(3, 0, 0), 0.0f);
  EXPECT_EQ(out(3, 0, 1), 0.5f);
  EXPECT_EQ(out(3, 0, 2), 1.0f);
}

TEST_F(ColorTransform, EightBitTransformInterleaves) {
  Buffer<float> identity(9), reversed(9);
  identity.fill(0);
  identity(0) = identity(4) = identity(8) = 1;
  reversed.fill(0);
  // Entry 2 is column 0, row 2 and entry 6 is column 2, row 0, so red goes to the third output
  // channel and blue to the first.
  reversed(2) = reversed(4) = reversed(6) = 1;  // rows in reverse order
  Buffer<uint16_t> in(19, 5, 3);
  pm_test::fill_random(in, 2, 0, 65535);
  in(0, 0, 0) = in(0, 0, 1) = in(0, 0, 2) = 65535;
  in(1, 0, 0) = in(1, 0, 1) = in(1, 0, 2) = 16384;
  in(2, 0, 0) = in(2, 0, 1) = in(2, 0, 2) = 0;
  for (const auto &v : PM_CPU_VARIANTS(corvane_linear_color_transform_sqrt_interleaved_u16_to_u8)) {
    SCOPED_TRACE(v.name);
    Buffer<uint8_t> out = Buffer<uint8_t>::make_interleaved(19, 5, 3), bgr = Buffer<uint8_t>::make_interleaved(19, 5, 3);
    ASSERT_EQ(v.fn(in, identity, out), 0) << errors.last();
    ASSERT_EQ(v.fn(in, reversed, bgr), 0) << errors.last();
    EXPECT_EQ(out(0, 0, 0), 255);
    // 16384 / 65535 is just over 0.25, its root about 0.5, and 0.5 * 255.9 = 127.95 truncates to
    // 127. Rounding would give 128.
    EXPECT_EQ(out(1, 0, 1), 127);
    EXPECT_EQ(out(2, 0, 2), 0);
    const uint8_t *row = out.data();
    int bad = 0;
    for (int x = 0; x < 19; x++)
      for (int c = 0; c < 3; c++) {
        // The factor is 1 / 65535. Scaling the root by 255.9 and truncating maps full scale to 255
        // without a separate clamp at the top.
        const float s = std::clamp(float(in(x, 3, c)) * 1.5259022e-05f, 0.0f, 1.0f);
        const uint8_t want = uint8_t(std::sqrt(s) * 255.9f);
        if (std::abs(int(out(x, 3, c)) - want) > 1) bad++;
        // Bytes in memory order, and the reversed matrix swaps the first and third.
        if (row[3 * x + c] != out(x, 0, c)) bad++;
        if (bgr(x, 3, c) != out(x, 3, 2 - c)) bad++;
      }
    EXPECT_EQ(bad, 0);
  }
}

TEST_F(ColorTransform, LayoutAndSizeLimits) {
  Buffer<float> identity(9);
  identity.fill(0);
  Buffer<uint16_t> in(7, 4, 3);
  in.fill(0);
  // A width of 7 is refused, while the width of 8 below is accepted with the same height.
  Buffer<uint8_t> narrow = Buffer<uint8_t>::make_interleaved(7, 4, 3);
  EXPECT_EQ(corvane_linear_color_transform_sqrt_interleaved_u16_to_u8__avx2(in, identity, narrow),
            halide_error_code_access_out_of_bounds);
  Buffer<uint16_t> in8(8, 4, 3);
  in8.fill(0);
  // Both outputs have the same size and differ in memory layout alone, so the failure of the first
  // can be put down to its layout.
  Buffer<uint8_t> planar(8, 4, 3), ok = Buffer<uint8_t>::make_interleaved(8, 4, 3);
  EXPECT_EQ(corvane_linear_color_transform_sqrt_interleaved_u16_to_u8(in8, identity, planar),
            halide_error_code_constraint_violated);
  EXPECT_EQ(corvane_linear_color_transform_sqrt_interleaved_u16_to_u8(in8, identity, ok), 0);
  // The matrix needs nine coefficients. With eight, the read of the last one is reported as out of
  // bounds.
  Buffer<float> short_matrix(8), fin(8, 4, 3), fout(8, 4, 3);
  fin.fill(0);
  EXPECT_EQ(corvane_linear_color_transform_sqrt_f32(fin, short_matrix, fout), halide_error_code_access_out_of_bounds);
}

}  // namespace
