// The bilinear resizers against a plain reference, on every processor variant.
#include <cmath>
#include <cstdint>

#include "pipeline_test_support.h"
#include "references.h"

namespace {

using pm_test::Buffer;

class BilinearResize : public pm_test::PipelineTest {};

TEST_F(BilinearResize, MatchesReferenceOnEveryVariant) {
  Buffer<uint16_t> in(37, 23, 3);
  pm_test::fill_random(in, 1, 0, 65535);
  struct Size {
    int w, h;
  };
  // Shrinking, enlarging, a changed aspect ratio, a single pixel.
  for (Size s : {Size{18, 11}, Size{80, 50}, Size{37, 7}, Size{1, 1}}) {
    for (const auto &v : PM_CPU_VARIANTS(corvane_bilinear_resizer_u16)) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
      Buffer<uint16_t> out(s.w, s.h, 3);
      ASSERT_EQ(v.fn(in, out), 0);
      // The reference's weights (1 - f, f) differ from the pipeline's in the
      // last bit, so rounding may land one below or above.
      int bad = 0;
      out.for_each_element([&](int x, int y, int c) {
        float want = std::clamp(pm_test::resize_reference(in, s.w, s.h, x, y, c), 0.0f, 65535.0f);
        if (std::abs(float(out(x, y, c)) - std::floor(want + 0.5f)) > 1 && ++bad < 5)
          ADD_FAILURE() << "(" << x << "," << y << "," << c << ") got " << out(x, y, c) << " want " << want;
      });
      EXPECT_EQ(bad, 0);
    }
    for (const auto &v : PM_CPU_VARIANTS(corvane_bilinear_resizer_u16_to_f32)) {
      SCOPED_TRACE(std::string(v.name) + " f32 " + std::to_string(s.w) + "x" + std::to_string(s.h));
      Buffer<float> out(s.w, s.h, 3);
      ASSERT_EQ(v.fn(in, out), 0);
      int bad = 0;
      out.for_each_element([&](int x, int y, int c) {
        float want = pm_test::resize_reference(in, s.w, s.h, x, y, c) * pm_test::kInv65535;
        if (std::abs(out(x, y, c) - want) > 1e-6f && ++bad < 5)
          ADD_FAILURE() << "(" << x << "," << y << "," << c << ") got " << out(x, y, c) << " want " << want;
      });
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST_F(BilinearResize, HalvingGivesTheRounded2x2Mean) {
  // Every fraction of a mean of four: .0, .25, .5 and .75, the half rounding up.
  Buffer<uint16_t> in(64, 38, 3);
  pm_test::fill_random(in, 5, 0, 65535);
  in(0, 0, 0) = 65535, in(1, 0, 0) = 65535, in(0, 1, 0) = 65535, in(1, 1, 0) = 65534;  // 65534.75
  for (const auto &v : PM_CPU_VARIANTS(corvane_bilinear_resizer_u16)) {
    SCOPED_TRACE(v.name);
    Buffer<uint16_t> half(32, 19, 3);
    ASSERT_EQ(v.fn(in, half), 0);
    EXPECT_EQ(pm_test::count_mismatches<uint16_t>(half, [&](int x, int y, int c) {
      const uint32_t sum = uint32_t(in(2 * x, 2 * y, c)) + in(2 * x + 1, 2 * y, c) + in(2 * x, 2 * y + 1, c) +
                           in(2 * x + 1, 2 * y + 1, c);
      return uint16_t((sum + 2) / 4);
    }, "half"), 0);
  }
}

TEST_F(BilinearResize, ExactCases) {
  // Halving 100/101 columns: the mean 100.5, rounded in 16 bits.
  Buffer<uint16_t> in(4, 4, 1);
  in.for_each_element([&](int x, int y, int c) { in(x, y, c) = 100 + (x & 1); });
  for (const auto &v : PM_CPU_VARIANTS(corvane_bilinear_resizer_u16)) {
    Buffer<uint16_t> half(2, 2, 1);
    ASSERT_EQ(v.fn(in, half), 0);
    half.for_each_value([&](uint16_t p) { EXPECT_EQ(p, 101) << v.name; });
  }
  for (const auto &v : PM_CPU_VARIANTS(corvane_bilinear_resizer_u16_to_f32)) {
    Buffer<float> half(2, 2, 1);
    ASSERT_EQ(v.fn(in, half), 0);
    half.for_each_value([&](float p) { EXPECT_FLOAT_EQ(p, 100.5f * pm_test::kInv65535) << v.name; });
  }
  // Doubling [a, b]: the outermost positions clamp to the edge pixel.
  Buffer<uint16_t> row(2, 1, 1), wide(4, 1, 1);
  row(0, 0, 0) = 1000, row(1, 0, 0) = 2000;
  ASSERT_EQ(corvane_bilinear_resizer_u16__avx2(row, wide), 0);
  EXPECT_EQ(wide(0, 0, 0), 1000);
  EXPECT_EQ(wide(1, 0, 0), 1250);
  EXPECT_EQ(wide(2, 0, 0), 1750);
  EXPECT_EQ(wide(3, 0, 0), 2000);
  // Same size: the identity.
  Buffer<uint16_t> img(33, 17, 3), same(33, 17, 3);
  pm_test::fill_random(img, 2, 0, 65535);
  ASSERT_EQ(corvane_bilinear_resizer_u16__sse41(img, same), 0);
  EXPECT_EQ(pm_test::count_mismatches<uint16_t>(same, [&](int x, int y, int c) { return img(x, y, c); }, "same"), 0);
}

TEST_F(BilinearResize, OddWidthHalvingReadsInside) {
  // 6001 -> 3000: the positions drift right but stay inside the input.
  Buffer<uint16_t> in(6001, 2, 1), out(3000, 1, 1);
  in.for_each_element([&](int x, int y, int) { in(x, y, 0) = uint16_t(x & 0xFFF); });
  ASSERT_EQ(corvane_bilinear_resizer_u16__avx2(in, out), 0);
  EXPECT_EQ(out(2999, 0, 0), uint16_t(std::floor(pm_test::resize_reference(in, 3000, 1, 2999, 0, 0) + 0.5f)));
}

TEST_F(BilinearResize, EmptyOutputComputesNothing) {
  // Host memory of at least one element, as the engine's buffers have.
  uint16_t storage[1] = {0};
  Buffer<uint16_t> in(8, 8, 3), out(storage, 0, 4, 3);
  in.fill(0);
  for (const auto &v : PM_CPU_VARIANTS(corvane_bilinear_resizer_u16)) EXPECT_EQ(v.fn(in, out), 0) << v.name;
}

TEST_F(BilinearResize, ChannelCountsMustAgree) {
  Buffer<uint16_t> in(8, 8, 3), out(4, 4, 2);
  in.fill(0);
  EXPECT_EQ(corvane_bilinear_resizer_u16__baseline(in, out), halide_error_code_constraint_violated);
  Buffer<uint16_t> empty(0, 8, 3), out3(4, 4, 3);
  EXPECT_EQ(corvane_bilinear_resizer_u16__baseline(empty, out3), halide_error_code_access_out_of_bounds);
}

}  // namespace
