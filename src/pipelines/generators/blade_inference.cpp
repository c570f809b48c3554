// Generators of the learned denoiser's inference: every pixel filtered with the
// filter its filter index names, on the image alone or, in the multiscale form,
// with a 3 x 3 guide filter on the half-resolution guide added.
//
// The sums are strict, so every target of one kind gives the same pixels and a
// tile equals the same pixels of a whole-image call.
#include <cstdint>
#include <functional>

#include "Halide.h"

namespace {

using namespace Halide;

Expr sf(Expr e) { return strict_float(std::move(e)); }

// Σ over tap rows j (outer) and columns i (inner) of bank(i, j, k) × sample(i, j), as a loop.
Func filter_sum(const std::string &name, const Func &bank, const Expr &k, int size,
                const std::function<Expr(Expr, Expr)> &sample, const Var &x, const Var &y, const Var &c) {
  Func acc{name};
  RDom r(0, size, 0, size, name + "_taps");
  acc(x, y, c) = 0.0f;
  acc(x, y, c) = sf(acc(x, y, c) + bank(r.x, r.y, k) * sample(r.x, r.y));
  return acc;
}

// To nearest, halves up: truncation would darken every pixel by half a step on average.
Expr to_u16(const Expr &acc) { return cast<uint16_t>(sf(max(min(acc + 0.5f, 65535.0f), 0.0f))); }

void schedule(const Target &target, Func out, const std::vector<Func> &sums, const Var &x, const Var &y,
              const Var &c) {
  Var xo{"xo"}, yo{"yo"}, xi{"xi"}, yi{"yi"};
  out.bound(c, 0, 3).reorder(x, c, y);
  if (target.has_gpu_feature()) {
    out.reorder(c, x, y).gpu_tile(x, y, xo, yo, xi, yi, 32, 16, TailStrategy::GuardWithIf);
    for (Func f : sums) f.compute_at(out, xi).update().unroll(f.rvars()[0]);
  } else {
    out.split(y, yo, yi, 8, TailStrategy::GuardWithIf)
        .reorder(x, c, yi, yo)
        .unroll(c)
        .vectorize(x, 8, TailStrategy::GuardWithIf)
        .parallel(yo);
    for (Func f : sums) {
      f.compute_at(out, yi).vectorize(x, 8, TailStrategy::GuardWithIf);
      f.update().reorder(x, f.rvars()[0], f.rvars()[1]).vectorize(x, 8, TailStrategy::GuardWithIf);
    }
  }
}

// A filter number outside the bank reads the nearest filter, never outside.
Expr filter_number(const Expr &index, const Expr &count) { return clamp(cast<int>(index), 0, max(count - 1, 0)); }

class Inference : public Generator<Inference> {
 public:
  GeneratorParam<int> fs{"fs", 7};

  Input<Buffer<uint16_t>> observed_image{"observed_image", 3};
  Input<Buffer<uint16_t>> filter_index{"filter_index", 2};
  Input<Buffer<float>> filter_bank{"filter_bank", 3};
  Output<Buffer<uint16_t>> filtered_image{"filtered_image", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    const int r = (fs - 1) / 2;
    Expr xmin = observed_image.dim(0).min(), xmax = observed_image.dim(0).max();
    Expr ymin = observed_image.dim(1).min(), ymax = observed_image.dim(1).max();
    Func bank{"bank"};
    bank(x, y, c) = filter_bank(x, y, c);
    Expr k = filter_number(filter_index(x, y), filter_bank.dim(2).extent());
    Func acc = filter_sum("acc", bank, k, fs, [&](Expr i, Expr j) {
      return cast<float>(observed_image(clamp(x + i - r, xmin, xmax), clamp(y + j - r, ymin, ymax), c));
    }, x, y, c);
    filtered_image(x, y, c) = to_u16(acc(x, y, c));

    filter_bank.dim(0).set_bounds(0, fs).set_stride(1);
    filter_bank.dim(1).set_bounds(0, fs);
    filter_bank.dim(2).set_min(0);
    filter_index.dim(0).set_stride(1);
    filtered_image.dim(0).set_stride(1);
    observed_image.dim(0).set_stride(1);
    schedule(get_target(), filtered_image, {acc}, x, y, c);
  }
};

class MultiscaleInference : public Generator<MultiscaleInference> {
 public:
  GeneratorParam<int> ifs{"ifs", 7};

  Input<Buffer<uint16_t>> input{"input", 3};
  Input<Buffer<uint16_t>> guide{"guide", 3};
  Input<Buffer<float>> input_filter_bank{"input_filter_bank", 3};
  Input<Buffer<float>> guide_filter_bank{"guide_filter_bank", 3};
  Input<Buffer<uint16_t>> filter_index{"filter_index", 2};
  Output<Buffer<uint16_t>> filtered_image{"filtered_image", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    const int r = (ifs - 1) / 2;
    Expr xmin = input.dim(0).min(), xmax = input.dim(0).max();
    Expr ymin = input.dim(1).min(), ymax = input.dim(1).max();
    Expr gxmin = guide.dim(0).min(), gxmax = guide.dim(0).max();
    Expr gymin = guide.dim(1).min(), gymax = guide.dim(1).max();
    Func ibank{"ibank"}, gbank{"gbank"};
    ibank(x, y, c) = input_filter_bank(x, y, c);
    gbank(x, y, c) = guide_filter_bank(x, y, c);
    Expr k = filter_number(filter_index(x, y), input_filter_bank.dim(2).extent());
    Func A = filter_sum("input_response", ibank, k, ifs, [&](Expr i, Expr j) {
      return cast<float>(input(clamp(x + i - r, xmin, xmax), clamp(y + j - r, ymin, ymax), c));
    }, x, y, c);
    Expr gx = x >> 1, gy = y >> 1;
    Func B = filter_sum("guide_response", gbank, k, 3, [&](Expr i, Expr j) {
      return cast<float>(guide(clamp(gx + i - 1, gxmin, gxmax), clamp(gy + j - 1, gymin, gymax), c));
    }, x, y, c);
    filtered_image(x, y, c) = to_u16(sf(A(x, y, c) + B(x, y, c)));

    filter_index.dim(0).set_stride(1);
    filtered_image.dim(0).set_stride(1);
    guide.dim(0).set_stride(1);
    guide_filter_bank.dim(0).set_bounds(0, 3).set_stride(1);
    guide_filter_bank.dim(1).set_bounds(0, 3);
    guide_filter_bank.dim(2).set_bounds(0, input_filter_bank.dim(2).extent());
    input.dim(0).set_stride(1);
    input_filter_bank.dim(0).set_bounds(0, ifs).set_stride(1);
    input_filter_bank.dim(1).set_bounds(0, ifs);
    input_filter_bank.dim(2).set_min(0);
    schedule(get_target(), filtered_image, {A, B}, x, y, c);
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(Inference, blade_inference)
HALIDE_REGISTER_GENERATOR(MultiscaleInference, blade_multiscale_inference)
