// copy_into_region on host memory: only the source's region of the destination changes,
// and a source that does not fit is refused before anything is read.
#include <cstdint>

#include <gtest/gtest.h>

#include "corvane/common/halide_buffer.h"
#include "corvane/compute/DeviceRegionCopy.h"

namespace corvane {
namespace {

using Image = HalideBuffer<uint16_t, 3>;

TEST(CopyIntoRegion, WritesOnlyTheSourceRegionOfAHostImage) {
  struct Case {
    int x, y, w, h;
  };
  // The whole image, a quadrant that ends exactly on the far edges (32 + 32 = 64, 16 + 16 = 32),
  // and a small odd-sized rectangle clear of every edge.
  for (const Case &c : {Case{0, 0, 64, 32}, Case{32, 16, 32, 16}, Case{5, 7, 3, 2}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    Image dst(64, 32, 3);
    dst.allocate_host();
    dst.fill(7);
    Image src(c.w, c.h, 3);
    // The source's place in the destination travels in its dim mins, so they are set before the
    // copy; dst keeps its own origin at 0,0.
    src.dim[0].min = c.x;
    src.dim[1].min = c.y;
    src.allocate_host();
    for (uint64_t i = 0; i < src.element_count(); ++i) src.data()[i] = uint16_t(1000 + i);
    ASSERT_EQ(copy_into_region(src, dst), 0);
    EXPECT_TRUE(dst.host_dirty());
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
          const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
          // Source samples are numbered in memory order, so a value names its place: for the 3x2
          // case at 5,7, pixel 6,8 of plane 1 is 1000 + (1 * 2 + 1) * 3 + 1 = 1010. No sample can
          // equal the fill of 7.
          const uint16_t want = inside ? uint16_t(1000 + (p * c.h + y - c.y) * c.w + x - c.x) : uint16_t(7);
          const uint16_t got = dst.data()[(p * 32 + y) * 64 + x];
          if (got != want) {
            ADD_FAILURE() << "pixel " << x << "," << y << "," << p << ": " << got << " not " << want;
            return;
          }
        }
  }
}

TEST(CopyIntoRegion, RefusesASourceThatDoesNotFit) {
  Image dst(64, 32, 3);
  dst.allocate_host();
  dst.fill(7);
  struct Case {
    int x, y, w, h, code;
  };
  // The first case fits and must return 0. The others run past the right edge (40 + 32 = 72),
  // start left of column 0, or end one row too low (20 + 13 = 33).
  for (const Case &c : {Case{0, 0, 32, 16, 0}, Case{40, 0, 32, 16, halide_error_code_access_out_of_bounds},
                        Case{-1, 0, 8, 8, halide_error_code_access_out_of_bounds},
                        Case{0, 20, 8, 13, halide_error_code_access_out_of_bounds}}) {
    Image src(c.w, c.h, 3);
    src.dim[0].min = c.x;
    src.dim[1].min = c.y;
    src.allocate_host();
    src.fill(1);
    EXPECT_EQ(copy_into_region(src, dst), c.code) << c.x << "," << c.y;
  }
  HalideBuffer<uint16_t, 2> flat(8, 8);
  flat.allocate_host();
  EXPECT_EQ(copy_into_region(flat, dst), halide_error_code_bad_dimensions);
  HalideBuffer<uint8_t, 3> bytes(8, 8, 3);
  bytes.allocate_host();
  EXPECT_EQ(copy_into_region(bytes, dst), halide_error_code_bad_type);
}

}  // namespace
}  // namespace corvane
