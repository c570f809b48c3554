// Quarter and half turns against their index formulas, on every processor variant.
#include <cstdint>

#include "pipeline_test_support.h"

namespace {

using pm_test::Buffer;

// Checks three turns of a three-channel 16-bit image by giving, for each output coordinate, the
// input sample that has to land there. One test compares whole random images this way on each
// variant, one pins two corners by hand, and one pairs sizes with the codes they return. The tests
// share no state; each builds its own buffers.
class Rotate : public pm_test::PipelineTest {};

TEST_F(Rotate, EveryTurnMovesEveryPixel) {
  // 17 x 17 exercises the shifted last tiles; 16 x 20 and 40 x 23 are not square.
  struct Size {
    int w, h;
  };
  for (Size s : {Size{16, 20}, Size{17, 17}, Size{40, 23}}) {
    Buffer<uint16_t> in(s.w, s.h, 3);
    pm_test::fill_random(in, 4, 0, 65535);
    const int W = s.w, H = s.h;
    for (const auto &v : PM_CPU_VARIANTS(corvane_rotate_cw)) {
      // A quarter turn swaps the sides, so a 16 x 20 input needs a 20 x 16 output.
      Buffer<uint16_t> out(H, W, 3);
      ASSERT_EQ(v.fn(in, out), 0) << v.name;
      // Output row y walks input column y from the bottom up: with H = 20, output (0, 0) reads
      // input (0, 19) and output (19, 0) reads input (0, 0).
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(
                    out, [&](int x, int y, int c) { return in(y, H - 1 - x, c); }, v.name), 0);
    }
    for (const auto &v : PM_CPU_VARIANTS(corvane_rotate_ccw)) {
      Buffer<uint16_t> out(H, W, 3);
      ASSERT_EQ(v.fn(in, out), 0) << v.name;
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(
                    out, [&](int x, int y, int c) { return in(W - 1 - y, x, c); }, v.name), 0);
    }
    for (const auto &v : PM_CPU_VARIANTS(corvane_rotate_ud)) {
      Buffer<uint16_t> out(W, H, 3);
      ASSERT_EQ(v.fn(in, out), 0) << v.name;
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(
                    out, [&](int x, int y, int c) { return in(W - 1 - x, H - 1 - y, c); }, v.name), 0);
    }
  }
}

TEST_F(Rotate, ClockwiseCorners) {
  Buffer<uint16_t> in(16, 20, 3), out(20, 16, 3);
  in.fill(0);
  // A counter-clockwise turn would fill the same two output corners with 22 and 11 exchanged, so
  // the distinct values tell the directions apart.
  in(0, 19, 0) = 11, in(15, 0, 0) = 22;
  ASSERT_EQ(corvane_rotate_cw__baseline(in, out), 0);
  EXPECT_EQ(out(0, 0, 0), 11);
  EXPECT_EQ(out(19, 15, 0), 22);
}

TEST_F(Rotate, SizesAndShapesGiveTheirCodes) {
  struct Case {
    const char *what;
    int (*fn)(halide_buffer_t *, halide_buffer_t *);
    int iw, ih, ow, oh, oc, code;
  };
  // A 32 x 20 input turns into 20 x 32, so 24 x 40 is refused although it has room for every
  // pixel. The half turn refuses 7 columns but accepts a single row.
  const Case cases[] = {
      {"quarter turn 15 wide", corvane_rotate_cw__avx2, 15, 100, 100, 15, 3, halide_error_code_access_out_of_bounds},
      {"half turn 7 wide", corvane_rotate_ud__avx2, 7, 20, 7, 20, 3, halide_error_code_access_out_of_bounds},
      {"half turn 8 x 1", corvane_rotate_ud__avx2, 8, 1, 8, 1, 3, 0},
      {"output larger than turned", corvane_rotate_ccw__sse41, 32, 20, 24, 40, 3, halide_error_code_constraint_violated},
      {"four channels out", corvane_rotate_ud__baseline, 16, 16, 16, 16, 4, halide_error_code_constraint_violated},
  };
  for (const Case &c : cases) {
    Buffer<uint16_t> in(c.iw, c.ih, 3), out(c.ow, c.oh, c.oc);
    in.fill(1);
    EXPECT_EQ(c.fn(in, out), c.code) << c.what;
  }
  // The input must hold channels 0 to 2.
  Buffer<uint16_t> two(16, 16, 2), out(16, 16, 3);
  two.fill(1);
  EXPECT_EQ(corvane_rotate_ud__baseline(two, out), halide_error_code_access_out_of_bounds);
}

}  // namespace
