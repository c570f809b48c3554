// The layout copies between interleaved and planar images, on every processor variant.
#include <cstdint>

#include "pipeline_test_support.h"

namespace {

using pm_test::Buffer;

// Both directions are checked by coordinates: out(x, y, c) must equal in(x, y, c) whatever the
// memory order of the two buffers.
class InterleaveCopy : public pm_test::PipelineTest {};

TEST_F(InterleaveCopy, FromInterleavedKeepsEveryValue) {
  struct Shape {
    int w, h, c;
  };
  // 10 wide writes pixels 0-7 and then 2-9 of each row; 3 and 4 channels take
  // the dedicated paths, 1 and 2 the general one.
  for (Shape s : {Shape{10, 5, 3}, Shape{8, 4, 4}, Shape{33, 9, 2}, Shape{9, 7, 1}}) {
    // The width doubles as the random seed, so the shapes get different but repeatable contents.
    Buffer<uint16_t> in = Buffer<uint16_t>::make_interleaved(s.w, s.h, s.c);
    pm_test::fill_random(in, s.w, 0, 65535);
    for (const auto &v : PM_CPU_VARIANTS(corvane_copy_u16_3d_from_interleaved_cpu)) {
      Buffer<uint16_t> out(s.w, s.h, s.c);
      ASSERT_EQ(v.fn(in, out), 0) << v.name << " " << s.c << " channels";
      // The comparison runs over the whole output, so the overlapping second write of a row must
      // agree with the first.
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, [&](int x, int y, int c) { return in(x, y, c); }, v.name),
                0);
    }
  }
}

TEST_F(InterleaveCopy, ToInterleavedKeepsEveryValue) {
  struct Shape {
    int w, h, c;
  };
  // 8x4 is the smallest shape here, and the size test below shows that one row less is refused.
  for (Shape s : {Shape{10, 5, 3}, Shape{8, 4, 4}, Shape{33, 9, 2}}) {
    Buffer<uint16_t> in(s.w, s.h, s.c);
    pm_test::fill_random(in, s.h, 0, 65535);
    for (const auto &v : PM_CPU_VARIANTS(corvane_copy_u16_3d_to_interleaved_cpu)) {
      Buffer<uint16_t> out = Buffer<uint16_t>::make_interleaved(s.w, s.h, s.c);
      ASSERT_EQ(v.fn(in, out), 0) << v.name << " " << s.c << " channels";
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, [&](int x, int y, int c) { return in(x, y, c); }, v.name),
                0);
    }
  }
}

TEST_F(InterleaveCopy, CopiesARegionAtItsOwnCoordinates) {
  Buffer<uint16_t> in = Buffer<uint16_t>::make_interleaved(40, 20, 3);
  pm_test::fill_random(in, 9, 0, 65535);
  Buffer<uint16_t> out(16, 8, 3);
  // The output now covers x from 12 to 27 and y from 5 to 12, inside the 40x20 input. The copy
  // must read in(12, 5) for its first pixel, not in(0, 0), so the origin has to be set before the
  // call.
  out.set_min(12, 5, 0);
  ASSERT_EQ(corvane_copy_u16_3d_from_interleaved_cpu__avx2(in, out), 0);
  EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, [&](int x, int y, int c) { return in(x, y, c); }, "region"), 0);
}

TEST_F(InterleaveCopy, LayoutsAndSizesGiveTheirCodes) {
  Buffer<uint16_t> planar(16, 8, 3), out(16, 8, 3);
  // This image has the right size but is planar where an interleaved input is required, which
  // breaks a constraint and is no bounds error.
  planar.fill(0);
  EXPECT_EQ(corvane_copy_u16_3d_from_interleaved_cpu__baseline(planar, out), halide_error_code_constraint_violated);
  // One pixel short of the 8 that a vector write covers, the copy would need samples outside the
  // row.
  Buffer<uint16_t> small_in = Buffer<uint16_t>::make_interleaved(7, 4, 3), small_out(7, 4, 3);
  small_in.fill(0);
  EXPECT_EQ(corvane_copy_u16_3d_from_interleaved_cpu__baseline(small_in, small_out),
            halide_error_code_access_out_of_bounds);
  // The width of 8 is enough here, so the refusal comes from the height of 3.
  Buffer<uint16_t> short_in(8, 3, 3), short_out = Buffer<uint16_t>::make_interleaved(8, 3, 3);
  short_in.fill(0);
  EXPECT_EQ(corvane_copy_u16_3d_to_interleaved_cpu__sse41(short_in, short_out),
            halide_error_code_access_out_of_bounds);
  // The input must cover the output in every dimension, channels included.
  Buffer<uint16_t> two = Buffer<uint16_t>::make_interleaved(16, 8, 2);
  // Width and height match the output, but channel 2 of the output has no source.
  two.fill(0);
  EXPECT_EQ(corvane_copy_u16_3d_from_interleaved_cpu__avx2(two, out), halide_error_code_access_out_of_bounds);
}

}  // namespace
