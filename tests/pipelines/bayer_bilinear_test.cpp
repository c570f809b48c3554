// The bilinear Bayer demosaic against a plain reference, on every processor variant.
#include <cstdint>
#include <vector>

#include "pipeline_test_support.h"
#include "references.h"

namespace {

using pm_test::Buffer;

using DemosaicFn = int (*)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, halide_buffer_t *, halide_buffer_t *);

struct Member {
  const char *phase;
  int dx, dy, k;
  std::array<pm_test::NamedVariant<DemosaicFn>, 3> variants;
};

#define PM_MEMBER(phase, dx, dy, k) \
  Member { #phase, dx, dy, k, PM_CPU_VARIANTS(corvane_demosaic_bilinear_##phase##_uint16_##k##_bit_extra) }

const std::vector<Member> &members() {
  static const std::vector<Member> all = {
      PM_MEMBER(RGGB, 0, 0, 2), PM_MEMBER(GRBG, 1, 0, 2), PM_MEMBER(GBRG, 0, 1, 2), PM_MEMBER(BGGR, 1, 1, 2),
      PM_MEMBER(RGGB, 0, 0, 1), PM_MEMBER(GRBG, 1, 0, 1), PM_MEMBER(GBRG, 0, 1, 1), PM_MEMBER(BGGR, 1, 1, 1),
      PM_MEMBER(RGGB, 0, 0, 0), PM_MEMBER(GRBG, 1, 0, 0), PM_MEMBER(GBRG, 0, 1, 0), PM_MEMBER(BGGR, 1, 1, 0),
  };
  return all;
}

class BayerBilinear : public pm_test::PipelineTest {};

TEST_F(BayerBilinear, MatchesReferenceOnEveryMemberAndVariant) {
  // Odd sizes exercise the border rule on both parities; samples reach above
  // the clamp M so that the clamp shows. The second setting has its blacks
  // above M (a white level of about 3056, so s = 6 and M = 1023).
  struct Setting {
    int lo, hi, shift;  // samples in [lo, hi]; shift 0 means k + 1
    std::array<int, 4> black;  // the greens' differ, so each green takes its own
  };
  const Setting settings[] = {{0, 20000, 0, {512, 600, 700, 601}}, {1500, 4200, 6, {2056, 2060, 2050, 2057}}};
  const int w = 101, h = 98;
  for (const Setting &g : settings) {
    Buffer<uint16_t> raw(w, h);
    pm_test::fill_random(raw, 7, g.lo, g.hi);
    for (const Member &m : members()) {
      const int s = g.shift ? g.shift : m.k + 1;  // any s of at least k; smaller s shifts less
      Buffer<uint16_t> want = pm_test::bayer_reference(raw, w, h, m.dx, m.dy, m.k, s, g.black);
      for (const auto &v : m.variants) {
        SCOPED_TRACE(std::string(m.phase) + " k=" + std::to_string(m.k) + " s=" + std::to_string(s) + " " + v.name);
        Buffer<uint16_t> out(w, h, 3);
        ASSERT_EQ(v.fn(s, g.black[0], g.black[1], g.black[2], g.black[3], raw, out), 0);
        EXPECT_EQ(
            pm_test::count_mismatches<uint16_t>(out, [&](int x, int y, int c) { return want(x, y, c); }, "out"), 0);
      }
    }
  }
}

TEST_F(BayerBilinear, UniformMosaicGivesBlackSubtractedScaledValue) {
  struct Case {
    uint16_t v, black, s;
    uint16_t want;
  };
  // (v - b) * 2^s; below black gives 0, never a wrapped value; more than M
  // above black clamps. A black above M (2056 with white 3056: M = 1023)
  // still leaves the range above it.
  const Case cases[] = {{5000, 512, 2, (5000 - 512) * 4}, {300, 512, 2, 0}, {20000, 0, 2, 16383 * 4},
                        {65535, 0, 0, 65535}, {1000, 1000, 4, 0}, {3000, 2056, 6, (3000 - 2056) << 6},
                        {3056, 2056, 6, 1000 << 6}, {5000, 2056, 6, 1023 << 6}, {20000, 3000, 2, 16383 * 4}};
  for (const Case &c : cases)
    for (const Member &m : members()) {
      if (c.s < m.k) continue;
      Buffer<uint16_t> raw(100, 100), out(100, 100, 3);
      raw.fill(c.v);
      SCOPED_TRACE(std::string(m.phase) + " k=" + std::to_string(m.k) + " v=" + std::to_string(c.v));
      ASSERT_EQ(m.variants[2].fn(c.s, c.black, c.black, c.black, c.black, raw, out), 0);
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, [&](int, int, int) { return c.want; }, "out"), 0);
    }
}

TEST_F(BayerBilinear, GreenAtRedSiteFollowsEachPrecision) {
  // RGGB: (2, 2) is red; its four greens differ so that the fractions show.
  const uint16_t black = 10, s = 2;
  const uint32_t n = 1001, sth = 1002, e = 1003, wst = 1005;  // sum 4011
  for (const Member &m : members()) {
    if (std::string(m.phase) != "RGGB") continue;
    Buffer<uint16_t> raw(100, 100), out(100, 100, 3);
    raw.fill(2000);
    raw(2, 1) = n, raw(2, 3) = sth, raw(3, 2) = e, raw(1, 2) = wst;
    ASSERT_EQ(m.variants[0].fn(s, black, black, black, black, raw, out), 0);
    const uint32_t sum = n + sth + e + wst;
    const uint32_t want = m.k == 0   ? (sum / 4 - black) << s
                          : m.k == 1 ? (sum / 2 - 2 * black) << (s - 1)
                                     : (sum - 4 * black) << (s - 2);
    EXPECT_EQ(out(2, 2, 1), want) << "k=" << m.k;
  }
}

TEST_F(BayerBilinear, BordersReadTheNearestSameColouredSample) {
  // Column -1 reads column 1 and column W reads W - 2, for even and odd W.
  for (int w : {100, 101}) {
    Buffer<uint16_t> raw(w, 100), out(w, 100, 3);
    raw.fill(100);
    for (int y = 0; y < 100; y++) raw(1, y) = 300, raw(w - 2, y) = 500;
    const Member &m = members()[8];  // RGGB, k = 0
    ASSERT_EQ(m.variants[1].fn(0, 0, 0, 0, 0, raw, out), 0);
    // (0, 0) is red: its horizontal green neighbours are columns -1 and 1, both 300.
    EXPECT_EQ(out(0, 0, 1), (300 + 300 + 100 + 100) / 4) << "w=" << w;
    const int x = w - 1, y = (x & 1) ? 0 : 1;  // a green site at the last column, red row or not
    const uint16_t outside = raw(w - 2, y);
    EXPECT_EQ(out(x, y, (x & 1) ? 0 : 2), (outside + outside) / 2) << "w=" << w;
  }
}

TEST_F(BayerBilinear, EverySiteSubtractsItsOwnBlackLevel) {
  // Uniform mosaic 5000; levels red 512, green of red rows 600, blue 700,
  // green of blue rows 601 (black_levels_3). Green at a red or blue site has
  // two greens of each kind: 4 x 5000 - 2 x 600 - 2 x 601 = 17598 at weight 4.
  const uint16_t v = 5000, s = 2;
  for (const Member &m : members()) {
    SCOPED_TRACE(std::string(m.phase) + " k=" + std::to_string(m.k));
    Buffer<uint16_t> raw(100, 100), out(100, 100, 3);
    raw.fill(v);
    ASSERT_EQ(m.variants[2].fn(s, 512, 600, 700, 601, raw, out), 0);
    const uint32_t cross = ((17598u << m.k) / 4) << (s - m.k);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const int p = 2 * ((y + m.dy) & 1) + ((x + m.dx) & 1);
        EXPECT_EQ(out(x, y, 0), (v - 512) << s);
        EXPECT_EQ(out(x, y, 2), (v - 700) << s);
        const uint32_t green = p == 1 ? (v - 600) << s : p == 2 ? (v - 601) << s : cross;
        EXPECT_EQ(out(x, y, 1), green) << "site " << p;
      }
  }
}

TEST_F(BayerBilinear, SizeLimitsGiveTheirCodes) {
  struct Case {
    int w, h, code;
  };
  const Case cases[] = {{96, 200, halide_error_code_requirement_failed},
                        {200, 96, halide_error_code_requirement_failed},
                        {97, 97, 0},
                        {31, 200, halide_error_code_access_out_of_bounds}};
  for (const Case &c : cases)
    for (const auto &v : members()[0].variants) {
      Buffer<uint16_t> raw(c.w, c.h), out(c.w, c.h, 3);
      raw.fill(1000);
      out.fill(7);
      EXPECT_EQ(v.fn(2, 0, 0, 0, 0, raw, out), c.code) << c.w << "x" << c.h << " " << v.name;
      if (c.code == halide_error_code_requirement_failed) {
        EXPECT_EQ(out(0, 0, 0), 7) << "wrote on failure";
      }
    }
}

TEST_F(BayerBilinear, RawBufferMustCoverTheOutput) {
  Buffer<uint16_t> raw(100, 99), out(100, 100, 3);
  raw.fill(0);
  EXPECT_EQ(members()[0].variants[0].fn(2, 0, 0, 0, 0, raw, out), halide_error_code_access_out_of_bounds);
}

}  // namespace
