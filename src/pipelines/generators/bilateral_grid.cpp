// Generators of the log-luminance bilateral grid: the splat of 8 x 8 pixel
// cells into range planes, the binomial blurs and the normalised cumulative
// sum of the weights along the range axis.
#include "Halide.h"

namespace {

using namespace Halide;

const float kLn16383 = 9.7039995f;           // ln 16383
const float kInvLn16383 = 0.10305029f;       // 1 / ln 16383
const float kInv65535 = 1.5259022e-05f;      // 1 / 65535
const float kInv16383 = 1.0f / 16383.0f;     // lowest luminance kept, 14 stops down

class LoglumConstructor : public Generator<LoglumConstructor> {
 public:
  Input<Buffer<uint16_t>> input{"input", 3};
  Input<float> r_sigma{"r_sigma"};
  Input<float> lum_r{"lum_r"};
  Input<float> lum_g{"lum_g"};
  Input<float> lum_b{"lum_b"};
  Output<Buffer<float>> bilateral_grid{"bilateral_grid", 4};

  void generate() {
    Var x{"x"}, y{"y"}, gx{"gx"}, gy{"gy"}, z{"z"}, c{"c"};
    Expr W = input.dim(0).extent(), H = input.dim(1).extent();
    Expr s = 1.0f / r_sigma;
    // The plane is a store index: an r_sigma or weights no caller passes
    // (not positive, NaN) must still land inside the grid.
    Expr planes = cast<int>(strict_float(select(s >= 1.0f && s <= 65536.0f, s, 1.0f)));

    // Log-luminance of a pixel and its plane.
    Func splat{"splat"};
    {
      auto v = [&](int ch) { return cast<float>(input(x, y, ch)); };
      Expr Y = lum_b * v(2) + (lum_r * v(0) + lum_g * v(1));
      Expr l = max(min(Y * kInv65535, 1.0f), kInv16383);
      Expr L = log(l);
      Expr t = L * kInvLn16383 + 1.0f;
      Expr ts = strict_float(select(t * s > 0.0f, min(t * s, 65536.0f), 0.0f));
      Expr plane = max(min(cast<int>(ts), planes - 1), 0);
      splat(x, y) = Tuple(L, plane);
    }

    // Every plane starts with a small prior at its own centre.
    Expr centre = ((cast<float>(z) + 0.5f) * r_sigma) * kLn16383 - kLn16383;
    bilateral_grid(gx, gy, z, c) = select(c == 0, centre * r_sigma * 0.1f, r_sigma * 0.1f);
    // A gather: each cell takes its 64 pixels in row order, edge pixels repeated.
    RDom r(0, 8, 0, 8, "r");
    Expr px = min(gx * 8 + r.x, W - 1), py = min(gy * 8 + r.y, H - 1);
    Expr L = splat(px, py)[0];
    bilateral_grid(gx, gy, clamp(splat(px, py)[1], 0, planes - 1), c) +=
        select(c == 0, L * 0.015625f, 0.015625f);

    input.dim(0).set_min(0);
    input.dim(1).set_min(0);
    input.dim(2).set_bounds(0, 3);
    for (int d = 0; d < 3; d++) bilateral_grid.dim(d).set_min(0);
    bilateral_grid.dim(3).set_bounds(0, 2);

    bilateral_grid.bound(c, 0, 2);
    if (get_target().has_gpu_feature()) {
      // One work item per cell, for the prior and for the splat.
      Var gxo, gyo, gxi, gyi;
      bilateral_grid.reorder(c, z, gx, gy).unroll(c).gpu_tile(gx, gy, gxo, gyo, gxi, gyi, 16, 16,
                                                              TailStrategy::GuardWithIf);
      bilateral_grid.update()
          .reorder(c, r.x, r.y, gx, gy)
          .unroll(c)
          .gpu_tile(gx, gy, gxo, gyo, gxi, gyi, 16, 16, TailStrategy::GuardWithIf);
    } else {
      // On the calling thread; a row of cells at a time.
      bilateral_grid.reorder(gx, c, z, gy).vectorize(gx, 8, TailStrategy::GuardWithIf);
      bilateral_grid.update().reorder(c, r.x, r.y, gx, gy).unroll(c);
      splat.compute_at(bilateral_grid, gy).vectorize(x, 8, TailStrategy::GuardWithIf);
    }
  }
};

// (f(a-2), f(a-1), f(a), f(a+1), f(a+2)) weighted 1 4 6 4 1, over 16.
Expr binomial(const Expr &m2, const Expr &m1, const Expr &c0, const Expr &p1, const Expr &p2) {
  return (p2 + (4.0f * p1 + (6.0f * c0 + (m2 + 4.0f * m1)))) * 0.0625f;
}

class Blurrer : public Generator<Blurrer> {
 public:
  GeneratorParam<bool> range{"range", true};

  Input<Buffer<float>> input{"input", 4};
  Output<Buffer<float>> blurred{"blurred", 4};

  void generate() {
    Var gx{"gx"}, gy{"gy"}, z{"z"}, c{"c"};
    Expr GX = input.dim(0).extent(), GY = input.dim(1).extent(), GZ = input.dim(2).extent();
    // Clamp to the edge on every axis.
    auto in = [&](Expr X, Expr Y, Expr Z) {
      return input(clamp(X, 0, GX - 1), clamp(Y, 0, GY - 1), clamp(Z, 0, GZ - 1), c);
    };
    Func blurz{"blurz"}, blurx{"blurx"};
    if (range) {
      blurz(gx, gy, z, c) = binomial(in(gx, gy, z - 2), in(gx, gy, z - 1), in(gx, gy, z), in(gx, gy, z + 1),
                                     in(gx, gy, z + 2));
    } else {
      blurz(gx, gy, z, c) = in(gx, gy, z);
    }
    blurx(gx, gy, z, c) = binomial(blurz(gx - 2, gy, z, c), blurz(gx - 1, gy, z, c), blurz(gx, gy, z, c),
                                   blurz(gx + 1, gy, z, c), blurz(gx + 2, gy, z, c));
    blurred(gx, gy, z, c) = binomial(blurx(gx, gy - 2, z, c), blurx(gx, gy - 1, z, c), blurx(gx, gy, z, c),
                                     blurx(gx, gy + 1, z, c), blurx(gx, gy + 2, z, c));

    for (int d = 0; d < 3; d++) {
      input.dim(d).set_min(0);
      blurred.dim(d).set_bounds(input.dim(d).min(), input.dim(d).extent());
    }
    input.dim(3).set_bounds(0, 2);
    blurred.dim(3).set_bounds(input.dim(3).min(), input.dim(3).extent());

    Var gxo{"gxo"}, gyo{"gyo"}, gxi{"gxi"}, gyi{"gyi"}, zc{"zc"};
    if (get_target().has_gpu_feature()) {
      // 16 x 16 cells of one plane and channel per block, the two passes
      // staged on the block plus 2 cells each side.
      blurred.fuse(z, c, zc)
          .tile(gx, gy, gxo, gyo, gxi, gyi, 16, 16, TailStrategy::GuardWithIf)
          .reorder(gxi, gyi, gxo, gyo, zc)
          .gpu_blocks(gxo, gyo, zc)
          .gpu_threads(gxi, gyi);
      Var tx, ty, txi, tyi;
      blurz.compute_at(blurred, gxo).tile(gx, gy, tx, ty, txi, tyi, 16, 16, TailStrategy::GuardWithIf).gpu_threads(txi, tyi);
      blurx.compute_at(blurred, gxo).tile(gx, gy, tx, ty, txi, tyi, 16, 16, TailStrategy::GuardWithIf).gpu_threads(txi, tyi);
    } else {
      // Bands of 16 cell rows of one plane and channel per task.
      const int vec = natural_vector_size<float>();
      blurred.split(gy, gyo, gyi, 16, TailStrategy::GuardWithIf)
          .reorder(gx, gyi, gyo, z, c)
          .fuse(z, c, zc)
          .fuse(gyo, zc, zc)
          .parallel(zc)
          .vectorize(gx, vec, TailStrategy::GuardWithIf);
      blurx.compute_at(blurred, zc).vectorize(gx, vec, TailStrategy::GuardWithIf);
      blurz.compute_at(blurred, zc).vectorize(gx, vec, TailStrategy::GuardWithIf);
    }
  }
};

class Cumsum : public Generator<Cumsum> {
 public:
  Input<Buffer<float>> input{"input", 4};
  Output<Buffer<float>> normalized_cumsum{"normalized_cumsum", 3};

  void generate() {
    Var gx{"gx"}, gy{"gy"}, k{"k"};
    Expr NZ = input.dim(2).extent();
    // The running sum of the weights, S(0) = 0, S(k + 1) = S(k) + w(k).
    Func sums{"sums"};
    sums(gx, gy, k) = 0.0f;
    RDom r(0, NZ, "r");
    sums(gx, gy, r + 1) = sums(gx, gy, r) + input(gx, gy, r, 1);
    Expr kk = clamp(k, 0, NZ);
    normalized_cumsum(gx, gy, k) = select(k <= NZ, sums(gx, gy, kk), 0.0f) / sums(gx, gy, NZ);

    for (int d = 0; d < 3; d++) input.dim(d).set_min(0);
    input.dim(3).set_bounds(0, 2);
    for (int d = 0; d < 3; d++) normalized_cumsum.dim(d).set_min(0);

    if (get_target().has_gpu_feature()) {
      // One work item per cell keeps its running sums.
      Var gxo, gyo, gxi, gyi;
      normalized_cumsum.reorder(k, gx, gy).gpu_tile(gx, gy, gxo, gyo, gxi, gyi, 16, 16, TailStrategy::GuardWithIf);
      sums.compute_at(normalized_cumsum, gxi);
    } else {
      // On the calling thread, a row of cells at a time.
      const int vec = natural_vector_size<float>();
      normalized_cumsum.reorder(gx, k, gy).vectorize(gx, vec, TailStrategy::GuardWithIf);
      sums.compute_at(normalized_cumsum, gy).vectorize(gx, vec, TailStrategy::GuardWithIf);
      sums.update().vectorize(gx, vec, TailStrategy::GuardWithIf);
    }
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(LoglumConstructor, loglum_constructor)
HALIDE_REGISTER_GENERATOR(Blurrer, blurrer)
HALIDE_REGISTER_GENERATOR(Cumsum, cumsum)
