// The OpenCL variants through PoCL, run with PM_COMPUTE_API=OpenCL: the same
// references as the processor tests, results read back from the device.
#include <cstdlib>
#include <functional>
#include <string>

#include <HalideRuntime.h>
#include <HalideRuntimeOpenCL.h>

#include "pipeline_test_support.h"
#include "pipelines/entry_points.h"
#include "pipelines/target_choice.h"
#include "references.h"

namespace {

using pm_test::Buffer;

using OpenCL = pm_test::OpenCLTest;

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
  const std::array<int, 3> black = {512, 600, 700};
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
    ASSERT_EQ(m.fn(3, black[0], black[1], black[2], 0, raw, out), 0) << errors.last();
    to_device_and_back(out);
    EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, [&](int x, int y, int c) { return want(x, y, c); }, "bayer"), 0);
  }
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
  Buffer<uint16_t> out(18, 11, 3);
  Buffer<float> outf(80, 50, 3);
  ASSERT_EQ(corvane_bilinear_resizer_u16(in, out), 0) << errors.last();
  ASSERT_EQ(corvane_bilinear_resizer_u16_to_f32__opencl(in, outf), 0) << errors.last();
  to_device_and_back(out);
  to_device_and_back(outf);
  int bad = 0;
  out.for_each_element([&](int x, int y, int c) {
    float want = std::clamp(pm_test::resize_reference(in, 18, 11, x, y, c), 0.0f, 65535.0f);
    if (std::abs(float(out(x, y, c)) - std::floor(want)) > 1) bad++;
  });
  outf.for_each_element([&](int x, int y, int c) {
    float want = pm_test::resize_reference(in, 80, 50, x, y, c) * pm_test::kInv65535;
    if (std::abs(outf(x, y, c) - want) > 1e-6f) bad++;
  });
  EXPECT_EQ(bad, 0);
}

TEST_F(OpenCL, RotationsComputeOnTheHost) {
  const int W = 17, H = 20;
  Buffer<uint16_t> in(W, H, 3);
  pm_test::fill_random(in, 4, 0, 65535);
  struct Turn {
    const char *name;
    int (*fn)(halide_buffer_t *, halide_buffer_t *);
    bool quarter;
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
    in.set_device_dirty(true);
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
    const int y_bits = 32 - p.format.y_shift, chroma_bits = p.format.cg_shift;
    int bad = 0;
    words.for_each_element([&](int x, int y) {
      uint32_t got = words(x, y);
      uint32_t want = pm_test::ycocg_reference(p.format, in(x, y, 0), in(x, y, 1), in(x, y, 2));
      for (int field = 0; field < 3; field++) {
        const int shift = field * chroma_bits, bits = field == 2 ? y_bits : chroma_bits;
        const uint32_t mask = (1u << bits) - 1;
        if (std::abs(int((got >> shift) & mask) - int((want >> shift) & mask)) > 1) bad++;
      }
    });
    EXPECT_EQ(bad, 0) << "chroma bits " << chroma_bits;
  }
  Buffer<uint32_t> narrow(15, 16);
  Buffer<uint16_t> narrow_in(15, 16, 3);
  narrow_in.fill(0);
  EXPECT_EQ(corvane_convert_RGB16_to_Y12CoCg10__opencl(narrow_in, narrow), halide_error_code_access_out_of_bounds);

  Buffer<uint16_t> rgba = Buffer<uint16_t>::make_interleaved(21, 5, 4);
  ASSERT_EQ(corvane_interleave_rgb16_insert_alpha(in, rgba), 0) << errors.last();
  to_device_and_back(rgba);
  EXPECT_EQ(pm_test::count_mismatches<uint16_t>(
                rgba, [&](int x, int y, int c) { return c < 3 ? in(x, y, c) : uint16_t(0); }, "rgba"),
            0);
}

}  // namespace
