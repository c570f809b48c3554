// The bilateral grid's splat, blurs and cumulative sum against plain
// references on every processor variant, with the plane arithmetic and the
// edge cases the develop pipeline relies on.
#include <cmath>
#include <cstdint>
#include <limits>

#include "references.h"
#include "pipeline_test_support.h"
#include "pipelines/develop_entry_points.h"

namespace {

using pm_test::Buffer;

class BilateralGrid : public pm_test::PipelineTest {};

const float kRSigma = 1.0f / 51.0f;
const float kLn16383 = 9.7039995f;
const std::array<float, 3> kLum = {0.25f, 0.65f, 0.1f};

Buffer<float> splat(Buffer<uint16_t> in, int gx, int gy, int gz, float r_sigma) {
  Buffer<float> grid(gx, gy, gz, 2);
  EXPECT_EQ(corvane_bilateral_grid_loglum_constructor_8(in, r_sigma, kLum[0], kLum[1], kLum[2], grid), 0);
  return grid;
}

TEST_F(BilateralGrid, ConstructorMatchesReferenceOnEveryVariant) {
  // Not a multiple of 8 either way, and values over the full range.
  Buffer<uint16_t> in(45, 30, 3);
  pm_test::fill_random(in, 13, 0, 65535);
  Buffer<float> want = pm_test::grid_reference(in, 6, 4, 51, kRSigma, kLum);
  for (const auto &v : PM_CPU_VARIANTS(corvane_bilateral_grid_loglum_constructor_8)) {
    SCOPED_TRACE(v.name);
    Buffer<float> grid(6, 4, 51, 2);
    ASSERT_EQ(v.fn(in, kRSigma, kLum[0], kLum[1], kLum[2], grid), 0) << errors.last();
    EXPECT_EQ(pm_test::count_far(grid, want, 1e-5f, 1e-5f, "grid"), 0);
  }
}

TEST_F(BilateralGrid, PlanesOfBlackWhiteAndEdgeColumns) {
  // 13 wide: cell column 1 takes image columns 8 to 12, column 12 four times.
  Buffer<uint16_t> in(13, 8, 3);
  in.fill(0);                                   // black: plane 0, L = -ln 16383
  for (int y = 0; y < 8; y++)
    for (int c = 0; c < 3; c++) in(12, y, c) = 65535;  // white: plane C - 1, L = 0
  Buffer<float> grid = splat(in, 2, 1, 51, kRSigma);
  const float prior = kRSigma * 0.1f;
  float weight = 0;
  for (int z = 0; z < 51; z++) weight += grid(1, 0, z, 1);
  EXPECT_NEAR(weight, 1.0f + 51 * prior, 1e-5f);
  EXPECT_NEAR(grid(1, 0, 50, 1) - prior, 32.0f / 64.0f, 1e-6f);  // 4 of every 8 pixels of a row
  EXPECT_NEAR(grid(1, 0, 0, 1) - prior, 32.0f / 64.0f, 1e-6f);
  const float centre0 = (((0.5f) * kRSigma) * kLn16383 - kLn16383) * kRSigma * 0.1f;
  EXPECT_NEAR(grid(1, 0, 0, 0) - centre0, -kLn16383 * 0.5f, 1e-4f);
  const float centre50 = (((50.5f) * kRSigma) * kLn16383 - kLn16383) * kRSigma * 0.1f;
  EXPECT_NEAR(grid(1, 0, 50, 0), centre50, 1e-6f);  // L = 0 adds nothing

  // 1 / (1/7) is 6.9999995 in single precision: 6 planes, the 7th keeps its prior.
  const float r7 = 1.0f / 7.0f;
  Buffer<float> seven = splat(in, 2, 1, 7, r7);
  EXPECT_FLOAT_EQ(seven(1, 0, 6, 1), r7 * 0.1f);
  EXPECT_NEAR(seven(1, 0, 5, 1) - r7 * 0.1f, 0.5f, 1e-6f);
}

TEST_F(BilateralGrid, TooFewPlanesFail) {
  Buffer<uint16_t> in(16, 16, 3);
  in.fill(1000);
  Buffer<float> grid(2, 2, 50, 2);
  EXPECT_EQ(corvane_bilateral_grid_loglum_constructor_8(in, kRSigma, kLum[0], kLum[1], kLum[2], grid),
            halide_error_code_access_out_of_bounds);
  Buffer<float> three_channels(2, 2, 51, 3);
  EXPECT_EQ(corvane_bilateral_grid_loglum_constructor_8(in, kRSigma, kLum[0], kLum[1], kLum[2], three_channels),
            halide_error_code_constraint_violated);
}

TEST_F(BilateralGrid, UnusableArgumentsStayInsideTheGrid) {
  // No caller passes these; the planes are store indices, so they must still
  // land inside the grid. The grid is a view of planes 2 to 5 of a larger one.
  Buffer<uint16_t> in(16, 16, 3);
  pm_test::fill_random(in, 2, 0, 65535);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float r_sigma, lum_r;
  };
  for (Case c : {Case{0.0f, 0.3f}, Case{-0.02f, 0.3f}, Case{nan, 0.3f}, Case{kRSigma, nan}}) {
    Buffer<float> all(2, 2, 8, 2);
    all.fill(-123.0f);
    Buffer<float> grid = all.cropped(2, 2, 4);
    grid.translate(2, -2);
    const int rc = corvane_bilateral_grid_loglum_constructor_8(in, c.r_sigma, c.lum_r, 0.6f, 0.1f, grid);
    EXPECT_TRUE(rc == 0 || rc == halide_error_code_access_out_of_bounds) << rc;
    for (int z : {0, 1, 6, 7})
      for (int ch = 0; ch < 2; ch++) EXPECT_EQ(all(1, 1, z, ch), -123.0f) << "r_sigma " << c.r_sigma << " plane " << z;
  }
}

TEST_F(BilateralGrid, BlursMatchReferenceOnEveryVariant) {
  struct Shape {
    int gx, gy, gz;
  };
  for (Shape s : {Shape{23, 19, 9}, Shape{1, 5, 1}, Shape{3, 1, 4}}) {
    Buffer<float> grid(s.gx, s.gy, s.gz, 2);
    std::mt19937 rng(s.gx * 100 + s.gz);
    std::uniform_real_distribution<float> dist(-10.0f, 1.0f);
    grid.for_each_value([&](float &v) { v = dist(rng); });
    for (bool range : {true, false}) {
      Buffer<float> want = pm_test::blur_reference(grid, range);
      auto variants = range ? PM_CPU_VARIANTS(corvane_bilateral_grid_blurrer_spatially_and_range)
                            : PM_CPU_VARIANTS(corvane_bilateral_grid_blurrer_spatially);
      for (const auto &v : variants) {
        SCOPED_TRACE(std::string(v.name) + (range ? " range" : " spatial") + " " + std::to_string(s.gx) + "x" +
                     std::to_string(s.gy) + "x" + std::to_string(s.gz));
        Buffer<float> out(s.gx, s.gy, s.gz, 2);
        ASSERT_EQ(v.fn(grid, out), 0) << errors.last();
        EXPECT_EQ(pm_test::count_far(out, want, 1e-5f, 1e-6f, "blurred"), 0);
      }
    }
  }
  // A flat grid stays flat; the output must have the input's shape.
  Buffer<float> flat(10, 7, 5, 2), out(10, 7, 5, 2), other(10, 7, 6, 2);
  flat.fill(0.375f);
  ASSERT_EQ(corvane_bilateral_grid_blurrer_spatially_and_range(flat, out), 0);
  EXPECT_EQ(pm_test::count_far(out, flat, 1e-7f, 0, "flat"), 0);
  EXPECT_EQ(corvane_bilateral_grid_blurrer_spatially(flat, other), halide_error_code_constraint_violated);
}

TEST_F(BilateralGrid, CumsumRisesFromZeroToOne) {
  Buffer<uint16_t> in(40, 24, 3);
  pm_test::fill_random(in, 8, 0, 65535);
  Buffer<float> grid = splat(in, 5, 3, 51, kRSigma);
  Buffer<float> want = pm_test::cumsum_reference(grid, 53);
  for (const auto &v : PM_CPU_VARIANTS(corvane_bilateral_grid_cumsum)) {
    SCOPED_TRACE(v.name);
    Buffer<float> sums(5, 3, 53);  // one plane past NZ + 1 holds 0
    ASSERT_EQ(v.fn(grid, sums), 0) << errors.last();
    EXPECT_EQ(pm_test::count_far(sums, want, 0, 0, "cumsum"), 0);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) {
        EXPECT_EQ(sums(x, y, 0), 0.0f);
        EXPECT_EQ(sums(x, y, 51), 1.0f);
        EXPECT_EQ(sums(x, y, 52), 0.0f);
        for (int k = 1; k <= 51; k++) EXPECT_GE(sums(x, y, k), sums(x, y, k - 1));
      }
  }
  // The output may cover fewer cells, not more.
  Buffer<float> wider(6, 3, 52);
  EXPECT_EQ(corvane_bilateral_grid_cumsum(grid, wider), halide_error_code_access_out_of_bounds);
}

}  // namespace
