// The OpenCL variants through PoCL, run with PM_COMPUTE_API=OpenCL: the same
// references as the processor tests, results read back from the device.
#include <HalideRuntime.h>
#include <HalideRuntimeOpenCL.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "pipeline_test_support.h"
#include "pipelines/entry_points.h"
#include "pipelines/target_choice.h"
#include "references.h"

namespace {


using pm_test::Buffer;

using OpenCL = pm_test::OpenCLTest;

// Brings a finished GPU result to the host, so it has to run before any host read of out. The two
// checks come first because the copy clears the device-dirty flag. A failed copy ends this helper
// but not the calling test, as a fatal gtest assertion returns from the current function alone.
template <typename T>
void to_device_and_back(Buffer<T> &out) {
  EXPECT_TRUE(out.has_device_allocation());
  EXPECT_TRUE(out.device_dirty()) << "a GPU result stays on the device";
  ASSERT_EQ(out.copy_to_host(), 0);
}

TEST_F(OpenCL, BayerMatchesReference) {
  const int w = 101, h = 98;
  Buffer<uint16_t> raw(w, h);
  pm_test::fill_random(raw, 7, 0, 20000);
  const std::array<int, 4> black = {512, 600, 700, 601};
  // The function has its mosaic phase and bit count built in. dx, dy and k tell the reference the
  // same things, so they must match the name of the entry point: GRBG with 1 bit is 1, 0, 1.
  struct Member {
    int (*fn)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, halide_buffer_t *, halide_buffer_t *);
    int dx, dy, k;
  };
  const Member members[] = {
      {corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__opencl, 0, 0, 2},
      {corvane_demosaic_bilinear_GRBG_uint16_1_bit_extra__opencl, 1, 0, 1},
      {corvane_demosaic_bilinear_GBRG_uint16_0_bit_extra__opencl, 0, 1, 0},
      {corvane_demosaic_bilinear_BGGR_uint16_2_bit_extra, 1, 1, 2},  // the entry point picks OpenCL
  };
  for (const Member &m : members) {
    Buffer<uint16_t> want = pm_test::bayer_reference(raw, w, h, m.dx, m.dy, m.k, 3, black);
    Buffer<uint16_t> out(w, h, 3);
    ASSERT_EQ(m.fn(3, black[0], black[1], black[2], black[3], raw, out), 0) << errors.last();
    to_device_and_back(out);
    // No difference is tolerated here, unlike the tests of float pipelines below, which allow for
    // device rounding.
    EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, [&](int x, int y, int c) { return want(x, y, c); }, "bayer"), 0);
  }
  // The height of 200 is ample, so the refusal comes from the width of 96. The 101 wide image
  // above passes.
  Buffer<uint16_t> small_raw(96, 200), small(96, 200, 3);
  small_raw.fill(0);
  EXPECT_EQ(corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__opencl(2, 0, 0, 0, 0, small_raw, small),
            halide_error_code_requirement_failed);
}

TEST_F(OpenCL, XTransMatchesReference) {
  const int w = 103, h = 98;
  Buffer<uint16_t> cfa(w, h);
  pm_test::fill_random(cfa, 11, 0, 16383);
  const int black[3] = {1000, 1100, 1200};
  // The phase 2, 1 must be the same here and in the call, otherwise the reference reads other
  // colours from the mosaic.
  Buffer<uint16_t> want = pm_test::xtrans_reference(cfa, w, h, 4.6f, black, 2, 1);
  Buffer<uint16_t> out(w, h, 3);
  ASSERT_EQ(corvane_demosaic_xtrans_naive_uint16(cfa, 4.6f, black[0], black[1], black[2], 0, 2, 1, out), 0)
      << errors.last();
  to_device_and_back(out);
  // Float arithmetic may fuse on the device: one unit in the truncated value.
  int bad = 0;
  out.for_each_element([&](int x, int y, int c) {
    if (std::abs(int(out(x, y, c)) - int(want(x, y, c))) > 1) bad++;
  });
  EXPECT_EQ(bad, 0);
}

TEST_F(OpenCL, ResizeMatchesReference) {
  Buffer<uint16_t> in(37, 23, 3);
  pm_test::fill_random(in, 1, 0, 65535);
  // One output shrinks the image and the other enlarges it, so both directions of scaling are
  // covered, through the plain entry point and through the OpenCL variant.
  Buffer<uint16_t> out(18, 11, 3);
  Buffer<float> outf(80, 50, 3);
  ASSERT_EQ(corvane_bilinear_resizer_u16(in, out), 0) << errors.last();
  ASSERT_EQ(corvane_bilinear_resizer_u16_to_f32__opencl(in, outf), 0) << errors.last();
  to_device_and_back(out);
  to_device_and_back(outf);
  int bad = 0;
  out.for_each_element([&](int x, int y, int c) {
    // The reference is clamped to the 16-bit range and then rounded to the nearest integer by
    // floor(want + 0.5), so 99.5 becomes 100. One unit of difference is allowed.
    float want = std::clamp(pm_test::resize_reference(in, 18, 11, x, y, c), 0.0f, 65535.0f);
    if (std::abs(float(out(x, y, c)) - std::floor(want + 0.5f)) > 1) bad++;
  });
  outf.for_each_element([&](int x, int y, int c) {
    // The float output is scaled to the range 0 to 1, so the reference is multiplied by 1 / 65535
    // and is not rounded.
    float want = pm_test::resize_reference(in, 80, 50, x, y, c) * pm_test::kInv65535;
    if (std::abs(outf(x, y, c) - want) > 1e-6f) bad++;
  });
  EXPECT_EQ(bad, 0);
}

// These entry points take a device input but leave their result in host memory, so the output is
// compared without a copy back.
TEST_F(OpenCL, RotationsComputeOnTheHost) {
  const int W = 17, H = 20;
  Buffer<uint16_t> in(W, H, 3);
  pm_test::fill_random(in, 4, 0, 65535);
  struct Turn {
    const char *name;
    int (*fn)(halide_buffer_t *, halide_buffer_t *);
    bool quarter;
    // Gives the expected value for an output coordinate. With W = 17 and H = 20, output (0, 0)
    // comes from input (0, 19) for cw, (16, 0) for ccw and (16, 19) for ud.
    std::function<uint16_t(int, int, int)> want;
  };
  const Turn turns[] = {
      {"cw", corvane_rotate_cw__opencl, true, [&](int x, int y, int c) { return in(y, H - 1 - x, c); }},
      {"ccw", corvane_rotate_ccw__opencl, true, [&](int x, int y, int c) { return in(W - 1 - y, x, c); }},
      {"ud", corvane_rotate_ud, false, [&](int x, int y, int c) { return in(W - 1 - x, H - 1 - y, c); }},
  };
  for (const Turn &t : turns) {
    // A device-dirty input is downloaded first.
    ASSERT_EQ(in.copy_to_device(halide_opencl_device_interface()), 0);
    // The flag is set in every round because the download done for the previous turn clears it.
    in.set_device_dirty(true);
    // A quarter turn swaps width and height, so the 17x20 input needs a 20x17 output.
    Buffer<uint16_t> out = t.quarter ? Buffer<uint16_t>(H, W, 3) : Buffer<uint16_t>(W, H, 3);
    ASSERT_EQ(t.fn(in, out), 0) << t.name << ": " << errors.last();
    EXPECT_FALSE(out.device_dirty()) << t.name;
    EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, t.want, t.name), 0);
  }
}

TEST_F(OpenCL, GpuCopyLeavesPlanarResultOnTheDevice) {
  Buffer<uint16_t> in = Buffer<uint16_t>::make_interleaved(10, 5, 3);
  pm_test::fill_random(in, 3, 0, 65535);
  Buffer<uint16_t> out(10, 5, 3);
  // The output gets its OpenCL memory before the call, while the input starts out in host memory.
  ASSERT_EQ(out.device_malloc(halide_opencl_device_interface()), 0);
  ASSERT_EQ(corvane_copy_u16_3d_from_interleaved_gpu(in, out), 0) << errors.last();
  to_device_and_back(out);
  EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, [&](int x, int y, int c) { return in(x, y, c); }, "copy"), 0);
}

TEST_F(OpenCL, PackingMatchesReference) {
  Buffer<uint16_t> in(37, 19, 3);
  pm_test::fill_random(in, 21, 0, 65535);
  // Fused multiply-adds may move a code by one on the device.
  struct Packer {
    const pm_test::YCoCgFormat &format;
    int (*fn)(halide_buffer_t *, halide_buffer_t *);
  };
  for (const Packer &p : {Packer{pm_test::kY16CoCg8, corvane_convert_RGB16_to_Y16CoCg8},
                          Packer{pm_test::kY12CoCg10, corvane_convert_RGB16_to_Y12CoCg10__opencl}}) {
    Buffer<uint32_t> words(37, 19);
    ASSERT_EQ(p.fn(in, words), 0) << errors.last();
    to_device_and_back(words);
    // Y fills the word from y_shift to bit 31 and the two chroma fields share the bits below it.
    // Chroma fields of 10 bits start at bits 0 and 10, which leaves bits 20 to 31, 12 bits, for Y.
    const int y_bits = 32 - p.format.y_shift, chroma_bits = p.format.cg_shift;
    int bad = 0;
    words.for_each_element([&](int x, int y) {
      uint32_t got = words(x, y);
      uint32_t want = pm_test::ycocg_reference(p.format, in(x, y, 0), in(x, y, 1), in(x, y, 2));
      // Fields are compared one by one, since a step of one in the Y field starting at bit 20
      // changes the whole word by 1048576. For a field of 10 bits the mask is 1023.
      for (int field = 0; field < 3; field++) {
        const int shift = field * chroma_bits, bits = field == 2 ? y_bits : chroma_bits;
        const uint32_t mask = (1u << bits) - 1;
        if (std::abs(int((got >> shift) & mask) - int((want >> shift) & mask)) > 1) bad++;
      }
    });
    EXPECT_EQ(bad, 0) << "chroma bits " << chroma_bits;
  }
  // One pixel too narrow for the OpenCL variant, which reports the 15 wide output as out of
  // bounds.
  Buffer<uint32_t> narrow(15, 16);
  Buffer<uint16_t> narrow_in(15, 16, 3);
  narrow_in.fill(0);
  EXPECT_EQ(corvane_convert_RGB16_to_Y12CoCg10__opencl(narrow_in, narrow), halide_error_code_access_out_of_bounds);

  // The output is smaller than the 37x19 input, so the pipeline fills it from the top left part.
  // The fourth channel is expected to be 0, not full scale.
  Buffer<uint16_t> rgba = Buffer<uint16_t>::make_interleaved(21, 5, 4);
  ASSERT_EQ(corvane_interleave_rgb16_insert_alpha(in, rgba), 0) << errors.last();
  to_device_and_back(rgba);
  EXPECT_EQ(pm_test::count_mismatches<uint16_t>(
                rgba, [&](int x, int y, int c) { return c < 3 ? in(x, y, c) : uint16_t(0); }, "rgba"),
            0);
}



// Placed in single entries of the highlight fields, so that device and reference are also compared
// where a value is undefined.
const float kNaN = std::numeric_limits<float>::quiet_NaN();


// Serves the tests from here on. The label names the buffer in the failure message, which matters
// where one test reads back several results.
template <typename T>
void back_to_host(Buffer<T> &out, const char *what = "") {
  EXPECT_TRUE(out.device_dirty()) << what << ": a GPU result stays on the device";
  ASSERT_EQ(out.copy_to_host(), 0);
}

TEST_F(OpenCL, NazariMatchesReference) {
  const int w = 45, h = 38;
  // Two columns wider than the output, so a mosaic that does not match the output size is covered
  // on the device too.
  Buffer<uint16_t> raw(w + 2, h);
  pm_test::fill_random(raw, 17, 0, 16383);
  const std::array<int, 4> black = {500, 520, 540, 560};
  // The phase 0, 1 is passed to the reference and to the call alike. The tolerance of one unit
  // below covers float sums truncated to integers.
  Buffer<uint16_t> want = pm_test::nazari_reference(raw, w, h, 3.9f, black, 0, 1);
  Buffer<uint16_t> out(w, h, 3);
  ASSERT_EQ(corvane_demosaic_bayer_nazari_uint16(raw, 3.9f, black[0], black[1], black[2], black[3], 0, 1, out), 0)
      << errors.last();
  back_to_host(out, "out");
  EXPECT_EQ(pm_test::count_off_by_more(out, want, 1, "rgb"), 0);
  Buffer<uint16_t> small_raw(15, 16), small(15, 16, 3);
  small_raw.fill(0);
  EXPECT_EQ(corvane_demosaic_bayer_nazari_uint16__opencl(small_raw, 1.0f, 0, 0, 0, 0, 1, 0, small),
            halide_error_code_access_out_of_bounds);
}

TEST_F(OpenCL, HistogramsMatchReference) {
  Buffer<uint16_t> in(53, 70, 3);
  pm_test::fill_random(in, 5, 0, 65535);
  // Weights exact in binary, so that a fused multiply-add cannot move a bin.
  const std::array<float, 3> lum = {0.25f, 0.625f, 0.125f};
  Buffer<uint32_t> want = pm_test::histogram_reference(in, lum);
  Buffer<uint32_t> hist(4, 1024);
  ASSERT_EQ(corvane_histogram_u16(in, lum[0], lum[1], lum[2], hist), 0) << errors.last();
  back_to_host(hist, "hist");
  EXPECT_EQ(pm_test::count_off_by_more(hist, want, 0, "count"), 0);
  Buffer<uint16_t> small(16, 17, 3);
  small.fill(0);
  // The refused call is handed the good histogram, which must come through unchanged because it is
  // the input of the normalisation below.
  EXPECT_EQ(corvane_histogram_u16__opencl(small, 0.3f, 0.6f, 0.1f, hist), halide_error_code_requirement_failed);

  Buffer<uint16_t> norm(4, 1024);
  ASSERT_EQ(corvane_normalize_histogram_u32_u16(hist, norm), 0) << errors.last();
  back_to_host(norm, "norm");
  int bad = 0;
  for (int c = 0; c < 4; c++) {
    // The scale is found per channel from the reference counts, so the normalised values are
    // checked independently of the device's own histogram.
    uint32_t largest = 0;
    for (int b = 0; b < 1024; b++) largest = std::max(largest, want(c, b));
    for (int b = 0; b < 1024; b++) bad += std::abs(norm(c, b) - pm_test::normalized_count(want(c, b), largest)) > 1;
  }
  EXPECT_EQ(bad, 0);
}

TEST_F(OpenCL, ColorTransformsMatchReference) {
  // Stored by columns, so output channel 1 is 0.1 * red + 1.1 * green + 0.05 * blue.
  const float m[9] = {0.9f, 0.1f, -0.05f, 0.3f, 1.1f, 0.2f, -0.1f, 0.05f, 0.7f};
  Buffer<float> matrix(9);
  for (int i = 0; i < 9; i++) matrix(i) = m[i];
  Buffer<float> in(37, 21, 3), out(37, 21, 3);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> dist(-0.2f, 1.3f);
  in.for_each_value([&](float &v) { v = dist(rng); });
  // Element writes on the host do not mark a buffer as changed. Without the flag the runtime would
  // see nothing to upload, and the kernel would read device memory that was never filled.
  matrix.set_host_dirty();
  in.set_host_dirty();
  ASSERT_EQ(corvane_linear_color_transform_sqrt_f32(in, matrix, out), 0) << errors.last();
  back_to_host(out, "out");
  int bad = 0;
  out.for_each_element([&](int x, int y, int r) {
    const float s = pm_test::color_transform_sum(m, in(x, y, 0), in(x, y, 1), in(x, y, 2), r);
    bad += std::fabs(out(x, y, r) - std::sqrt(std::clamp(s, 0.0f, 1.0f))) > 1e-5f;
  });

  Buffer<uint16_t> in16(37, 21, 3);
  pm_test::fill_random(in16, 2, 0, 65535);
  Buffer<uint8_t> bytes = Buffer<uint8_t>::make_interleaved(37, 21, 3);
  ASSERT_EQ(corvane_linear_color_transform_sqrt_interleaved_u16_to_u8__opencl(in16, matrix, bytes), 0)
      << errors.last();
  back_to_host(bytes, "bytes");
  bytes.for_each_element([&](int x, int y, int r) {
    const float s = pm_test::color_transform_sum(m, in16(x, y, 0), in16(x, y, 1), in16(x, y, 2), r);
    // The sum is still in 16-bit units, so it is scaled by 1 / 65535 before the clamp. A sum of
    // 16384 gives 0.5 * 255.9 = 127.95, truncated to 127.
    const int want = int(std::sqrt(std::clamp(s * 1.5259022e-05f, 0.0f, 1.0f)) * 255.9f);
    bad += std::abs(int(bytes(x, y, r)) - want) > 1;
  });
  EXPECT_EQ(bad, 0);
  // The input is large enough, so the refusal comes from the output width of 15.
  Buffer<float> small(15, 16, 3);
  EXPECT_EQ(corvane_linear_color_transform_sqrt_f32__opencl(in, matrix, small),
            halide_error_code_access_out_of_bounds);
}

TEST_F(OpenCL, BilateralGridMatchesReference) {
  const std::array<float, 3> lum = {0.25f, 0.65f, 0.1f};
  const float r_sigma = 1.0f / 51.0f;
  Buffer<uint16_t> in(45, 30, 3);
  pm_test::fill_random(in, 13, 0, 65535);
  Buffer<float> want = pm_test::grid_reference(in, 6, 4, 51, r_sigma, lum);
  // The 45x30 image gives 6 by 4 cells of 8 pixels, rounded up from 5.6 and 3.75. The 51 planes go
  // with an r_sigma of 1 / 51.
  Buffer<float> grid(6, 4, 51, 2);
  ASSERT_EQ(corvane_bilateral_grid_loglum_constructor_8(in, r_sigma, lum[0], lum[1], lum[2], grid), 0)
      << errors.last();
  back_to_host(grid, "grid");
  // Device logarithms differ in the last bits; a value at a plane boundary may move.
  EXPECT_LE(pm_test::count_far(grid, want, 1e-4f, 1e-4f, "grid"), 4);

  for (bool range : {true, false}) {
    Buffer<float> blurred(6, 4, 51, 2);
    // The grid is marked as changed on the host, so the device works from the same values that the
    // reference reads.
    grid.set_host_dirty();
    auto fn = range ? corvane_bilateral_grid_blurrer_spatially_and_range : corvane_bilateral_grid_blurrer_spatially;
    ASSERT_EQ(fn(grid, blurred), 0) << errors.last();
    back_to_host(blurred, "blurred");
    // The reference starts from the grid the device produced, not from want, so the few cells that
    // may differ between those two do not count against the blur.
    EXPECT_EQ(pm_test::count_far(blurred, pm_test::blur_reference(grid, range), 1e-5f, 1e-5f, "blurred"), 0);
  }
  // The sums have one plane more than the 51 of the grid, and the reference is given the same 52.
  Buffer<float> sums(6, 4, 52);
  ASSERT_EQ(corvane_bilateral_grid_cumsum(grid, sums), 0) << errors.last();
  back_to_host(sums, "sums");
  EXPECT_EQ(pm_test::count_far(sums, pm_test::cumsum_reference(grid, 52), 1e-6f, 1e-6f, "cumsum"), 0);
}

TEST_F(OpenCL, HighlightFieldsMatchReference) {
  const std::array<float, 3> lum = {0.3f, 0.6f, 0.1f};
  Buffer<uint16_t> img(70, 19, 3);
  pm_test::fill_random(img, 6, 15000, 65535);
  // Both factors lift the brightest samples above 1: with norm that starts near 64250 and with inv
  // near 63015. The random range from 15000 to 65535 covers both sides.
  const float norm = 1.02f / 65535.0f, inv = 1.04f / 65536.0f;
  Buffer<uint8_t> conn(70, 19, 2);
  ASSERT_EQ(corvane_connectivity_map(img, norm, conn), 0) << errors.last();
  back_to_host(conn, "conn");
  EXPECT_EQ(pm_test::count_off_by_more(conn, pm_test::connectivity_reference(img, norm), 1, "connectivity"), 0);

  Buffer<float> ratios(70, 19, 4);
  ASSERT_EQ(corvane_highlight_ratio_extractor(img, inv, lum[0], lum[1], lum[2], ratios), 0) << errors.last();
  back_to_host(ratios, "ratios");
  EXPECT_EQ(pm_test::count_far(ratios, pm_test::ratio_reference(img, inv, lum), 2e-6f, 2e-5f, "ratios"), 0);

  Buffer<float> field(35, 36, 4);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f), weight(0.0f, 2.0f);
  // Channel 3 holds a weight and is never negative, while the other three channels take both
  // signs.
  field.for_each_element([&](int x, int y, int c) { field(x, y, c) = c == 3 ? weight(rng) : dist(rng); });
  field(6, 8, 1) = kNaN;
  field.set_host_dirty();
  // Half of 35x36 with the odd column rounded down: 35 / 2 = 17 and 36 / 2 = 18. The comparison
  // below allows no difference.
  Buffer<float> half(17, 18, 4);
  ASSERT_EQ(corvane_field_mipmapper(field, half), 0) << errors.last();
  back_to_host(half, "half");
  EXPECT_EQ(pm_test::count_far(half, pm_test::field_mipmap_reference(field, 17, 18), 0, 0, "mipmap"), 0);

  Buffer<uint8_t> links(35, 36, 2), links_half(17, 18, 2);
  pm_test::fill_random(links, 9, 100, 255);
  ASSERT_EQ(corvane_connectivity_mipmapper(links, links_half), 0) << errors.last();
  back_to_host(links_half, "links_half");
  EXPECT_EQ(pm_test::count_off_by_more(links_half, pm_test::connectivity_mipmap_reference(links, 17, 18), 1, "links"),
            0);

  // A deep copy, so the NaN added next stays out of field. The one already at (6, 8, 1) is carried
  // over.
  Buffer<float> knowns = field.copy();
  knowns(3, 3, 0) = kNaN;
  knowns.set_host_dirty();
  // The flag goes to the pipeline and to the reference, so the sweep is checked both with and
  // without field as its starting values.
  for (bool use_input : {true, false}) {
    Buffer<float> out(35, 36, 4);
    field.set_host_dirty();
    ASSERT_EQ(corvane_field_gauss_seidel(use_input, field, knowns, 3000.0f, links, 180, out), 0) << errors.last();
    back_to_host(out, "out");
    Buffer<float> want = pm_test::sweep_reference(use_input, field, knowns, 3000.0f, links, 180, 35, 36);
    EXPECT_EQ(pm_test::count_far(out, want, 1e-6f, 1e-5f, "sweep"), 0) << (use_input ? "input" : "no input");
  }

  // One less than twice 17 and two less than twice 18, so the output is not an exact doubling. It
  // still lies inside the area that half covers.
  Buffer<float> up(33, 34, 4);
  half.set_host_dirty();
  ASSERT_EQ(corvane_field_upsampler(half, up), 0) << errors.last();
  back_to_host(up, "up");
  EXPECT_EQ(pm_test::count_far(up, pm_test::upsample_reference(half, 33, 34), 0, 0, "upsample"), 0);
}

}  // namespace

namespace {

TEST_F(OpenCL, BladeSelectionAndInferenceMatchReferences) {
  const int w = 45, h = 38;
  // The guide has half the size of the image, rounded down: 45 / 2 = 22 and 38 / 2 = 19.
  Buffer<uint16_t> in(w, h, 3), guide(22, 19, 3);
  pm_test::fill_random(in, 31, 2000, 60000);
  pm_test::fill_random(guide, 32, 2000, 60000);
  pm_test::BladeSelectionParams p;
  // The switches choose the behaviour of the reference and have to agree with the variant named in
  // the call below: quadruple, snrbuckets and soebuckets.
  p.quadruple = p.snr_buckets = p.soe_buckets = true;
  p.max_strength = 0.5f;
  Buffer<float> taps(2);
  taps(0) = p.w0;
  taps(1) = p.w1;
  taps.set_host_dirty();
  // A tile at an odd origin, as the tiled denoiser asks for.
  Buffer<uint16_t> index(33, 21);
  // The tile covers x from 5 to 37 and y from 7 to 27, inside the image. The reference gets the
  // same origin and size, and both buffers are then read at full image coordinates.
  index.set_min({5, 7});
  ASSERT_EQ(corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets_soebuckets(
                in, guide, taps, p.orientations, p.strengths, p.min_strength, p.max_strength, p.coherences,
                p.min_coherence, p.max_coherence, p.snrs, p.min_snr, p.max_snr, p.soes, p.max_soe, p.noise, index),
            0)
      << errors.last();
  to_device_and_back(index);
  Buffer<uint16_t> want = pm_test::blade_multiscale_selection_reference(in, guide, p, 5, 7, 33, 21);
  // The tile has 33 * 21 = 693 indices, and 693 / 50 allows at most 13 of them to differ.
  int differ = 0;
  index.for_each_element([&](int x, int y) { differ += index(x, y) != want(x, y); });
  // The device's atan2 and square roots may differ in the last bit: a feature on a bucket edge may move.
  EXPECT_LE(differ, int(index.number_of_elements()) / 50);

  Buffer<float> ib(7, 7, 4), gb(3, 3, 4);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-0.05f, 0.1f);
  ib.for_each_value([&](float &v) { v = dist(rng); });
  gb.for_each_value([&](float &v) { v = dist(rng); });
  Buffer<uint16_t> k(w, h);
  // The filter banks hold four filters, so an index must stay between 0 and 3. Random indices are
  // used instead of the selection above, which keeps the inference check independent of it.
  k.for_each_value([&](uint16_t &v) { v = uint16_t(rng() % 4); });
  // Both banks were filled on the host through element writes and need the flag to reach the
  // device, as does the index image below.
  for (auto *b : {&ib, &gb}) b->set_host_dirty();
  k.set_host_dirty();
  Buffer<uint16_t> out(w, h, 3);
  ASSERT_EQ(corvane_blade_multiscale_inference_with_filter_index_ifs7_gfs3(in, guide, ib, gb, k, out), 0)
      << errors.last();
  to_device_and_back(out);
  Buffer<uint16_t> want_out = pm_test::blade_inference_reference(in, &guide, k, ib, &gb, 0, 0, w, h);
  EXPECT_EQ(pm_test::count_off_by_more<uint16_t>(out, want_out, 1, "multiscale inference"), 0);
}

}  // namespace
