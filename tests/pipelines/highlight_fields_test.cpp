// The highlight-recovery field pipelines against plain references on every
// processor variant, their NaN conventions and size limits, and the
// multigrid fill of a clipped highlight run as the develop pipeline runs it.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "references.h"
#include "pipeline_test_support.h"
#include "pipelines/develop_entry_points.h"

namespace {

using pm_test::Buffer;

class HighlightFields : public pm_test::PipelineTest {};

// NaN marks a ratio that could not be measured or filled. It compares unequal to itself, so the
// tests below look for it with std::isnan.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const std::array<float, 3> kLum = {0.3f, 0.6f, 0.1f};
// Scales pixel values so that 1.0 is reached at about 63015, a little below the top of the range.
// A value of 64000 maps to 1.016 and counts as clipped, as does 65535 at 1.04.
const float kInverseMax = 1.04f / 65536.0f;

// Dense rows, as the connectivity map wants them.
Buffer<uint16_t> image(int w, int h) { return Buffer<uint16_t>(w, h, 3); }

TEST_F(HighlightFields, ConnectivityMatchesReference) {
  Buffer<uint16_t> in = image(37, 22);
  // Random pixels fill the whole image first and the loop below overwrites the top ten rows, so
  // the comparison covers rough and smooth content and the border between them.
  pm_test::fill_random(in, 4, 0, 65535);
  // Smooth areas too, where the connections are high but not all 255.
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 37; x++)
      for (int c = 0; c < 3; c++) in(x, y, c) = uint16_t(20000 + 37 * x + 11 * y + 500 * c);
  const float norm = 1.02f / 65535.0f;
  Buffer<uint8_t> want = pm_test::connectivity_reference(in, norm);
  for (const auto &v : PM_CPU_VARIANTS(corvane_connectivity_map)) {
    SCOPED_TRACE(v.name);
    Buffer<uint8_t> out(37, 22, 2);
    ASSERT_EQ(v.fn(in, norm, out), 0) << errors.last();
    EXPECT_EQ(pm_test::count_off_by_more(out, want, 0, "connectivity"), 0);
  }
  // A flat image is connected everywhere; 15 x 15 is the smallest.
  struct Case {
    int w, h, code;
  };
  // The smallest accepted size, then one pixel less in each direction separately, so that both
  // limits are tested on their own.
  for (const Case &c : {Case{15, 15, 0}, Case{14, 15, halide_error_code_access_out_of_bounds},
                        Case{15, 14, halide_error_code_access_out_of_bounds}}) {
    Buffer<uint16_t> flat = image(c.w, c.h);
    flat.fill(30000);
    Buffer<uint8_t> out(c.w, c.h, 2);
    ASSERT_EQ(corvane_connectivity_map(flat, norm, out), c.code) << c.w << "x" << c.h;
    // On a size that is refused the output holds no result, so its values are looked at after a
    // success only.
    if (c.code == 0) out.for_each_value([&](uint8_t v) { EXPECT_EQ(v, 255); });
  }
  // Dense rows only.
  Buffer<uint16_t> padded(Halide::Runtime::Buffer<uint16_t>(20, 16, 3).cropped(0, 0, 16));
  Buffer<uint8_t> out(16, 16, 2);
  // The crop shows 16 columns of rows that are 20 apart in memory, so the row stride differs from
  // the width and the call must be refused.
  EXPECT_EQ(corvane_connectivity_map(padded, norm, out), halide_error_code_constraint_violated);
}

TEST_F(HighlightFields, RatiosMatchReference) {
  Buffer<uint16_t> in = image(70, 19);
  pm_test::fill_random(in, 6, 15000, 65535);
  // Some pixels clipped in one channel only.
  in.for_each_element([&](int x, int y, int c) {
    // Adding c shifts the sum by 0, 1 or 2, and just one of three consecutive numbers can be a
    // multiple of 23. At most one channel of a pixel is therefore overwritten here.
    if ((x * 7 + y * 3 + c) % 23 == 0) in(x, y, c) = 64000;
  });
  Buffer<float> want = pm_test::ratio_reference(in, kInverseMax, kLum);
  for (const auto &v : PM_CPU_VARIANTS(corvane_highlight_ratio_extractor)) {
    SCOPED_TRACE(v.name);
    Buffer<float> out(70, 19, 4);
    ASSERT_EQ(v.fn(in, kInverseMax, kLum[0], kLum[1], kLum[2], out), 0) << errors.last();
    // Ratios come from logarithms in floating point, so they are compared with small tolerances
    // and not bit for bit.
    EXPECT_EQ(pm_test::count_far(out, want, 2e-6f, 2e-5f, "ratios"), 0);
  }
  // fastlog agrees with ln.
  for (float u : {1e-6f, 0.01f, 0.3f, 0.75f, 1.0f, 1.3f, 2.0f})
    EXPECT_NEAR(pm_test::fastlog_reference(u), std::log(u), 2e-6f * std::max(1.0f, std::fabs(std::log(u))));
}

TEST_F(HighlightFields, ClippedChannelsAndWeights) {
  Buffer<uint16_t> in = image(40, 16);
  const uint16_t rgb[3] = {40000, 30000, 20000};
  in.for_each_element([&](int x, int y, int c) { in(x, y, c) = rgb[c]; });
  in(30, 8, 2) = 65535;  // clipped blue
  Buffer<float> out(40, 16, 4);
  ASSERT_EQ(corvane_highlight_ratio_extractor(in, kInverseMax, kLum[0], kLum[1], kLum[2], out), 0);
  // Near the clipped blue: ln(R/G) stays measured, the ratios with blue are gone.
  EXPECT_NEAR(out(31, 9, 0), std::log(40000.0f / 30000.0f), 1e-5f);
  EXPECT_TRUE(std::isnan(out(31, 9, 1)));
  EXPECT_TRUE(std::isnan(out(31, 9, 2)));
  // The weight drops to 0 although ln(R/G) is still known there: a pixel with missing ratios must
  // not pull on the fill as a measurement.
  EXPECT_EQ(out(31, 9, 3), 0.0f);
  // A uniform neighbourhood: weight 100 (lum - 0.3)^3.
  const float r = 40000 * kInverseMax, g = 30000 * kInverseMax, b = 20000 * kInverseMax;
  // Red enters twice, once in full and once with its weight. The scaled channels are 0.635, 0.476
  // and 0.317, so lum is 1.143 and the expected weight is 100 * 0.843^3, about 59.8.
  const float lum = ((r + kLum[0] * r) + kLum[1] * g) + kLum[2] * b;
  EXPECT_NEAR(out(5, 5, 3), 100.0f * std::pow(lum - 0.3f, 3.0f), 1e-3f);
  // Dark pixels carry no weight even unclipped.
  in.fill(3000);
  ASSERT_EQ(corvane_highlight_ratio_extractor(in, kInverseMax, kLum[0], kLum[1], kLum[2], out), 0);
  EXPECT_EQ(out(5, 5, 3), 0.0f);
  EXPECT_NEAR(out(5, 5, 0), 0.0f, 1e-6f);

  // Weights not above 0, NaN included, and outputs below 32 x 8.
  for (float bad : {0.0f, -0.1f, kNaN}) {
    EXPECT_EQ(corvane_highlight_ratio_extractor(in, kInverseMax, bad, 0.6f, 0.1f, out),
              halide_error_code_requirement_failed);
    EXPECT_EQ(corvane_highlight_ratio_extractor(in, kInverseMax, 0.3f, 0.6f, bad, out),
              halide_error_code_requirement_failed);
  }
  // Each buffer misses the minimum by one pixel in one direction, so the two limits are tested
  // apart.
  Buffer<float> narrow(31, 8, 4), low(32, 7, 4);
  EXPECT_EQ(corvane_highlight_ratio_extractor(in, kInverseMax, 0.3f, 0.6f, 0.1f, narrow),
            halide_error_code_access_out_of_bounds);
  EXPECT_EQ(corvane_highlight_ratio_extractor(in, kInverseMax, 0.3f, 0.6f, 0.1f, low),
            halide_error_code_access_out_of_bounds);
}

TEST_F(HighlightFields, MipmapsHalveAndSpreadNaN) {
  // An odd width of 33 halves to 16, so the last column has no output pixel. The height of 40
  // halves evenly to 20.
  Buffer<float> field(33, 40, 4);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  field.for_each_value([&](float &v) { v = dist(rng); });
  // Pixel (6, 8) lies in the block that becomes (3, 4) at half size. A single NaN in the block
  // must make that output NaN in the same channel.
  field(6, 8, 1) = kNaN;
  Buffer<float> want = pm_test::field_mipmap_reference(field, 16, 20);
  Buffer<uint8_t> conn(33, 40, 2);
  pm_test::fill_random(conn, 9, 0, 255);
  Buffer<uint8_t> conn_want = pm_test::connectivity_mipmap_reference(conn, 16, 20);
  // The two pipelines are walked by a common index, so each pass tests the same processor variant
  // of both.
  for (int i = 0; i < 3; i++) {
    const auto fv = PM_CPU_VARIANTS(corvane_field_mipmapper)[i];
    const auto cv = PM_CPU_VARIANTS(corvane_connectivity_mipmapper)[i];
    SCOPED_TRACE(fv.name);
    Buffer<float> out(16, 20, 4);
    ASSERT_EQ(fv.fn(field, out), 0) << errors.last();
    EXPECT_EQ(pm_test::count_far(out, want, 0, 0, "field"), 0);
    EXPECT_TRUE(std::isnan(out(3, 4, 1)));
    Buffer<uint8_t> cout(16, 20, 2);
    ASSERT_EQ(cv.fn(conn, cout), 0) << errors.last();
    EXPECT_EQ(pm_test::count_off_by_more(cout, conn_want, 0, "connectivity"), 0);
  }
  // Full connections stay full.
  conn.fill(255);
  Buffer<uint8_t> cout(16, 20, 2);
  ASSERT_EQ(corvane_connectivity_mipmapper(conn, cout), 0);
  cout.for_each_value([&](uint8_t v) { EXPECT_EQ(v, 255); });
  // One column too few and one too many: the output width must be exactly 16 for an input of 33.
  Buffer<float> small(15, 20, 4), big(17, 20, 4);
  EXPECT_EQ(corvane_field_mipmapper(field, small), halide_error_code_access_out_of_bounds);
  EXPECT_EQ(corvane_field_mipmapper(field, big), halide_error_code_access_out_of_bounds);
}

// The three buffers of one relaxation sweep: the current estimate, the measured field and the
// connections. In both float buffers channels 0 to 2 hold ratios and channel 3 a weight.
struct SweepInputs {
  Buffer<float> input, knowns;
  Buffer<uint8_t> conn;
};

// Random data with gaps, the same for a given seed. About one input ratio in five and one known
// ratio in four is NaN, and a third of the known weights are exactly 0. This mixes the
// combinations of missing ratio and missing weight that a sweep has to tell apart.
SweepInputs sweep_inputs(int w, int h, uint32_t seed) {
  SweepInputs s{Buffer<float>(w, h, 4), Buffer<float>(w, h, 4), Buffer<uint8_t>(w, h, 2)};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f), weight(0.0f, 2.0f);
  s.input.for_each_element([&](int x, int y, int c) {
    s.input(x, y, c) = c == 3 ? weight(rng) : (rng() % 5 == 0 ? kNaN : dist(rng));
    // Known weights are kept near 1e-4 because a sweep multiplies them by its lambda. With 30000
    // they reach 6, so measurement and neighbours both have a noticeable influence.
    s.knowns(x, y, c) = c == 3 ? (rng() % 3 == 0 ? 0.0f : weight(rng) * 1e-4f) : (rng() % 4 == 0 ? kNaN : dist(rng));
  });
  pm_test::fill_random(s.conn, seed, 0, 255);
  return s;
}

TEST_F(HighlightFields, SweepMatchesReference) {
  SweepInputs s = sweep_inputs(35, 18, 21);
  for (bool use_input : {true, false})
    for (int threshold : {0, 145, 255}) {
      Buffer<float> want = pm_test::sweep_reference(use_input, s.input, s.knowns, 3000.0f, s.conn, threshold, 35, 18);
      for (const auto &v : PM_CPU_VARIANTS(corvane_field_gauss_seidel)) {
        SCOPED_TRACE(std::string(v.name) + (use_input ? " input" : " no input") + " threshold " +
                     std::to_string(threshold));
        Buffer<float> out(35, 18, 4);
        ASSERT_EQ(v.fn(use_input, s.input, s.knowns, 3000.0f, s.conn, uint8_t(threshold), out), 0) << errors.last();
        // Compared without tolerance, so the order of the floating-point operations in a sweep is
        // part of what is tested.
        EXPECT_EQ(pm_test::count_far(out, want, 0, 0, "sweep"), 0);
      }
    }
}

TEST_F(HighlightFields, SweepWithoutInputReproducesKnowns) {
  SweepInputs s = sweep_inputs(16, 16, 5);
  // If the pipeline read the input despite the flag, these NaNs would show up in the output.
  s.input.fill(kNaN);  // never read
  Buffer<float> out(16, 16, 4);
  ASSERT_EQ(corvane_field_gauss_seidel(false, s.input, s.knowns, 30000.0f, s.conn, 245, out), 0);
  int bad = 0;
  out.for_each_element([&](int x, int y, int c) {
    // The expected weight is k3 / (k3 + 1): a known weight of 1e-4 gives k3 = 3 and so 0.75, and a
    // weight of 0 stays 0. Where k3 is 0 or the ratio is NaN there is no measurement, and without
    // input nothing else can fill it.
    const float k3 = s.knowns(x, y, 3) * 30000.0f;
    if (c == 3) {
      if (std::fabs(out(x, y, 3) - k3 / (k3 + 1)) > 1e-6f) bad++;
    } else if (k3 > 0 && !std::isnan(s.knowns(x, y, c))) {
      if (std::fabs(out(x, y, c) - s.knowns(x, y, c)) > 1e-6f) bad++;
    } else if (!std::isnan(out(x, y, c))) {
      bad++;
    }
  });
  EXPECT_EQ(bad, 0);
  // Threshold 255 passes only full connections: a lone estimate next to a
  // connection of 254 does not spread.
  Buffer<float> in(16, 16, 4), none(16, 16, 4);
  in.fill(kNaN);
  none.fill(kNaN);
  // One estimate, weight included, in a field that is otherwise empty, so whatever appears
  // elsewhere must have come from (8, 8).
  for (int c = 0; c < 4; c++) in(8, 8, c) = 0.5f;
  Buffer<uint8_t> conn(16, 16, 2);
  conn.fill(255);
  // Channel 0 of a pixel holds the link to its right neighbour. The link between (7, 8) and (8, 8)
  // belongs to (7, 8) and stays at 255, so the value can still spread to the left.
  conn(8, 8, 0) = 254;  // to the right of (8, 8)
  ASSERT_EQ(corvane_field_gauss_seidel(true, in, none, 3000.0f, conn, 255, out), 0);
  EXPECT_TRUE(std::isnan(out(9, 8, 0)));
  EXPECT_FLOAT_EQ(out(7, 8, 0), 0.5f);
  EXPECT_TRUE(std::isnan(out(3, 3, 0)));  // no data, no usable neighbour
  Buffer<float> small(15, 16, 4);
  EXPECT_EQ(corvane_field_gauss_seidel(true, in, none, 3000.0f, conn, 255, small),
            halide_error_code_access_out_of_bounds);
}

// Ten fused sweeps against ten plain reference sweeps into alternating
// buffers, bit for bit: sizes of one and several strips of rows, odd widths,
// falling and mixed thresholds.
TEST_F(HighlightFields, FusedSweepsMatchSingleSweeps) {
  struct Case {
    int w, h;
    std::array<uint8_t, 10> thresholds;
  };
  const Case cases[] = {
      {16, 16, {255, 246, 238, 230, 221, 213, 205, 196, 188, 180}},
      {35, 18, {235, 225, 215, 205, 195, 185, 175, 165, 155, 145}},
      {77, 70, {0, 255, 14, 200, 0, 6, 255, 128, 90, 0}},
  };
  for (const Case &t : cases) {
    SweepInputs s = sweep_inputs(t.w, t.h, uint32_t(t.w * 7 + t.h));
    // The loop assigns a new buffer to want on each pass and does not write into the old one. This
    // matters because want starts out sharing its pixels with s.input, which the pipeline reads
    // afterwards.
    Buffer<float> want = s.input;
    for (uint8_t threshold : t.thresholds)
      want = pm_test::sweep_reference(true, want, s.knowns, 30000.0f, s.conn, threshold, t.w, t.h);
    Buffer<uint8_t> thresholds(10);
    for (int i = 0; i < 10; i++) thresholds(i) = t.thresholds[i];
    for (const auto &v : PM_CPU_VARIANTS(corvane_field_relaxation_10)) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(t.w) + "x" + std::to_string(t.h));
      Buffer<float> out(t.w, t.h, 4);
      ASSERT_EQ(v.fn(s.input, s.knowns, 30000.0f, s.conn, thresholds, out), 0) << errors.last();
      EXPECT_EQ(pm_test::count_far(out, want, 0, 0, "fused sweeps"), 0);
    }
  }
  // The output has the input's size, and ten thresholds are wanted.
  SweepInputs s = sweep_inputs(32, 32, 3);
  Buffer<uint8_t> ten(10), nine(9);
  ten.fill(200);
  nine.fill(200);
  // One row less than the input, which the fused version must refuse.
  Buffer<float> smaller(32, 31, 4), out(32, 32, 4);
  EXPECT_NE(corvane_field_relaxation_10(s.input, s.knowns, 30000.0f, s.conn, ten, smaller), 0);
  EXPECT_NE(corvane_field_relaxation_10(s.input, s.knowns, 30000.0f, s.conn, nine, out), 0);
}

TEST_F(HighlightFields, UpsamplerReplicates) {
  Buffer<float> in(16, 16, 4);
  std::mt19937 rng(1);
  in.for_each_value([&](float &v) { v = float(rng() % 1000); });
  Buffer<float> want = pm_test::upsample_reference(in, 33, 33);
  for (const auto &v : PM_CPU_VARIANTS(corvane_field_upsampler)) {
    Buffer<float> out(33, 33, 4);
    ASSERT_EQ(v.fn(in, out), 0) << errors.last();
    EXPECT_EQ(pm_test::count_far(out, want, 0, 0, v.name), 0);
    // Halving 32 gives 16, one past the input's last index, so the odd last column and row repeat
    // input pixel 15.
    EXPECT_EQ(out(32, 32, 2), in(15, 15, 2));
  }
  // An output smaller than twice the input is refused.
  Buffer<float> small(16, 15, 4);
  EXPECT_EQ(corvane_field_upsampler(in, small), halide_error_code_access_out_of_bounds);
}

// The develop pipeline's schedule: connectivity and ratios at full size, a
// pyramid of both, a downward pass of relaxation sweeps, then an upward pass
// from the coarsest level with thresholds falling towards full connectivity.
Buffer<float> multigrid_fill(Buffer<uint16_t> img, float expansion, const std::array<float, 3> &lum) {
  const int W = img.dim(0).extent(), H = img.dim(1).extent();
  Buffer<uint8_t> conn0(W, H, 2);
  EXPECT_EQ(corvane_connectivity_map(img, expansion / 65535.0f * 1.02f, conn0), 0);
  Buffer<float> ratios0(W, H, 4);
  EXPECT_EQ(corvane_highlight_ratio_extractor(img, expansion * 1.04f / 65536.0f, lum[0] * expansion,
                                              lum[1] * expansion, lum[2] * expansion, ratios0),
            0);
  // The number of levels follows from the shorter side. For 160 x 128, lg is 7 and n is 4, giving
  // 160 x 128, 80 x 64, 40 x 32 and 20 x 16. The coarsest level thus keeps at least the 16 pixels
  // per side that a sweep needs, provided the image itself has them.
  const int lg = int(std::log2(double(std::min(W, H))));
  const int n = std::max(lg, 4) - 3;
  // Level 0 is the full size, and both vectors have the same length, so one index k selects
  // matching data.
  std::vector<Buffer<float>> knowns{ratios0};
  std::vector<Buffer<uint8_t>> conns{conn0};
  for (int k = 1; k < n; k++) {
    const int w = knowns.back().dim(0).extent() / 2, h = knowns.back().dim(1).extent() / 2;
    Buffer<float> kn(w, h, 4);
    Buffer<uint8_t> cn(w, h, 2);
    EXPECT_EQ(corvane_field_mipmapper(knowns.back(), kn), 0);
    EXPECT_EQ(corvane_connectivity_mipmapper(conns.back(), cn), 0);
    knowns.push_back(kn);
    conns.push_back(cn);
  }
  auto level_size = [&](int k) { return std::pair{knowns[k].dim(0).extent(), knowns[k].dim(1).extent()}; };
  // The current estimate, shared by the lambda and both passes below. Its size must match the
  // level that is swept next, so each change of level replaces it.
  Buffer<float> X(W, H, 4);
  // Writes into a new buffer and then puts it in place of X, because a sweep reads neighbours of
  // the previous estimate while it writes the new one.
  auto sweep = [&](int k, bool use_input, int threshold, float lambda) {
    auto [w, h] = level_size(k);
    Buffer<float> next(w, h, 4);
    EXPECT_EQ(corvane_field_gauss_seidel(use_input, X, knowns[k], lambda, conns[k], uint8_t(threshold), next), 0);
    X = next;
  };
  // With lg below 5 there is a single level and no downward pass, and X still holds no data when
  // the upward pass begins.
  if (lg >= 5) {
    for (int k = 0; k <= n - 2; k++) {
      // X has no contents at level 0, so the first sweep starts from the measured field alone.
      // Coarser levels start from the halved result of the level above.
      sweep(k, k != 0, 245, 30000.0f);
      // Ten sweeps with thresholds 235, 225 and so on down to 145, which let weaker connections
      // take part step by step.
      for (int t = 235; t >= 145; t -= 10) sweep(k, true, t, 30000.0f);
      auto [w, h] = level_size(k + 1);
      Buffer<float> down(w, h, 4);
      // Leaves X at the size of level k + 1. After the last pass it has the size of the coarsest
      // level, which the upward pass expects.
      EXPECT_EQ(corvane_field_mipmapper(X, down), 0);
      X = down;
    }
  }
  for (int j = 0; j < n; j++) {
    const int k = n - 1 - j;
    if (j > 0) {
      auto [w, h] = level_size(k);
      Buffer<float> up(w, h, 4);
      EXPECT_EQ(corvane_field_upsampler(X, up), 0);
      X = up;
    }
    const float tj = float(j + 1) / float(n);
    // Starts from the measured field alone if the downward pass was skipped; otherwise X already
    // holds an estimate. Threshold 255 lets values spread through full connections first.
    sweep(k, !(j == 0 && lg < 5), 255, 3000000.0f);
    // The threshold falls further on finer levels. With four levels tj is 0.25 on the coarsest,
    // where the last sweep uses int(255 * 0.9375) = 239. On the finest tj is 1, and the factor
    // reaches its limit at i = 31, so the last ten sweeps use 0 and all connections pass.
    for (int i = 1; i <= 40; i++)
      sweep(k, true, int(255.0f * (1.0f - tj * tj * std::min(1.3f * float(i) / 40.0f, 1.0f))), 3000000.0f);
  }
  return X;
}

TEST_F(HighlightFields, MultigridFillsAClippedHighlightSmoothly) {
  // A bright scene whose colour drifts slowly, with a soft highlight whose
  // core clips the red channel.
  const int W = 160, H = 128;
  Buffer<uint16_t> img = image(W, H);
  Buffer<float> truth(W, H);  // ln(R/G) of the unclipped scene
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const float dx = float(x - 70), dy = float(y - 60);
      const float bump = 1.0f + 1.4f * std::exp(-(dx * dx + dy * dy) / (2 * 18.0f * 18.0f));
      const float lr = 0.25f + 0.2f * float(x) / W, lb = -0.3f + 0.1f * float(y) / H;
      // At the centre of the bump green reaches 26000 * 2.4 = 62400, just below the clipping level
      // of about 63015. Red is larger by exp(0.3375), about 87400, and is cut to 65535. So red
      // clips in the core while green and blue stay measured.
      const float g = 26000.0f * bump;
      truth(x, y) = lr;
      const float v[3] = {g * std::exp(lr), g, g * std::exp(lb)};
      for (int c = 0; c < 3; c++) img(x, y, c) = uint16_t(std::min(v[c], 65535.0f));
    }
  Buffer<float> ratios(W, H, 4);
  ASSERT_EQ(corvane_highlight_ratio_extractor(img, 1.04f / 65536.0f, kLum[0], kLum[1], kLum[2], ratios), 0);
  int clipped = 0;
  ratios.for_each_element([&](int x, int y) { clipped += std::isnan(ratios(x, y, 0)); });
  // Guards the checks below: without enough clipped pixels there would be nothing to fill and they
  // would pass without meaning.
  ASSERT_GT(clipped, 400) << "the highlight must clip";

  Buffer<float> X = multigrid_fill(img, 1.0f, kLum);
  float lo = 1e9f, hi = -1e9f;
  // The range of the true ratio, 0.25 to about 0.449, bounds the fill: averaging neighbours should
  // not go beyond the values it started from.
  truth.for_each_value([&](float v) { lo = std::min(lo, v), hi = std::max(hi, v); });
  int nan = 0, out_of_range = 0;
  float worst_step = 0, worst_fit = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const float v = X(x, y, 0);
      // A NaN would make each comparison below false and so go unnoticed, which is why it is
      // counted first and the pixel skipped.
      if (std::isnan(v) || std::isnan(X(x, y, 1)) || std::isnan(X(x, y, 2))) {
        nan++;
        continue;
      }
      if (v < lo - 0.01f || v > hi + 0.01f) out_of_range++;
      // Continuity everywhere, the clip border included: no step much larger
      // than the scene's own drift of 0.2 / 160 per pixel.
      if (x + 1 < W) worst_step = std::max(worst_step, std::fabs(X(x + 1, y, 0) - v));
      if (y + 1 < H) worst_step = std::max(worst_step, std::fabs(X(x, y + 1, 0) - v));
      // Compares with the measurement where one exists and has weight; elsewhere the sweeps are
      // free to choose the value.
      if (!std::isnan(ratios(x, y, 0)) && ratios(x, y, 3) > 0)
        worst_fit = std::max(worst_fit, std::fabs(v - ratios(x, y, 0)));
    }
  EXPECT_EQ(nan, 0);
  EXPECT_EQ(out_of_range, 0);
  // The scene drifts by 0.00125 per pixel, so this allows a step of 16 times that before it counts
  // as a seam.
  EXPECT_LT(worst_step, 0.02f);
  EXPECT_LT(worst_fit, 0.01f) << "measured ratios are kept";
  // Inside the clipped core the fill stays close to the scene's own ratio.
  EXPECT_NEAR(X(70, 60, 0), truth(70, 60), 0.03f);
}

}  // namespace
