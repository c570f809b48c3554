// Generator of the edge-adaptive Bayer demosaic in the frequency domain: the
// chrominance bands are estimated with fixed 11 x 11 filters, the two
// estimates of the second one blended by local horizontal and vertical energy.
#include "Halide.h"
#include "pipelines/generators/nazari_tables.h"

namespace {

using namespace Halide;
using namespace pm_gen::nazari;

class BayerNazari : public Generator<BayerNazari> {
 public:
  Input<Buffer<uint16_t>> raw_buffer{"raw_buffer", 2};
  Input<float> normalize{"normalize"};
  Input<uint16_t> black_levels_0{"black_levels_0"};
  Input<uint16_t> black_levels_1{"black_levels_1"};
  Input<uint16_t> black_levels_2{"black_levels_2"};
  Input<uint16_t> black_levels_3{"black_levels_3"};
  Input<int32_t> offset_x{"offset_x"};
  Input<int32_t> offset_y{"offset_y"};
  Output<Buffer<uint16_t>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};

    // Reads clamp to [0, max]; the buffer must hold coordinate 0, which the
    // bounds check enforces because 0 is always read.
    Expr xmax = max(raw_buffer.dim(0).max(), 0), ymax = max(raw_buffer.dim(1).max(), 0);
    Expr sample = cast<float>(raw_buffer(clamp(x, 0, xmax), clamp(y, 0, ymax)));
    // The black level of the position a read stands in for, not of the edge sample.
    Expr site = 2 * (y & 1) + (x & 1);
    Expr black = cast<float>(select(site == 0, black_levels_0, site == 1, black_levels_1,
                                    site == 2, black_levels_2, black_levels_3));
    Func input{"input"};
    input(x, y) = sample - black;

    auto correlate = [&](const float (&table)[11][11]) {
      Expr sum = 0.0f;
      for (int dy = -5; dy <= 5; dy++)
        for (int dx = -5; dx <= 5; dx++) sum += table[dy + 5][dx + 5] * input(x + dx, y + dy);
      return sum;
    };
    Func bands{"bands"};
    bands(x, y) = Tuple(correlate(kC1m), correlate(kC2ma), correlate(kC2mb));

    Func energy{"energy"};
    {
      Expr hx = 0.0f, hy = 0.0f;
      for (int d = -5; d <= 5; d++) {
        if (kHighPass[d + 5] == 0.0f) continue;
        hx += kHighPass[d + 5] * input(x + d, y);
        hy += kHighPass[d + 5] * input(x, y + d);
      }
      energy(x, y) = Tuple(hx * hx, hy * hy);
    }
    // The 5 x 5 window sums, separably: rows, then columns.
    Func energy_rows{"energy_rows"};
    {
      Expr ex = 0.0f, ey = 0.0f;
      for (int d = -2; d <= 2; d++) {
        ex += energy(x + d, y)[0];
        ey += energy(x + d, y)[1];
      }
      energy_rows(x, y) = Tuple(ex, ey);
    }

    // The modulation signs as data: a parity select in the filter loop would
    // make the compiler split every vector into even and odd lanes.
    Func sign_x{"sign_x"};
    sign_x(x) = select(((x + offset_x) & 1) == 0, 1.0f, -1.0f);

    Func rgb{"rgb"};
    {
      Expr sx = sign_x(x);
      Expr sy = select(((y + offset_y) & 1) == 0, 1.0f, -1.0f);
      Expr s1 = sx * sy;
      Expr c1m = bands(x, y)[0], c2ma = bands(x, y)[1], c2mb = bands(x, y)[2];
      Expr ex_lp = 0.0f, ey_lp = 0.0f;
      for (int d = -2; d <= 2; d++) {
        ex_lp += energy_rows(x, y + d)[0];
        ey_lp += energy_rows(x, y + d)[1];
      }
      // Flat black surroundings leave the direction open: weigh both alike.
      Expr total = ex_lp + ey_lp;
      Expr weight = select(total > 0.0f, ey_lp / total, 0.5f);
      Expr c1 = c1m * s1;
      Expr c2 = c2ma * weight * sx - c2mb * (1.0f - weight) * sy;
      Expr l = (input(x, y) - c1m) - c2 * (sx - sy);
      auto out = [&](Expr v) { return cast<uint16_t>(max(min(v * normalize, 65535.0f), 0.0f)); };
      // At its own site a colour is the sample itself; the reconstruction
      // gives the same up to rounding, which could move it by one unit.
      Expr own = input(x, y);
      Expr red = select(sx < 0.0f && sy > 0.0f, own, (l - c1) - 2.0f * c2);
      Expr green = select(sx == sy, own, l + c1);
      Expr blue = select(sx > 0.0f && sy < 0.0f, own, 2.0f * c2 + (l - c1));
      rgb(x, y) = Tuple(out(red), out(green), out(blue));
    }
    output(x, y, c) = select(c == 0, rgb(x, y)[0], c == 1, rgb(x, y)[1], rgb(x, y)[2]);

    output.dim(0).set_min(0);
    output.dim(1).set_min(0);
    output.dim(2).set_bounds(0, 3);

    // 16 x 16 tiles, the last one shifted inward: at least 16 x 16.
    Var xo{"xo"}, yo{"yo"}, xi{"xi"}, yi{"yi"};
    output.reorder(c, x, y).unroll(c);
    if (get_target().has_gpu_feature()) {
      output.gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::ShiftInwards);
      rgb.compute_at(output, xi);
      // The tile plus 7 on every side, staged once per block; the energies on
      // the tile plus 2.
      Var tx, ty, txi, tyi;
      input.compute_at(output, xo).tile(x, y, tx, ty, txi, tyi, 16, 16, TailStrategy::GuardWithIf).gpu_threads(txi, tyi);
      energy.compute_at(output, xo).tile(x, y, tx, ty, txi, tyi, 16, 16, TailStrategy::GuardWithIf).gpu_threads(txi, tyi);
    } else {
      const int vec = natural_vector_size<float>();
      Var xv{"xv"};
      output.split(y, yo, yi, 16, TailStrategy::ShiftInwards)
          .split(x, xo, xi, 16, TailStrategy::ShiftInwards)
          .split(xi, xi, xv, vec)
          .reorder(xv, c, xi, xo, yi, yo)
          .vectorize(xv)
          .parallel(yo);
      rgb.compute_at(output, xi).vectorize(x);
      sign_x.compute_root().vectorize(x, vec, TailStrategy::GuardWithIf);
      input.compute_at(output, yo).vectorize(x, vec, TailStrategy::GuardWithIf);
      energy.compute_at(output, yo).vectorize(x, vec, TailStrategy::GuardWithIf);
      energy_rows.compute_at(output, yo).vectorize(x, vec, TailStrategy::GuardWithIf);
    }
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(BayerNazari, bayer_nazari)
