// The Nazari demosaic against a plain reference on every processor variant,
// and the properties the driver relies on: own samples kept, flat colours
// flat, the phase convention of the offsets, the size limits.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "references.h"
#include "pipeline_test_support.h"
#include "pipelines/demosaic_entry_points.h"

namespace {

using pm_test::Buffer;

class NazariDemosaic : public pm_test::PipelineTest {};

// Colour of raw site (x, y) when the green of the red row is at (ox, oy).
int site_colour(int x, int y, int ox, int oy) {
  const bool even_x = ((x + ox) & 1) == 0, even_y = ((y + oy) & 1) == 0;
  if (even_x == even_y) return 1;
  return even_y ? 0 : 2;
}

Buffer<uint16_t> constant_mosaic(int w, int h, int ox, int oy, const int rgb[3]) {
  Buffer<uint16_t> raw(w, h);
  raw.for_each_element([&](int x, int y) { raw(x, y) = uint16_t(rgb[site_colour(x, y, ox, oy)]); });
  return raw;
}

TEST_F(NazariDemosaic, MatchesReferenceOnEveryVariant) {
  // Odd sizes and a mosaic larger than the output: the clamp covers both.
  const int w = 45, h = 38;
  Buffer<uint16_t> raw(w + 3, h + 1);
  pm_test::fill_random(raw, 17, 0, 16383);
  const std::array<int, 4> black = {500, 520, 540, 560};
  struct Phase {
    int ox, oy;
  };
  for (Phase p : {Phase{1, 0}, Phase{0, 1}, Phase{-3, 2}}) {
    Buffer<uint16_t> want = pm_test::nazari_reference(raw, w, h, 3.9f, black, p.ox, p.oy);
    for (const auto &v : PM_CPU_VARIANTS(corvane_demosaic_bayer_nazari_uint16)) {
      SCOPED_TRACE(std::string(v.name) + " offsets " + std::to_string(p.ox) + "," + std::to_string(p.oy));
      Buffer<uint16_t> out(w, h, 3);
      ASSERT_EQ(v.fn(raw, 3.9f, black[0], black[1], black[2], black[3], p.ox, p.oy, out), 0) << errors.last();
      // Float sums in another order: one unit after truncation.
      EXPECT_EQ(pm_test::count_off_by_more(out, want, 1, "rgb"), 0);
    }
  }
}

TEST_F(NazariDemosaic, KeepsEachSiteOwnSampleExactly) {
  const int w = 40, h = 34;
  Buffer<uint16_t> raw(w, h);
  pm_test::fill_random(raw, 3, 0, 65535);
  const int black[4] = {100, 200, 300, 400};
  for (const auto &v : PM_CPU_VARIANTS(corvane_demosaic_bayer_nazari_uint16))
    for (int ox : {1, 0}) {
      SCOPED_TRACE(std::string(v.name) + " offset_x " + std::to_string(ox));
      Buffer<uint16_t> out(w, h, 3);
      ASSERT_EQ(v.fn(raw, 1.5f, black[0], black[1], black[2], black[3], ox, 0, out), 0);
      int bad = 0;
      raw.for_each_element([&](int x, int y) {
        // The black level of the CFA position, whatever the offsets.
        const float value = (float(raw(x, y)) - float(black[2 * (y & 1) + (x & 1)])) * 1.5f;
        bad += out(x, y, site_colour(x, y, ox, 0)) != uint16_t(std::clamp(value, 0.0f, 65535.0f));
      });
      EXPECT_EQ(bad, 0);
    }
}

TEST_F(NazariDemosaic, FlatColourComesBackFlat) {
  const int w = 64, h = 48, rgb[3] = {30000, 18000, 9000};
  Buffer<uint16_t> raw = constant_mosaic(w, h, 1, 0, rgb);
  Buffer<uint16_t> out(w, h, 3);
  ASSERT_EQ(corvane_demosaic_bayer_nazari_uint16(raw, 1.0f, 0, 0, 0, 0, 1, 0, out), 0);
  double worst = 0;
  for (int y = 8; y < h - 8; y++)
    for (int x = 8; x < w - 8; x++)
      for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(double(out(x, y, c)) - rgb[c]));
  EXPECT_LE(worst, 0.006 * 30000);

  // Offsets naming the red sample instead of the green of its row: wrong colours.
  ASSERT_EQ(corvane_demosaic_bayer_nazari_uint16(raw, 1.0f, 0, 0, 0, 0, 0, 0, out), 0);
  worst = 0;
  for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(double(out(20, 20, c)) - rgb[c]));
  EXPECT_GT(worst, 0.1 * 30000);
}

TEST_F(NazariDemosaic, NegativeValuesClampOnlyAtTheEnd) {
  // Samples below their black level stay negative inside the filters, so a
  // mosaic at black with one bright site still gives zeros, not wrap-around.
  Buffer<uint16_t> raw(32, 32), out(32, 32, 3);
  raw.fill(90);
  raw(16, 16) = 5000;
  ASSERT_EQ(corvane_demosaic_bayer_nazari_uint16__sse41(raw, 1.0f, 100, 100, 100, 100, 1, 0, out), 0);
  std::array<int, 4> black = {100, 100, 100, 100};
  Buffer<uint16_t> want = pm_test::nazari_reference(raw, 32, 32, 1.0f, black, 1, 0);
  EXPECT_EQ(pm_test::count_off_by_more(out, want, 1, "rgb"), 0);
  EXPECT_EQ(out(0, 0, 1), 0);

  // A black frame: both energies vanish and the result is still defined.
  raw.fill(100);
  ASSERT_EQ(corvane_demosaic_bayer_nazari_uint16__avx2(raw, 1.0f, 100, 100, 100, 100, 1, 0, out), 0);
  int nonzero = 0;
  out.for_each_value([&](uint16_t v) { nonzero += v != 0; });
  EXPECT_EQ(nonzero, 0);
}

TEST_F(NazariDemosaic, SizeLimitsGiveTheirCodes) {
  struct Case {
    int w, h, code;
  };
  const Case cases[] = {{16, 16, 0},
                        {15, 16, halide_error_code_access_out_of_bounds},
                        {16, 15, halide_error_code_access_out_of_bounds}};
  for (const Case &c : cases)
    for (const auto &v : PM_CPU_VARIANTS(corvane_demosaic_bayer_nazari_uint16)) {
      Buffer<uint16_t> raw(c.w, c.h), out(c.w, c.h, 3);
      raw.fill(1000);
      EXPECT_EQ(v.fn(raw, 1.0f, 0, 0, 0, 0, 1, 0, out), c.code) << c.w << "x" << c.h << " " << v.name;
    }
  // The mosaic must hold coordinate 0; the output has exactly three planes.
  Buffer<uint16_t> shifted(40, 40), out(40, 40, 3), four_planes(40, 40, 4);
  shifted.fill(0);
  shifted.set_min(1, 0);
  EXPECT_EQ(corvane_demosaic_bayer_nazari_uint16__baseline(shifted, 1.0f, 0, 0, 0, 0, 1, 0, out),
            halide_error_code_access_out_of_bounds);
  Buffer<uint16_t> raw(40, 40);
  raw.fill(0);
  EXPECT_EQ(corvane_demosaic_bayer_nazari_uint16__baseline(raw, 1.0f, 0, 0, 0, 0, 1, 0, four_planes),
            halide_error_code_constraint_violated);
}

}  // namespace
