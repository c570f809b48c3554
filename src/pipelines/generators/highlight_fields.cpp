// Generators of the highlight-recovery fields: the connectivity map, the
// colour-ratio extractor, the two mipmappers, one relaxation sweep and the
// upsampler of the multigrid fill.
//
// Missing values travel as NaN, so every float expression here is strict:
// fast-math flags would let the compiler assume NaN never occurs.
#include <limits>
#include <string>
#include <vector>

#include "Halide.h"

namespace {

using namespace Halide;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInv255 = 1.0f / 255.0f;

// Output tiles shifted inward at the edges: the output must hold a whole tile.
// On the processor a tile row is done in vectors, the last one shifted too.
void schedule_tiles(const Target &target, Func out, const Var &x, const Var &y, const Var &c, int tile_w,
                    int tile_h, int channels, Func per_pixel = Func()) {
  Var xo{"xo"}, yo{"yo"}, xi{"xi"}, yi{"yi"}, xv{"xv"}, t{"t"};
  out.bound(c, 0, channels);
  if (target.has_gpu_feature()) {
    out.reorder(c, x, y)
        .unroll(c)
        .gpu_tile(x, y, xo, yo, xi, yi, tile_w, tile_h, TailStrategy::ShiftInwards);
    if (per_pixel.defined()) per_pixel.compute_at(out, xi);
  } else {
    out.split(y, yo, yi, tile_h, TailStrategy::ShiftInwards)
        .split(x, xo, xi, tile_w, TailStrategy::ShiftInwards)
        .split(xi, xi, xv, 8, TailStrategy::ShiftInwards)
        .reorder(xv, c, xi, xo, yi, yo)
        .unroll(c)
        .vectorize(xv)
        .parallel(yo);
    if (per_pixel.defined()) per_pixel.compute_at(out, xi).vectorize(x);
  }
}

class ConnectivityMap : public Generator<ConnectivityMap> {
 public:
  Input<Buffer<uint16_t>> input{"input", 3};
  Input<float> norm{"norm"};
  Output<Buffer<uint8_t>> connectivity{"connectivity", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    Expr W = input.dim(0).extent(), H = input.dim(1).extent();
    Func compressed{"compressed"};
    {
      auto s = [&](int ch) { return strict_float(sqrt(sqrt(min(norm * cast<float>(input(x, y, ch)), 1.0f)))); };
      compressed(x, y) = Tuple(s(0), s(1), s(2));
    }
    auto energy = [&](Expr xx, Expr yy) {
      auto term = [&](int ch) {
        Expr d = compressed(xx, yy)[ch] - compressed(x, y)[ch];
        return d * d;
      };
      return term(2) + (term(0) + term(1));
    };
    auto strength = [](Expr e) { return cast<uint8_t>(strict_float((1.0f / (e * 1000.0f + 1.0f)) * 255.0f)); };
    connectivity(x, y, c) = select(c == 0, strength(strict_float(energy(min(x + 1, W - 1), y))),
                                   strength(strict_float(energy(x, min(y + 1, H - 1)))));

    for (int d = 0; d < 3; d++) input.dim(d).set_min(0);
    input.dim(2).set_extent(3);
    input.dim(1).set_stride(input.dim(0).extent());
    for (int d = 0; d < 3; d++) connectivity.dim(d).set_min(0);
    connectivity.dim(0).set_extent(input.dim(0).extent());
    connectivity.dim(1).set_extent(input.dim(1).extent());
    connectivity.dim(2).set_extent(2);
    connectivity.dim(1).set_stride(connectivity.dim(0).extent());

    // 15 x 15 outputs from 16 x 16 compressed values: at least 15 x 15.
    schedule_tiles(get_target(), connectivity, x, y, c, 15, 15, 2);
    if (get_target().has_gpu_feature()) {
      Var tx, ty, txi, tyi;
      compressed.compute_at(connectivity, Var("xo"))
          .tile(x, y, tx, ty, txi, tyi, 16, 16, TailStrategy::GuardWithIf)
          .gpu_threads(txi, tyi);
    } else {
      compressed.compute_at(connectivity, Var("yo")).vectorize(x, 8, TailStrategy::GuardWithIf);
    }
  }
};

// Natural logarithm to about 1e-6, from the float's exponent and a polynomial
// in the mantissa folded to [-0.25, 0.5).
Expr fastlog(const Expr &u) {
  Expr B = reinterpret<int32_t>(u);
  Expr m = B & int32_t(0x807FFFFF);
  Expr e = m >> 22;
  Expr f = reinterpret<float>((int32_t(0x3F800000) - e * int32_t(1 << 23)) | m) - 1.0f;
  Expr k = (B >> 23) + e - 127;
  const float a0 = 0.693147182f, a1 = 0.0764031857f, a2 = 0.206252187f, a3 = 0.333204657f, a4 = -0.162529618f,
              a5 = -0.251102597f, a6 = -0.499975145f;
  Expr f2 = f * f;
  return cast<float>(k) * a0 + ((((f2 * a1 + a2) * f2 + a3) * f2 + 1.0f) * f + ((f2 * a4 + a5) * f2 + a6) * f2);
}

class RatioExtractor : public Generator<RatioExtractor> {
 public:
  Input<Buffer<uint16_t>> input{"input", 3};
  Input<float> inverse_max{"inverse_max"};
  Input<float> lum_r{"lum_r"};
  Input<float> lum_g{"lum_g"};
  Input<float> lum_b{"lum_b"};
  Output<Buffer<float>> ratio_map{"ratio_map", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    Func edge = BoundaryConditions::repeat_edge(
        input, {{input.dim(0).min(), input.dim(0).extent()}, {input.dim(1).min(), input.dim(1).extent()}});

    // Row passes of the 3 x 3 maxima and the 5 x 5 sums, per channel.
    Func rows{"rows"};
    {
      std::vector<Expr> parts;
      for (int ch = 0; ch < 3; ch++) {
        Expr m = edge(x - 1, y, ch), sum = cast<uint32_t>(0), sq = 0.0f;
        m = max(m, edge(x, y, ch), edge(x + 1, y, ch));
        for (int d = -2; d <= 2; d++) {
          Expr v = cast<uint32_t>(edge(x + d, y, ch));
          sum = sum + v;
          sq = sq + cast<float>(v * v);
        }
        parts.push_back(m);
        parts.push_back(sum);
        parts.push_back(sq);
      }
      rows(x, y) = Tuple(parts);
    }

    Func ratios{"ratios"};
    {
      Expr v[3], M[3], var[3];
      for (int ch = 0; ch < 3; ch++) {
        v[ch] = cast<float>(input(x, y, ch)) * inverse_max;
        M[ch] = max(rows(x, y - 1)[3 * ch], rows(x, y)[3 * ch], rows(x, y + 1)[3 * ch]);
        Expr sum = cast<uint32_t>(0), sq = 0.0f;
        for (int d = -2; d <= 2; d++) {
          sum = sum + rows(x, y + d)[3 * ch + 1];
          sq = sq + rows(x, y + d)[3 * ch + 2];
        }
        Expr E = cast<float>(sum) * inverse_max * 0.04f;
        Expr Q = sq * (inverse_max * inverse_max) * 0.04f;
        var[ch] = max(Q - E * E, 0.0f);
      }
      Expr r = v[0], g = v[1], b = v[2];
      auto clipped = [&](int ch) { return cast<float>(M[ch]) * inverse_max; };
      Expr lum = ((max(r, g, b) + lum_r * r) + lum_g * g) + lum_b * b;
      Expr above = max(lum, 0.3f) - 0.3f;
      Expr weight = 100.0f * (above * above * above) / (160.0f * max(var[0], var[1], var[2]) + 1.0f);
      auto lg = [](Expr u) { return fastlog(u + 0.000001f); };
      Expr nan = Expr(kNaN);
      ratios(x, y) = Tuple(strict_float(select(max(clipped(0), clipped(1)) < 1.0f, lg(r) - lg(g), nan)),
                           strict_float(select(max(clipped(1), clipped(2)) < 1.0f, lg(g) - lg(b), nan)),
                           strict_float(select(max(clipped(0), clipped(2)) < 1.0f, lg(b) - lg(r), nan)),
                           strict_float(select(max(clipped(0), clipped(1), clipped(2)) < 1.0f, weight, 0.0f)));
    }
    ratio_map(x, y, c) = select(c == 0, ratios(x, y)[0], c == 1, ratios(x, y)[1], c == 2, ratios(x, y)[2],
                                ratios(x, y)[3]);

    input.dim(2).set_bounds(0, 3);
    ratio_map.dim(2).set_bounds(0, 4);
    add_requirement(lum_r > 0.0f);
    add_requirement(lum_g > 0.0f);
    add_requirement(lum_b > 0.0f);

    // 32 x 8 tiles: at least 32 wide and 8 high.
    schedule_tiles(get_target(), ratio_map, x, y, c, 32, 8, 4, ratios);
    if (get_target().has_gpu_feature()) {
      Var tx, ty, txi, tyi;
      rows.compute_at(ratio_map, Var("xo"))
          .tile(x, y, tx, ty, txi, tyi, 32, 8, TailStrategy::GuardWithIf)
          .gpu_threads(txi, tyi);
    } else {
      rows.compute_at(ratio_map, Var("yo")).vectorize(x, 8, TailStrategy::GuardWithIf);
    }
  }
};

class FieldMipmapper : public Generator<FieldMipmapper> {
 public:
  Input<Buffer<float>> input{"input", 3};
  Output<Buffer<float>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    auto in = [&](Expr X, Expr Y) { return input(X, Y, c); };
    output(x, y, c) = strict_float(
        (in(2 * x + 1, 2 * y + 1) + (in(2 * x, 2 * y + 1) + (in(2 * x, 2 * y) + in(2 * x + 1, 2 * y)))) * 0.25f);
    input.dim(2).set_min(0);
    output.dim(2).set_bounds(0, input.dim(2).extent());
    schedule_channels(get_target(), output, x, y, c);
  }

  static void schedule_channels(const Target &target, Func out, const Var &x, const Var &y, const Var &c) {
    // 16 x 16 tiles shifted inward: at least 16 x 16.
    Var xo{"xo"}, yo{"yo"}, xi{"xi"}, yi{"yi"}, t{"t"};
    if (target.has_gpu_feature()) {
      out.gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::ShiftInwards);
    } else {
      out.split(y, yo, yi, 16, TailStrategy::ShiftInwards)
          .split(x, xo, xi, 16, TailStrategy::ShiftInwards)
          .vectorize(xi, 8)
          .reorder(xi, xo, yi, yo, c)
          .fuse(yo, c, t)
          .parallel(t);
    }
  }
};

class ConnectivityMipmapper : public Generator<ConnectivityMipmapper> {
 public:
  Input<Buffer<uint8_t>> input{"input", 3};
  Output<Buffer<uint8_t>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    auto in = [&](Expr X, Expr Y) { return cast<float>(input(X, Y, c)); };
    // Two connections in series, averaged geometrically over the two rows or columns.
    Expr product = ((in(2 * x, 2 * y) * in(2 * x + 1, 2 * y)) * in(2 * x, 2 * y + 1)) * in(2 * x + 1, 2 * y + 1);
    output(x, y, c) = cast<uint8_t>(strict_float(sqrt(product) * kInv255));
    input.dim(2).set_bounds(0, 2);
    output.dim(2).set_bounds(0, 2);
    FieldMipmapper::schedule_channels(get_target(), output, x, y, c);
  }
};

// One relaxation sweep of `in` (W x H, 4 channels). Every output pixel reads
// `in` alone, so sweeps may run in any order of pixels and be chained.
Func relaxation_sweep(const Func &in, const Expr &W, const Expr &H, const Expr &use_input, const Func &knowns,
                      const Expr &knowns_lambda, const Func &connectivity, const Expr &conn_threshold,
                      const std::string &name) {
  Var x{"x"}, y{"y"}, c{"c"};
  // Clamps marked likely: the loops are split into edges and an interior
  // whose neighbours are dense vector loads rather than gathers.
  Expr xr = clamp(likely(x + 1), 0, W - 1), xl = clamp(likely(x - 1), 0, W - 1);
  Expr yd = clamp(likely(y + 1), 0, H - 1), yu = clamp(likely(y - 1), 0, H - 1);
  auto conn = [&](Expr X, Expr Y, int ch) {
    Expr v = connectivity(X, Y, ch);
    return cast<float>(select(v < conn_threshold, cast<uint8_t>(0), v));
  };
  Expr cR = conn(x, y, 0), cL = conn(xl, y, 0), cD = conn(x, y, 1), cU = conn(x, yu, 1);

  // Channels 0 to 2: the weighted mean of the known value, the pixel's own
  // estimate and its connected neighbours, each where it is not NaN.
  Func field{name + "_field"};
  {
    Expr k = knowns(x, y, c);
    Expr known = !is_nan(k);
    Expr wK = select(known, knowns(x, y, 3) * knowns_lambda, 0.0f);
    Expr kK = select(known, k * wK, 0.0f);
    auto present = [&](Expr X, Expr Y) { return use_input && !is_nan(in(X, Y, c)); };
    auto weight = [&](Expr X, Expr Y, Expr cn) { return select(present(X, Y), cn * kInv255, 0.0f); };
    auto term = [&](Expr X, Expr Y, Expr w) { return select(present(X, Y), in(X, Y, c) * w, 0.0f); };
    Expr wS = select(present(x, y), 1.0f, 0.0f);
    Expr wR = weight(xr, y, cR), wL = weight(xl, y, cL), wD = weight(x, yd, cD), wU = weight(x, yu, cU);
    Expr tS = select(present(x, y), in(x, y, c), 0.0f);
    Expr D = ((((wK + wS) + wR) + wL) + wD) + wU;
    Expr N = term(x, yu, wU) + (term(x, yd, wD) + (term(xl, y, wL) + (term(xr, y, wR) + (tS + kK))));
    field(x, y, c) = strict_float(select(D > 0.0f, N / D, Expr(kNaN)));
  }
  // Channel 3: the propagated confidence, without a NaN test of the input.
  Func confidence{name + "_confidence"};
  {
    Expr k3 = knowns_lambda * knowns(x, y, 3);
    k3 = select(is_nan(k3), 0.0f, k3);
    auto u = [&](Expr X, Expr Y, Expr cn) { return select(use_input, (in(X, Y, 3) * cn) * kInv255, 0.0f); };
    Expr self = select(use_input, in(x, y, 3), 0.0f);
    Expr S = u(x, yu, cU) + (u(x, yd, cD) + (u(xl, y, cL) + (u(xr, y, cR) + (self + k3))));
    confidence(x, y) = strict_float(S / (S + 1.0f));
  }
  Func sweep{name};
  sweep(x, y, c) = select(c < 3, field(x, y, min(c, 2)), confidence(x, y));
  return sweep;
}

class FieldGaussSeidel : public Generator<FieldGaussSeidel> {
 public:
  Input<bool> use_input{"use_input"};
  Input<Buffer<float>> input{"input", 3};
  Input<Buffer<float>> knowns{"knowns", 3};
  Input<float> knowns_lambda{"knowns_lambda"};
  Input<Buffer<uint8_t>> connectivity{"connectivity", 3};
  Input<uint8_t> conn_threshold{"conn_threshold"};
  Output<Buffer<float>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    Func sweep = relaxation_sweep(input, input.dim(0).extent(), input.dim(1).extent(), use_input, knowns,
                                  knowns_lambda, connectivity, conn_threshold, "sweep");
    output(x, y, c) = sweep(x, y, c);

    input.dim(2).set_bounds(0, 4);
    knowns.dim(2).set_bounds(0, 4);
    connectivity.dim(2).set_bounds(0, 2);
    output.dim(2).set_bounds(0, 4);

    schedule_tiles(get_target(), output, x, y, c, 16, 16, 4);
    // A first sweep reads no estimate at all (after the schedule, which the
    // specialisation copies).
    output.specialize(!use_input);
  }
};

// `sweeps` relaxation sweeps in a row, each reading the estimate of the one
// before with its own threshold, as the same number of single sweeps into
// alternating buffers would. On the processor each strip of rows goes
// through every sweep while its rows are in the cache.
class FieldRelaxation : public Generator<FieldRelaxation> {
 public:
  GeneratorParam<int> sweeps{"sweeps", 10, 2, 64};
  Input<Buffer<float>> input{"input", 3};
  Input<Buffer<float>> knowns{"knowns", 3};
  Input<float> knowns_lambda{"knowns_lambda"};
  Input<Buffer<uint8_t>> connectivity{"connectivity", 3};
  Input<Buffer<uint8_t>> thresholds{"thresholds", 1};
  Output<Buffer<float>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    Expr W = input.dim(0).extent(), H = input.dim(1).extent();
    std::vector<Func> stages;
    Func estimate = input;
    for (int i = 0; i < sweeps; i++) {
      estimate = relaxation_sweep(estimate, W, H, cast<bool>(1), knowns, knowns_lambda, connectivity, thresholds(i),
                                  "sweep_" + std::to_string(i));
      stages.push_back(estimate);
    }
    output(x, y, c) = estimate(x, y, c);

    input.dim(2).set_bounds(0, 4);
    knowns.dim(2).set_bounds(0, 4);
    connectivity.dim(2).set_bounds(0, 2);
    thresholds.dim(0).set_bounds(0, int(sweeps));
    // Every intermediate estimate has the input's size, as the buffers of single sweeps do.
    output.dim(0).set_bounds(0, W);
    output.dim(1).set_bounds(0, H);
    output.dim(2).set_bounds(0, 4);

    Var xo{"xo"}, xv{"xv"}, yo{"yo"}, yi{"yi"};
    output.bound(c, 0, 4);
    if (get_target().has_gpu_feature()) {
      for (size_t i = 0; i + 1 < stages.size(); i++) {
        Var bx, by, tx, ty;
        stages[i].compute_root().bound(c, 0, 4).reorder(c, x, y).unroll(c).gpu_tile(
            x, y, bx, by, tx, ty, 16, 16, TailStrategy::GuardWithIf);
      }
      output.reorder(c, x, y).unroll(c).gpu_tile(x, y, xo, yo, xv, yi, 16, 16, TailStrategy::GuardWithIf);
    } else {
      // Strips of 64 rows: each sweep recomputes up to ten rows at either
      // side, which a sliding window would avoid, but the window's bounds
      // through ten clamped sweeps cost far more than they save.
      output.split(y, yo, yi, 64, TailStrategy::GuardWithIf)
          .split(x, xo, xv, 8, TailStrategy::ShiftInwards)
          .reorder(xv, c, xo, yi, yo)
          .unroll(c)
          .vectorize(xv)
          .parallel(yo);
      for (size_t i = 0; i + 1 < stages.size(); i++) {
        Var sxo, sxv;
        stages[i]
            .compute_at(output, yo)
            .bound(c, 0, 4)
            .split(x, sxo, sxv, 8, TailStrategy::ShiftInwards)
            .reorder(sxv, c, sxo, y)
            .unroll(c)
            .vectorize(sxv);
      }
    }
  }
};

class FieldUpsampler : public Generator<FieldUpsampler> {
 public:
  Input<Buffer<float>> input{"input", 3};
  Output<Buffer<float>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    output(x, y, c) = input(min(x / 2, input.dim(0).extent() - 1), min(y / 2, input.dim(1).extent() - 1), c);
    input.dim(2).set_bounds(0, 4);
    output.dim(2).set_bounds(0, 4);
    schedule_tiles(get_target(), output, x, y, c, 16, 16, 4);
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(ConnectivityMap, connectivity_map)
HALIDE_REGISTER_GENERATOR(RatioExtractor, ratio_extractor)
HALIDE_REGISTER_GENERATOR(FieldMipmapper, field_mipmapper)
HALIDE_REGISTER_GENERATOR(ConnectivityMipmapper, connectivity_mipmapper)
HALIDE_REGISTER_GENERATOR(FieldGaussSeidel, field_gauss_seidel)
HALIDE_REGISTER_GENERATOR(FieldRelaxation, field_relaxation)
HALIDE_REGISTER_GENERATOR(FieldUpsampler, field_upsampler)
