// The learned denoiser's filter selection and inference against plain
// references on every processor variant: flat images, ramps and edges at
// several angles, grey and colour, tiles at odd origins, and the edge cases of
// the bucket and value arithmetic.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pipeline_test_support.h"
#include "pipelines/denoise_entry_points.h"
#include "references.h"

namespace {

using pm_test::BladeSelectionParams;
using pm_test::Buffer;

class Blade : public pm_test::PipelineTest {};

// Synthetic scenes over (x, y, c) of a w x h image with minimum (x0, y0).
using Scene = std::function<float(int, int, int)>;

// Evaluates the scene at absolute coordinates, with x0 and y0 as the buffer's minimum, so a tile
// holds the same values as that part of a whole image. Results are rounded, then limited to
// 0..65535 before the cast, because converting an out-of-range value to uint16_t would wrap a
// bright ramp round to dark.
Buffer<uint16_t> image(int w, int h, const Scene &scene, int x0 = 0, int y0 = 0) {
  Buffer<uint16_t> b(w, h, 3);
  b.set_min({x0, y0, 0});
  b.for_each_element([&](int x, int y, int c) {
    b(x, y, c) = uint16_t(std::clamp(std::lround(scene(x, y, c)), 0l, 65535l));
  });
  return b;
}

// The value is captured by copy, since the returned function outlives this call.
Scene flat(float v) {
  return [v](int, int, int) { return v; };
}
// Starts at 20000 and climbs 900 per pixel along the given direction. With colour the slope grows
// by channel, by factors of 1, 1.3 and 1.6. The far corner can saturate: at 30 degrees, pixel (40,
// 36) of channel 0 is 20000 + 900 * 52.64 = 67377, which image() limits to 65535.
Scene ramp(float degrees, bool colour) {
  const float a = degrees * 3.14159265f / 180.0f;
  return [=](int x, int y, int c) {
    return 20000.0f + 900.0f * (std::cos(a) * x + std::sin(a) * y) * (colour ? 1.0f + 0.3f * c : 1.0f);
  };
}
// d is the signed distance from a line through (20.3, 17.1), an off-grid point near the middle of
// a 41 x 37 image. With colour the channel factors are 0.6, 0.8 and 1.0, so the bright side reads
// 24000, 32000 and 40000 and the dark side 4800, 6400 and 8000.
Scene edge(float degrees, bool colour) {
  const float a = degrees * 3.14159265f / 180.0f;
  return [=](int x, int y, int c) {
    const float d = std::cos(a) * (x - 20.3f) + std::sin(a) * (y - 17.1f);
    return (d > 0 ? 40000.0f : 8000.0f) * (colour ? 0.6f + 0.2f * c : 1.0f);
  };
}
// A hash of the coordinates instead of a running generator: a pixel's value depends on its
// position and the seed, not on the order in which pixels are visited. Without colour the channel
// is left out of the hash, so the three channels are equal. The amplitude grows with x + y, which
// varies the local contrast across the image.
Scene noisy(uint32_t seed, bool colour) {
  return [=](int x, int y, int c) {
    uint32_t h = seed ^ (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (colour ? uint32_t(c) * 83492791u : 0u);
    h = (h ^ (h >> 13)) * 1274126177u;
    return 3000.0f + float(h % 50000u) * (0.3f + 0.0003f * float(x + y));
  };
}

struct NamedScene {
  const char *name;
  Scene scene;
};
// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<NamedScene> &scenes() {
  static const std::vector<NamedScene> all = {
      {"flat", flat(12345)},          {"ramp 0", ramp(0, false)},     {"ramp 30", ramp(30, true)},
      {"ramp 100", ramp(100, false)}, {"edge 15", edge(15, true)},    {"edge 60", edge(60, false)},
      {"edge 135", edge(135, true)},  {"noise grey", noisy(1, false)}, {"noise colour", noisy(2, true)},
  };
  return all;
}

Buffer<float> taps(float w0, float w1) {
  Buffer<float> t(2);
  t(0) = w0;
  t(1) = w1;
  return t;
}

// Output regions: whole images and tiles at odd origins.
struct Region {
  int x0, y0, w, h;
};
// All three regions lie inside the 41 x 37 test images. The second starts at odd x and y, away
// from the borders; the third ends at column 41 and starts at row 0, so a tile also meets the
// right and top edges.
const Region kRegions[] = {{0, 0, 41, 37}, {7, 5, 19, 23}, {13, 0, 28, 9}};

// The minimum is set to the region's origin, so the pipeline computes these absolute coordinates
// and results can be compared with the reference at the same (x, y).
Buffer<uint16_t> output(const Region &r) {
  Buffer<uint16_t> b(r.w, r.h);
  b.set_min({r.x0, r.y0});
  return b;
}

// Reports the first three differences and goes on counting the rest silently, so that a broken
// variant does not flood the log. The increment stands behind the comparison and therefore runs on
// mismatches alone. The reference must cover the whole region of the result.
int count_index_mismatches(const Buffer<uint16_t> &got, const Buffer<uint16_t> &want, const std::string &what) {
  int bad = 0;
  got.for_each_element([&](int x, int y) {
    if (got(x, y) != want(x, y) && ++bad <= 3)
      ADD_FAILURE() << what << " at (" << x << ", " << y << "): got " << got(x, y) << ", want " << want(x, y);
  });
  return bad;
}

TEST_F(Blade, SingleScaleSelectionMatchesReferenceOnEveryVariant) {
  BladeSelectionParams p;
  p.max_strength = 2.0f;
  Buffer<float> t = taps(p.w0, p.w1);
  for (const NamedScene &s : scenes()) {
    Buffer<uint16_t> in = image(41, 37, s.scene);
    for (const Region &r : kRegions) {
      // The reference depends on the scene and region but not on the variant, so it is computed
      // once and shared by the variant loop below.
      Buffer<uint16_t> want = pm_test::blade_selection_reference(in, p, r.x0, r.y0, r.w, r.h);
      for (const auto &v : PM_CPU_VARIANTS(corvane_blade_filter_selection_2taps)) {
        Buffer<uint16_t> out = output(r);
        ASSERT_EQ(v.fn(in, t, p.orientations, p.strengths, p.min_strength, p.max_strength, p.coherences,
                       p.min_coherence, p.max_coherence, out),
                  0)
            << errors.last();
        // Filter indices are discrete, and a neighbouring number may mean a different bucket
        // altogether, so no tolerance is allowed.
        EXPECT_EQ(count_index_mismatches(out, want, std::string(s.name) + " " + v.name), 0);
      }
    }
  }
}

using Member = int (*)(halide_buffer_t *, halide_buffer_t *, halide_buffer_t *, int32_t, int32_t, float, float, int32_t,
                       float, float, int32_t, float, float, int32_t, float, float, halide_buffer_t *);
// One member of the multiscale selection family. The three flags tell the reference which index
// parts to compute and have to agree with the functions in variants, which are ordered baseline,
// SSE4.1, AVX2. Failure messages print the position in that order.
struct MemberCase {
  const char *name;
  bool quadruple, snr, soe;
  std::array<Member, 3> variants;
};
// Pastes the suffix between the common function name and the variant name, and also turns it into
// the case's label. The suffix may be left empty, which yields the member without extra options.
#define PM_MEMBER(suffix, q, s, e)                                                            \
  MemberCase {                                                                                \
    #suffix, q, s, e, {                                                                       \
      corvane_blade_multiscale_filter_selection_2taps##suffix##__baseline,                   \
          corvane_blade_multiscale_filter_selection_2taps##suffix##__sse41,                  \
          corvane_blade_multiscale_filter_selection_2taps##suffix##__avx2                    \
    }                                                                                         \
  }
// The flags repeat what the suffix says and must be changed together with it: a wrong flag would
// compare a function with the reference of another member. The soe buckets appear here in
// combination with quadruple.
const MemberCase kMembers[] = {
    PM_MEMBER(, false, false, false),
    PM_MEMBER(_quadruple, true, false, false),
    PM_MEMBER(_snrbuckets, false, true, false),
    PM_MEMBER(_quadruple_snrbuckets, true, true, false),
    PM_MEMBER(_quadruple_soebuckets, true, false, true),
    PM_MEMBER(_quadruple_snrbuckets_soebuckets, true, true, true),
};

// All members share one signature, so the SNR, soe and noise arguments are passed to each of them,
// whatever its flags are. The argument order here must follow the Member type; many neighbours
// have the same type, so the compiler would accept a swap.
int run_member(Member fn, Buffer<uint16_t> &in, Buffer<uint16_t> &guide, const BladeSelectionParams &p,
               Buffer<uint16_t> &out) {
  Buffer<float> t = taps(p.w0, p.w1);
  return fn(in, guide, t, p.orientations, p.strengths, p.min_strength, p.max_strength, p.coherences, p.min_coherence,
            p.max_coherence, p.snrs, p.min_snr, p.max_snr, p.soes, p.max_soe, p.noise, out);
}

TEST_F(Blade, MultiscaleSelectionMatchesReferenceOnEveryVariant) {
  for (const MemberCase &m : kMembers) {
    BladeSelectionParams p;
    // These flags reach the reference through p, while the pipeline gets the same choice through
    // the function that is called.
    p.quadruple = m.quadruple;
    p.snr_buckets = m.snr;
    p.soe_buckets = m.soe;
    p.max_strength = 0.5f;
    for (const NamedScene &s : scenes()) {
      // Halving 41 x 37 rounds down to a guide of 20 x 18. The guide's last column samples scene
      // column 38, so the input's odd last column and row have no guide pixel of their own.
      Buffer<uint16_t> in = image(41, 37, s.scene);
      // The guide: the scene at half resolution, a little different from the input.
      Buffer<uint16_t> guide = image(20, 18, [&](int x, int y, int c) { return s.scene(2 * x, 2 * y, c) * 0.97f; });
      for (const Region &r : kRegions) {
        Buffer<uint16_t> want = pm_test::blade_multiscale_selection_reference(in, guide, p, r.x0, r.y0, r.w, r.h);
        for (size_t v = 0; v < m.variants.size(); ++v) {
          Buffer<uint16_t> out = output(r);
          ASSERT_EQ(run_member(m.variants[v], in, guide, p, out), 0) << errors.last();
          EXPECT_EQ(count_index_mismatches(out, want, std::string(m.name) + " " + s.name + " variant " + std::to_string(v)), 0);
        }
      }
    }
  }
}

// A flat image has no gradient, so orientation, strength and coherence should all land in bucket
// 0. What remains of the index is known in closed form and can be checked without the reference.
TEST_F(Blade, FlatImagesGiveFilterZeroAndTheQuadrantPhase) {
  Buffer<uint16_t> in = image(12, 10, flat(30000)), guide = image(6, 5, flat(30000));
  Buffer<uint16_t> single(12, 10);
  BladeSelectionParams p;
  Buffer<float> t = taps(p.w0, p.w1);
  ASSERT_EQ(corvane_blade_filter_selection_2taps(in, t, 8, 3, 0.0f, 1.0f, 2, 0.0f, 1.0f, single), 0);
  single.for_each_element([&](int x, int y) { EXPECT_EQ(single(x, y), 0) << x << "," << y; });

  // Strength 0, coherence 0/0, orientation 0, soe 0: soe bucket floor(num_soes / 2).
  p.quadruple = p.snr_buckets = p.soe_buckets = true;
  // A single SNR bucket adds nothing to the index, which leaves the quadrant phase and the soe
  // bucket.
  p.snrs = 1;
  // An odd and an even count, since the middle bucket is soes / 2 rounded down: 1 of 3 and 2 of 4.
  // At x = y = 1 the phase is 3, so the expected index is 3 * 3 + 1 = 10 for three buckets and 3 *
  // 4 + 2 = 14 for four.
  for (int soes : {3, 4}) {
    p.soes = soes;
    Buffer<uint16_t> out(12, 10);
    ASSERT_EQ(run_member(corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets_soebuckets, in, guide,
                         p, out),
              0);
    out.for_each_element([&](int x, int y) {
      EXPECT_EQ(out(x, y), (2 * (y & 1) + (x & 1)) * soes + soes / 2) << x << "," << y << " soes " << soes;
    });
  }
}

TEST_F(Blade, SnrBucketOfAGreyGuideFollowsTheNoiseLevel) {
  // snr = v / (65535 noise): v = 13107 (0.2) with noise 0.02 gives 10. Six geometric buckets
  // from 1 to 64 span a factor of 2 each, so every doubling of the noise is one bucket down.
  Buffer<uint16_t> in = image(8, 8, flat(13107)), guide = image(4, 4, flat(13107));
  BladeSelectionParams p;
  p.snr_buckets = true;
  p.snrs = 6;
  p.min_snr = 1.0f;
  p.max_snr = 64.0f;
  struct Case {
    float noise;
    int bucket;
  };
  // The ratios are 40, 10, 5, 2.5 and 0.5 for the nonzero noises in turn. With bucket borders at
  // 1, 2, 4, 8, 16, 32 and 64, a ratio of 40 falls into bucket 5 and 2.5 into bucket 1, while 0.5
  // lies under the first border and is held at bucket 0.
  for (const Case c : {Case{0.005f, 5}, Case{0.02f, 3}, Case{0.04f, 2}, Case{0.08f, 1}, Case{0.4f, 0}, Case{0.0f, 5}}) {
    // A noise of 0 would make every ratio NaN: it reads as a vanishing noise, the last bucket.
    p.noise = c.noise;
    Buffer<uint16_t> out(8, 8);
    ASSERT_EQ(run_member(corvane_blade_multiscale_filter_selection_2taps_snrbuckets, in, guide, p, out), 0);
    // The image is flat, so the other index parts are 0 and the output equals the SNR bucket
    // itself.
    EXPECT_EQ(out(3, 3), c.bucket) << "noise " << c.noise;
  }
  // A black guide has an SNR of 0: below every bucket.
  Buffer<uint16_t> black = image(4, 4, flat(0));
  p.noise = 0.02f;
  Buffer<uint16_t> out(8, 8);
  ASSERT_EQ(run_member(corvane_blade_multiscale_filter_selection_2taps_snrbuckets, in, black, p, out), 0);
  // Taking the index modulo the six SNR buckets checks that part alone; the input and the black
  // guide differ here, and the remaining parts are not pinned down.
  EXPECT_EQ(out(3, 3) % 6, 0);
}

TEST_F(Blade, OrientationBucketsOfRampsAtKnownAngles) {
  // The tensor's frame is the two pixel diagonals: a ramp along +x has θ = 45°
  // (bucket 3 of 12 at 15° each), along +y θ = 135° (bucket 9), and the
  // opposite directions fall into the same buckets.
  BladeSelectionParams p;
  p.orientations = 12;
  p.strengths = 1;
  p.coherences = 1;
  for (auto [degrees, bucket] : {std::pair{0.0f, 3}, std::pair{180.0f, 3}, std::pair{90.0f, 9}, std::pair{270.0f, 9}}) {
    // The ramp is centred on (12, 12), where it has the value 30000. Along either axis it moves by
    // at most 12 * 500 = 6000, so nothing is clamped and the gradient stays constant.
    Buffer<uint16_t> in = image(24, 24, [&](int x, int y, int c) {
      const float a = degrees * 3.14159265f / 180.0f;
      return 30000.0f + 500.0f * (std::cos(a) * (x - 12) + std::sin(a) * (y - 12));
    });
    Buffer<uint16_t> out(24, 24);
    Buffer<float> t = taps(0.5f, 0.5f);
    // One strength bucket and one coherence bucket reduce the index to the orientation, so the
    // output can be compared with the bucket number directly.
    ASSERT_EQ(corvane_blade_filter_selection_2taps(in, t, 12, 1, 0.0f, 1.0f, 1, 0.0f, 1.0f, out), 0);
    // The centre pixel is read because its neighbourhood is far from the image borders, where the
    // ramp stops.
    EXPECT_EQ(out(12, 12), bucket) << degrees << " degrees";
  }
}

// Fills count filters of fs x fs taps from a fixed seed. The weights average 0.035 and are not
// normalised: a 3 x 3 filter sums to about 0.3 and an 11 x 11 one to about 4.2. The negative part
// of the range makes cancelling taps occur too.
Buffer<float> bank(int fs, int count, uint32_t seed) {
  Buffer<float> b(fs, fs, count);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-0.05f, 0.12f);
  b.for_each_value([&](float &v) { v = dist(rng); });
  return b;
}

// The remainder keeps each index within 0..count - 1, so count must be above 0. A test that wants
// an index outside the bank writes it afterwards.
Buffer<uint16_t> index_image(int w, int h, int count, uint32_t seed) {
  Buffer<uint16_t> b(w, h);
  std::mt19937 rng(seed);
  b.for_each_value([&](uint16_t &v) { v = uint16_t(rng() % count); });
  return b;
}

using Inference = int (*)(halide_buffer_t *, halide_buffer_t *, halide_buffer_t *, halide_buffer_t *);
using MultiscaleInference = int (*)(halide_buffer_t *, halide_buffer_t *, halide_buffer_t *, halide_buffer_t *,
                                    halide_buffer_t *, halide_buffer_t *);
// Builds a table with one row per filter size, 3 to 11, and one column per variant. Inference_t is
// not defined here: the test that expands the macro must first alias it to the function type it
// needs. The row order has to match the sizes array of that test, which picks the bank for the
// row.
#define PM_SIZES(prefix, suffix)                                                                              \
  {                                                                                                           \
    std::array<Inference_t, 3>{prefix##3##suffix##__baseline, prefix##3##suffix##__sse41, prefix##3##suffix##__avx2}, \
        std::array<Inference_t, 3>{prefix##5##suffix##__baseline, prefix##5##suffix##__sse41, prefix##5##suffix##__avx2}, \
        std::array<Inference_t, 3>{prefix##7##suffix##__baseline, prefix##7##suffix##__sse41, prefix##7##suffix##__avx2}, \
        std::array<Inference_t, 3>{prefix##9##suffix##__baseline, prefix##9##suffix##__sse41, prefix##9##suffix##__avx2}, \
        std::array<Inference_t, 3>{prefix##11##suffix##__baseline, prefix##11##suffix##__sse41, prefix##11##suffix##__avx2} \
  }

TEST_F(Blade, InferenceMatchesReferenceOnEveryVariant) {
  using Inference_t = Inference;
  const std::array<std::array<Inference, 3>, 5> single = PM_SIZES(corvane_blade_inference_with_filter_index_fs, );
  Buffer<uint16_t> in = image(33, 29, noisy(5, true));
  Buffer<uint16_t> index = index_image(33, 29, 40, 6);
  // Only the whole-image region contains this pixel, as the tile starts at row 7. With 40 filters
  // in the bank the expected filter is number 39.
  index(4, 4) = 60000;  // outside the bank: the last filter is read
  const int sizes[] = {3, 5, 7, 9, 11};
  for (int s = 0; s < 5; ++s) {
    Buffer<float> b = bank(sizes[s], 40, 7 + s);
    for (const Region &r : {Region{0, 0, 33, 29}, Region{3, 7, 17, 11}}) {
      // Passing null for the guide and for its bank selects the single-scale form of the
      // reference, which the multiscale test below shares.
      Buffer<uint16_t> want = pm_test::blade_inference_reference(in, nullptr, index, b, nullptr, r.x0, r.y0, r.w, r.h);
      for (Inference fn : single[s]) {
        Buffer<uint16_t> out(r.w, r.h, 3);
        out.set_min({r.x0, r.y0, 0});
        ASSERT_EQ(fn(in, index, b, out), 0) << errors.last();
        // The tolerance is 0: variants must round and accumulate so that the final integers agree
        // exactly.
        EXPECT_EQ(pm_test::count_off_by_more<uint16_t>(out, want, 0, "inference"), 0) << "fs " << sizes[s];
      }
    }
  }
}

TEST_F(Blade, MultiscaleInferenceMatchesReferenceOnEveryVariant) {
  using Inference_t = MultiscaleInference;
  const std::array<std::array<MultiscaleInference, 3>, 5> multi =
      PM_SIZES(corvane_blade_multiscale_inference_with_filter_index_ifs, _gfs3);
  Buffer<uint16_t> in = image(33, 29, noisy(8, true));
  Buffer<uint16_t> guide = image(16, 14, noisy(9, true));
  Buffer<uint16_t> index = index_image(33, 29, 30, 10);
  const int sizes[] = {3, 5, 7, 9, 11};
  for (int s = 0; s < 5; ++s) {
    // One index picks a filter from both banks, so they must hold the same number of filters. The
    // input bank changes its size with s, while the guide bank stays 3 x 3; separate seeds keep
    // their weights different.
    Buffer<float> ib = bank(sizes[s], 30, 11 + s), gb = bank(3, 30, 21 + s);
    for (const Region &r : {Region{0, 0, 33, 29}, Region{5, 3, 17, 11}}) {
      Buffer<uint16_t> want = pm_test::blade_inference_reference(in, &guide, index, ib, &gb, r.x0, r.y0, r.w, r.h);
      for (MultiscaleInference fn : multi[s]) {
        Buffer<uint16_t> out(r.w, r.h, 3);
        out.set_min({r.x0, r.y0, 0});
        // The index comes after both banks here, whereas the single-scale functions take it right
        // after the input. The buffers share one C type, so the compiler would not notice a
        // mix-up.
        ASSERT_EQ(fn(in, guide, ib, gb, index, out), 0) << errors.last();
        EXPECT_EQ(pm_test::count_off_by_more<uint16_t>(out, want, 0, "multiscale inference"), 0) << "ifs " << sizes[s];
      }
    }
  }
}

TEST_F(Blade, InferenceClampsRoundsAndRepeatsEdges) {
  // A value that differs at each position and channel, so a shifted or swapped read shows up. It
  // spans 1000 to 9062, which stays clear of both clamping limits until a filter scales it.
  Buffer<uint16_t> in = image(9, 7, [](int x, int y, int c) { return 1000.0f * (x + 1) + 10.0f * y + c; });
  Buffer<uint16_t> index(9, 7);
  index.fill(0);
  // An empty want means that the output is not compared and the call merely has to succeed.
  struct Case {
    const char *name;
    std::function<void(Buffer<float> &)> weights;
    std::function<uint16_t(int, int, int)> want;
  };
  // Each case sets one tap of an otherwise zero 3 x 3 filter. The smallest input is 1000, so a
  // centre weight of -1 gives at most -1000 and clamps to 0, and a weight of 100 gives at least
  // 100000 and clamps to 65535.
  const Case cases[] = {
      {"identity", [](Buffer<float> &b) { b(1, 1, 0) = 1.0f; }, [&](int x, int y, int c) { return in(x, y, c); }},
      {"zero", [](Buffer<float> &) {}, [](int, int, int) { return uint16_t(0); }},
      {"1234.99", [](Buffer<float> &b) { b(1, 1, 0) = 1234.99f / 65535.0f; }, nullptr},
      {"negative", [](Buffer<float> &b) { b(1, 1, 0) = -1.0f; }, [](int, int, int) { return uint16_t(0); }},
      {"above 65535", [](Buffer<float> &b) { b(1, 1, 0) = 100.0f; }, [](int, int, int) { return uint16_t(65535); }},
      // Top-left tap: the corner pixel repeats at the image's corner.
      {"corner", [](Buffer<float> &b) { b(0, 0, 0) = 1.0f; },
       [&](int x, int y, int c) { return in(std::max(x - 1, 0), std::max(y - 1, 0), c); }},
  };
  for (const Case &c : cases) {
    Buffer<float> b(3, 3, 1);
    b.fill(0.0f);
    c.weights(b);
    Buffer<uint16_t> out(9, 7, 3);
    ASSERT_EQ(corvane_blade_inference_with_filter_index_fs3(in, index, b, out), 0) << errors.last();
    if (c.want) {
      EXPECT_EQ(pm_test::count_mismatches<uint16_t>(out, c.want, c.name), 0) << c.name;
    }
  }
  // On a white pixel: to nearest, halves up.
  Buffer<uint16_t> white = image(4, 4, flat(65535));
  Buffer<uint16_t> small_index(4, 4);
  small_index.fill(0);
  for (auto [value, want] : {std::pair{1234.99f, 1235}, std::pair{1234.49f, 1234},
                             std::pair{0.49f, 0}, std::pair{65534.7f, 65535}}) {
    Buffer<float> b(3, 3, 1);
    b.fill(0.0f);
    // On a pixel of 65535 this weight brings the filter's result back to value, so the fraction to
    // be rounded is chosen directly: 1234.49 must go down to 1234 and 65534.7 up to 65535.
    b(1, 1, 0) = value / 65535.0f;
    Buffer<uint16_t> out(4, 4, 3);
    ASSERT_EQ(corvane_blade_inference_with_filter_index_fs3(white, small_index, b, out), 0);
    EXPECT_EQ(out(2, 2, 1), want) << value;
  }
}

TEST_F(Blade, GuideOnlyBankReturnsTheGuidePixelIncludingOddWidths) {
  // Width 11 over a guide of 5 columns: column 10 reads guide column 4.
  Buffer<uint16_t> in = image(11, 9, noisy(3, true));
  Buffer<uint16_t> guide = image(5, 4, [](int x, int y, int c) { return 100.0f * x + 10.0f * y + c; });
  Buffer<uint16_t> index(11, 9);
  // Filter 1 rather than 0, so that the index matters: filter 0 is all zero in both banks and
  // would give a black image.
  index.fill(1);
  Buffer<float> ib(7, 7, 2), gb(3, 3, 2);
  ib.fill(0.0f);
  gb.fill(0.0f);
  gb(1, 1, 1) = 1.0f;
  Buffer<uint16_t> out(11, 9, 3);
  ASSERT_EQ(corvane_blade_multiscale_inference_with_filter_index_ifs7_gfs3(in, guide, ib, gb, index, out), 0)
      << errors.last();
  // The coordinates are halved and then limited to the guide's last column and row: x = 10 gives
  // 5, held at 4, and y = 8 gives 4, held at 3.
  EXPECT_EQ(pm_test::count_mismatches<uint16_t>(
                out, [&](int x, int y, int c) { return guide(std::min(x >> 1, 4), std::min(y >> 1, 3), c); }, "guide"),
            0);
}

TEST_F(Blade, BufferChecksNameTheViolatedConstraint) {
  Buffer<uint16_t> in = image(16, 16, flat(1000)), guide = image(8, 8, flat(1000));
  Buffer<uint16_t> index(16, 16), out(16, 16, 3);
  index.fill(0);
  Buffer<float> three(3);
  three.fill(0.5f);
  BladeSelectionParams p;
  // Each call breaks one rule, here three taps where two are wanted. The error text is checked as
  // well as the code, because an unrelated failure would also return a nonzero value.
  EXPECT_NE(corvane_blade_multiscale_filter_selection_2taps(in, guide, three, 8, 3, 0, 1, 2, 0, 1, 1, 0, 1, 1, 1, 0.1f,
                                                            index),
            0);
  EXPECT_NE(errors.last().find("tap_weights.extent.0"), std::string::npos) << errors.last();
  // Four input filters against five guide filters: one index could not address both banks
  // consistently.
  Buffer<float> ib(7, 7, 4), gb(3, 3, 5);
  ib.fill(0);
  gb.fill(0);
  EXPECT_NE(corvane_blade_multiscale_inference_with_filter_index_ifs7_gfs3(in, guide, ib, gb, index, out), 0);
  EXPECT_NE(errors.last().find("guide_filter_bank.extent.2"), std::string::npos) << errors.last();
  Buffer<float> wrong(9, 9, 4);
  wrong.fill(0);
  EXPECT_NE(corvane_blade_inference_with_filter_index_fs7(in, index, wrong, out), 0);
  EXPECT_NE(errors.last().find("filter_bank.extent.0"), std::string::npos) << errors.last();
}

}  // namespace
