// The upload-format packers: the format's word table, a plain float reference,
// and the interleave with alpha, on every processor variant.
#include <cstdint>
#include <cstring>

#include "pipeline_test_support.h"
#include "references.h"

namespace {

using pm_test::Buffer;

using PackFn = int (*)(halide_buffer_t *, halide_buffer_t *);

// Checks functions that pack planar RGB into 32-bit words, and one that interleaves it with a
// fourth channel. The fixture's helper lays a list of pixels into a small image and returns their
// words in the same order, which lets a hand-written table be compared row by row. Larger random
// images go through the float reference instead, and the remaining cases cover sizes and memory
// layout.
class TexturePacking : public pm_test::PipelineTest {
 protected:
  static std::vector<uint32_t> run(PackFn fn, const std::vector<std::array<uint16_t, 3>> &pixels) {
    // Pixel i sits at (i % 16, i / 16), so at most 256 pixels fit. The rest of the image stays
    // black, and the size is the smallest that the size test below accepts.
    Buffer<uint16_t> in(16, 16, 3);
    in.fill(0);
    for (size_t i = 0; i < pixels.size(); i++)
      for (int c = 0; c < 3; c++) in(int(i % 16), int(i / 16), c) = pixels[i][c];
    Buffer<uint32_t> out(16, 16);
    // The helper returns a value, and ASSERT_EQ only works in functions returning void, so a
    // failed call is recorded and the comparison still runs.
    EXPECT_EQ(fn(in, out), 0);
    std::vector<uint32_t> words;
    for (size_t i = 0; i < pixels.size(); i++) words.push_back(out(int(i % 16), int(i / 16)));
    return words;
  }
};

TEST_F(TexturePacking, WordTable) {
  struct Row {
    std::array<uint16_t, 3> rgb;
    uint32_t y16, y12;
  };
  // Y16 words hold 16, 8 and 8 bits from the top, Y12 words 12, 10 and 10. Greys leave both lower
  // fields at their middle, 0x7F or 0x1FF: 0x0007FDFF splits into 0, 0x1FF and 0x1FF. In the last
  // row one count of red leaves the top field at 0 but already moves the lower ones, to 0x60 and
  // 0x9F.
  const Row table[] = {
      {{0, 0, 0}, 0x00007F7F, 0x0007FDFF},         {{65535, 65535, 65535}, 0xFFFF7F7F, 0xFFF7FDFF},
      {{32768, 32768, 32768}, 0x80007F7F, 0x8007FDFF}, {{65535, 0, 0}, 0x400000FF, 0x400003FF},
      {{0, 65535, 0}, 0x8000FF7F, 0x7FFFFDFF},     {{0, 0, 65535}, 0x40000000, 0x40000000},
      {{1, 0, 0}, 0x0000609F, 0x0007E207},
  };
  std::vector<std::array<uint16_t, 3>> pixels;
  for (const Row &r : table) pixels.push_back(r.rgb);
  for (const auto &v : PM_CPU_VARIANTS(corvane_convert_RGB16_to_Y16CoCg8)) {
    std::vector<uint32_t> words = run(v.fn, pixels);
    for (size_t i = 0; i < pixels.size(); i++) EXPECT_EQ(words[i], table[i].y16) << v.name << " row " << i;
  }
  for (const auto &v : PM_CPU_VARIANTS(corvane_convert_RGB16_to_Y12CoCg10)) {
    std::vector<uint32_t> words = run(v.fn, pixels);
    for (size_t i = 0; i < pixels.size(); i++) EXPECT_EQ(words[i], table[i].y12) << v.name << " row " << i;
  }
}

TEST_F(TexturePacking, MatchesFloatReferenceOnRandomPixels) {
  // Neither 37 nor 19 is a multiple of a power-of-two vector width, so the right and bottom edges
  // are compared too.
  Buffer<uint16_t> in(37, 19, 3);
  pm_test::fill_random(in, 21, 0, 65535);
  struct Packer {
    const pm_test::YCoCgFormat &format;
    std::array<pm_test::NamedVariant<PackFn>, 3> variants;
  };
  const Packer packers[] = {{pm_test::kY16CoCg8, PM_CPU_VARIANTS(corvane_convert_RGB16_to_Y16CoCg8)},
                            {pm_test::kY12CoCg10, PM_CPU_VARIANTS(corvane_convert_RGB16_to_Y12CoCg10)}};
  for (const Packer &p : packers)
    for (const auto &v : p.variants) {
      Buffer<uint32_t> out(37, 19);
      ASSERT_EQ(v.fn(in, out), 0) << v.name;
      int bad = 0;
      out.for_each_element([&](int x, int y) {
        uint32_t want = pm_test::ycocg_reference(p.format, in(x, y, 0), in(x, y, 1), in(x, y, 2));
        // Prints the first four differences of a variant but counts them all, so the check after
        // the loop sees the full number.
        if (out(x, y) != want && ++bad < 5)
          ADD_FAILURE() << v.name << " (" << x << "," << y << ") " << std::hex << out(x, y) << " != " << want;
      });
      EXPECT_EQ(bad, 0);
    }
}

TEST_F(TexturePacking, YCoCgNeedsSixteenBySixteen) {
  for (int w : {15, 16}) {
    Buffer<uint16_t> in(w, 16, 3);
    in.fill(0);
    Buffer<uint32_t> out(w, 16);
    EXPECT_EQ(corvane_convert_RGB16_to_Y12CoCg10__avx2(in, out), w == 15 ? halide_error_code_access_out_of_bounds : 0)
        << w;
  }
}

TEST_F(TexturePacking, InsertAlphaInterleavesWithZeroAlpha) {
  struct Size {
    int w, h;
  };
  // No minimum size: the edge tiles are guarded.
  for (Size s : {Size{1, 1}, Size{21, 5}}) {
    Buffer<uint16_t> in(s.w, s.h, 3);
    pm_test::fill_random(in, 8, 1, 65535);
    for (const auto &v : PM_CPU_VARIANTS(corvane_interleave_rgb16_insert_alpha)) {
      Buffer<uint16_t> out = Buffer<uint16_t>::make_interleaved(s.w, s.h, 4);
      // A non-zero start value exposes an alpha sample that was never written, which a zeroed
      // buffer would let pass.
      out.fill(0xABCD);
      ASSERT_EQ(v.fn(in, out), 0) << v.name;
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(
                    out, [&](int x, int y, int c) { return c < 3 ? in(x, y, c) : uint16_t(0); }, v.name),
                0);
    }
  }
  // Same extents as an interleaved output, but with x as the densest dimension instead of the
  // channel; the layout alone gets it refused.
  Buffer<uint16_t> in(4, 4, 3), planar(4, 4, 4);
  in.fill(0);
  EXPECT_EQ(corvane_interleave_rgb16_insert_alpha__baseline(in, planar), halide_error_code_constraint_violated);
}

}  // namespace
