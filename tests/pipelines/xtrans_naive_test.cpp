// The X-Trans demosaic against a plain reference, on every processor variant.
#include <cmath>
#include <cstdint>

#include "pipeline_test_support.h"
#include "references.h"

namespace {

using pm_test::Buffer;

// Runs the demosaic on synthetic mosaics and compares the three output planes with a reference,
// with values worked out by hand, or with another run at a shifted pattern origin. Black levels
// are subtracted per colour before the gain is applied, so tests that want raw values back pass
// zero blacks and a gain of 1. The last test pins the smallest size and the required origin of the
// mosaic.
class XTransNaive : public pm_test::PipelineTest {};

TEST_F(XTransNaive, MatchesReferenceOnEveryVariant) {
  const int w = 103, h = 98;
  Buffer<uint16_t> cfa(w, h);
  pm_test::fill_random(cfa, 11, 0, 16383);
  const int black[3] = {1000, 1100, 1200};
  struct Offsets {
    int ox, oy;
  };
  // The last pair covers a negative offset and one beyond the period of six: -7 and 13 are
  // equivalent to 5 and 1.
  for (Offsets o : {Offsets{0, 0}, Offsets{2, 1}, Offsets{-7, 13}}) {
    // Normalisation large enough that some values clip at 65535.
    Buffer<uint16_t> want = pm_test::xtrans_reference(cfa, w, h, 4.6f, black, o.ox, o.oy);
    for (const auto &v : PM_CPU_VARIANTS(corvane_demosaic_xtrans_naive_uint16)) {
      SCOPED_TRACE(std::string(v.name) + " offsets " + std::to_string(o.ox) + "," + std::to_string(o.oy));
      Buffer<uint16_t> out(w, h, 3);
      ASSERT_EQ(v.fn(cfa, 4.6f, black[0], black[1], black[2], 0, o.ox, o.oy, out), 0);
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, [&](int x, int y, int c) { return want(x, y, c); }, "rgb"),
                0);
    }
  }
}

TEST_F(XTransNaive, RedSiteKeepsItsSample) {
  // (2, 6) is red at offset (0, 0); its three orthogonal greens are 3000.
  Buffer<uint16_t> cfa(100, 100), out(100, 100, 3);
  cfa.fill(3000);
  cfa(2, 6) = 5000;
  ASSERT_EQ(corvane_demosaic_xtrans_naive_uint16__avx2(cfa, 2.0f, 1000, 500, 0, 0, 0, 0, out), 0);
  // (5000 - 1000) * 2: the red black level and the gain apply, but no neighbour is mixed in.
  EXPECT_EQ(out(2, 6, 0), 8000);
  EXPECT_EQ(out(2, 6, 1), (3000 - 500) * 2);
  // At the top edge the missing row reads the edge row, whatever its colour:
  // the green above (2, 0) is (2, 0) itself.
  cfa(2, 0) = 6000;
  ASSERT_EQ(corvane_demosaic_xtrans_naive_uint16__avx2(cfa, 1.0f, 0, 0, 0, 0, 0, 0, out), 0);
  // The sum is 12000, so the result is 4000. Without the repeated edge row, 6000 would not enter
  // the average. The factor is one third as a float, to match the pipeline's rounding.
  EXPECT_EQ(out(2, 0, 1), uint16_t((3000.0f + 6000.0f + 3000.0f) * 0.3333333432674408f));
}

TEST_F(XTransNaive, OffsetsWorkModuloSix) {
  Buffer<uint16_t> cfa(100, 100);
  pm_test::fill_random(cfa, 5, 0, 16383);
  auto run = [&](int ox) {
    Buffer<uint16_t> out(100, 100, 3);
    // EXPECT_EQ, because ASSERT_EQ cannot be used in a lambda that returns a buffer.
    EXPECT_EQ(corvane_demosaic_xtrans_naive_uint16__sse41(cfa, 1.0f, 0, 0, 0, 0, ox, 0, out), 0);
    return out;
  };
  Buffer<uint16_t> base = run(0), plus6 = run(6), minus6 = run(-6), plus3 = run(3);
  auto same = [&](int x, int y, int c) { return base(x, y, c); };
  EXPECT_EQ(pm_test::count_mismatches<uint16_t>(plus6, same, "+6"), 0);
  EXPECT_EQ(pm_test::count_mismatches<uint16_t>(minus6, same, "-6"), 0);
  // Shifted by 3 the red and blue blocks trade places: (2, 0) becomes blue.
  Buffer<uint16_t> cfa_site(100, 100), a(100, 100, 3), b(100, 100, 3);
  cfa_site.fill(100);
  cfa_site(2, 0) = 5000;
  ASSERT_EQ(corvane_demosaic_xtrans_naive_uint16__sse41(cfa_site, 1.0f, 0, 0, 0, 0, 0, 0, a), 0);
  ASSERT_EQ(corvane_demosaic_xtrans_naive_uint16__sse41(cfa_site, 1.0f, 0, 0, 0, 0, 3, 0, b), 0);
  // The bright sample comes back unchanged in the channel its site belongs to: channel 0 at offset
  // 0, channel 2 at offset 3.
  EXPECT_EQ(a(2, 0, 0), 5000);
  EXPECT_EQ(b(2, 0, 2), 5000);
}

TEST_F(XTransNaive, SizeLimitsGiveTheirCodes) {
  struct Case {
    int w, h, code;
  };
  // Each side is tested at 96 on its own, so both limits are seen separately; 97 is the first size
  // accepted.
  const Case cases[] = {{96, 100, halide_error_code_requirement_failed},
                        {100, 96, halide_error_code_requirement_failed},
                        {97, 97, 0}};
  for (const Case &c : cases)
    for (const auto &v : PM_CPU_VARIANTS(corvane_demosaic_xtrans_naive_uint16)) {
      Buffer<uint16_t> cfa(c.w, c.h), out(c.w, c.h, 3);
      cfa.fill(1);
      EXPECT_EQ(v.fn(cfa, 1.0f, 0, 0, 0, 0, 0, 0, out), c.code) << c.w << "x" << c.h << " " << v.name;
    }
  // The mosaic must contain coordinate 0.
  Buffer<uint16_t> shifted(100, 100), out(100, 100, 3);
  // The mosaic now spans columns 1 to 100, so column 0 is absent although the extent is large
  // enough.
  shifted.set_min(1, 0);
  EXPECT_EQ(corvane_demosaic_xtrans_naive_uint16__baseline(shifted, 1.0f, 0, 0, 0, 0, 0, 0, out),
            halide_error_code_access_out_of_bounds);
}

}  // namespace
