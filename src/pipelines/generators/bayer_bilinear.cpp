// Generator of the bilinear Bayer demosaic: one CFA phase and one precision
// (spare bits above the white point) per instantiation, integer arithmetic only.
#include "Halide.h"
#include "pipelines/generators/staged_tiles.h"
#include "pipelines/generators/output_extent.h"

namespace {

using namespace Halide;

class BayerBilinear : public Generator<BayerBilinear> {
 public:
  enum class Phase { RGGB, GRBG, GBRG, BGGR };
  GeneratorParam<Phase> phase{"phase", Phase::RGGB,
                              {{"RGGB", Phase::RGGB}, {"GRBG", Phase::GRBG}, {"GBRG", Phase::GBRG}, {"BGGR", Phase::BGGR}}};
  GeneratorParam<int> bits_extra{"bits_extra", 2, 0, 2};

  Input<uint16_t> bit_shift{"bit_shift"};
  Input<uint16_t> black_levels_0{"black_levels_0"};
  Input<uint16_t> black_levels_1{"black_levels_1"};
  Input<uint16_t> black_levels_2{"black_levels_2"};
  Input<uint16_t> black_levels_3{"black_levels_3"};
  Input<Buffer<uint16_t>> raw_buffer{"raw_buffer", 2};
  Output<Buffer<uint16_t>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    pm_gen::OutputExtent w{"output_width"}, h{"output_height"};

    const int dx = (phase == Phase::GRBG || phase == Phase::BGGR) ? 1 : 0;
    const int dy = (phase == Phase::GBRG || phase == Phase::BGGR) ? 1 : 0;
    const int k = bits_extra;

    // Largest black-subtracted sample that still fits 16 bits after the shift by s.
    Expr s = bit_shift;
    Expr m = cast<uint16_t>(~(UInt(32).max() << (cast<uint32_t>(16) - cast<uint32_t>(s))));

    // Each site's own black level: red, the green of red rows, the green of
    // blue rows, blue. The black comes off before the clamp to m: m bounds the
    // range above black, and a white level below m + black is legal (clamping
    // the raw value first turned such a file black).
    Expr p = 2 * ((y + dy) & 1) + ((x + dx) & 1);
    Expr site_black = select(p == 0, black_levels_0, p == 1, black_levels_1, p == 2, black_levels_3, black_levels_2);

    // Outside the image, the nearest coordinate of the same parity (same colour).
    auto fold = [](Expr v, Expr n) { return max(v & 1, min(v, n - 2 + ((v ^ n) & 1))); };
    Func clamped{"clamped"};
    Expr raw = raw_buffer(fold(x, w), fold(y, h));
    clamped(x, y) = min(raw - min(raw, site_black), m);

    // All in 16 bits (twice the lanes of 32): with s >= k no sum below can
    // overflow, and each form equals floor(V / 2^(2 - k)) exactly.
    auto avg2 = [](Expr a, Expr b) { return (a >> 1) + (b >> 1) + (a & b & 1); };
    auto pair = [&](Expr a, Expr b) {  // two samples, weight 2 each
      return k == 2 ? (a + b) << 1 : k == 1 ? a + b : avg2(a, b);
    };
    auto quad = [&](Expr a, Expr b, Expr c, Expr d) {  // four samples, weight 1 each
      if (k == 2) return a + b + c + d;
      if (k == 1) return avg2(a + b, c + d);
      return (a >> 2) + (b >> 2) + (c >> 2) + (d >> 2) + (((a & 3) + (b & 3) + (c & 3) + (d & 3)) >> 2);
    };
    Expr C = clamped(x, y);
    Expr W = clamped(x - 1, y), E = clamped(x + 1, y), N = clamped(x, y - 1), S = clamped(x, y + 1);
    Expr NW = clamped(x - 1, y - 1), NE = clamped(x + 1, y - 1), SW = clamped(x - 1, y + 1), SE = clamped(x + 1, y + 1);
    Expr own = C << k;
    Expr cross = quad(W, E, N, S), diagonal = quad(NW, NE, SW, SE);
    Expr row = pair(W, E), column = pair(N, S);

    Expr q_red = select(p == 0, own, p == 1, row, p == 2, column, diagonal);
    Expr q_green = select(p == 0 || p == 3, cross, own);
    Expr q_blue = select(p == 0, diagonal, p == 1, column, p == 2, row, own);
    Expr q = select(c == 0, q_red, c == 1, q_green, q_blue);

    output(x, y, c) = q << (s - cast<uint16_t>(k));

    w.bind({clamped}, output.dim(0).extent());
    h.bind({clamped}, output.dim(1).extent());
    output.dim(0).set_min(0);
    output.dim(1).set_min(0);
    output.dim(2).set_bounds(0, 3);

    // Must be more than 96 pixels each way (the callers rely on this limit).
    add_requirement(output.dim(0).extent() > 96 && output.dim(1).extent() > 96);

    // 32 x 32 tiles, the last one shifted inward: at least 32 x 32; on a GPU
    // each work item makes a 2 x 2 quad from a 34 x 34 staged block.
    pm_gen::schedule_staged_tiles(get_target(), output, clamped, x, y, c,
                                  {32, 2, 32, 32, natural_vector_size<uint16_t>()});
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(BayerBilinear, bayer_bilinear)
