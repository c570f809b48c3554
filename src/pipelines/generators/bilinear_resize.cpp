// Generators of the bilinear resizers: a planar 16-bit image to any size,
// as 16-bit or as floats scaled to 0..1.
#include "Halide.h"
#include "pipelines/generators/output_extent.h"

namespace {

using namespace Halide;

class BilinearResizer : public Generator<BilinearResizer> {
 public:
  GeneratorParam<bool> float_output{"float_output", false};

  Input<Buffer<uint16_t>> input{"input", 3};
  Output<Buffer<>> output{"output", 3};

  void configure() { output.set_type(float_output ? Float(32) : UInt(16)); }

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};

    // Scales and weights in single precision exactly as written: no contraction
    // into fused multiply-adds on the processor targets.
    pm_gen::OutputExtent out_w{"output_width"}, out_h{"output_height"};
    Expr sx = strict_float(cast<float>(input.dim(0).extent()) / cast<float>(Expr(out_w)));
    Expr sy = strict_float(cast<float>(input.dim(1).extent()) / cast<float>(Expr(out_h)));

    Func col{"col"};
    Expr t = strict_float((cast<float>(x) + 0.5f) * sx);
    Expr fx0 = floor(strict_float(t - 0.5f));
    col(x) = Tuple(clamp(cast<int>(fx0), input.dim(0).min(), input.dim(0).max()),
                   clamp(cast<int>(ceil(strict_float(t - 0.5f))), input.dim(0).min(), input.dim(0).max()),
                   strict_float(1.5f - (t - fx0)), strict_float((t - fx0) - 0.5f));
    Func row{"row"};
    Expr u = strict_float((cast<float>(y) + 0.5f) * sy);
    Expr fy0 = floor(strict_float(u - 0.5f));
    row(y) = Tuple(clamp(cast<int>(fy0), input.dim(1).min(), input.dim(1).max()),
                   clamp(cast<int>(ceil(strict_float(u - 0.5f))), input.dim(1).min(), input.dim(1).max()),
                   strict_float((fy0 - u) + 1.5f), strict_float((u - fy0) - 0.5f));

    Expr x0 = col(x)[0], x1 = col(x)[1], wx0 = col(x)[2], wx1 = col(x)[3];
    Expr y0 = row(y)[0], y1 = row(y)[1], wy0 = row(y)[2], wy1 = row(y)[3];
    auto in = [&](Expr xx, Expr yy) { return cast<float>(input(xx, yy, c)); };
    Expr v = strict_float(wy0 * (wx0 * in(x0, y0) + wx1 * in(x1, y0)) +
                          wy1 * (wx0 * in(x0, y1) + wx1 * in(x1, y1)));
    if (float_output) {
      output(x, y, c) = strict_float(v * 1.5259021893143654e-05f);
    } else {
      // To nearest (halves up): an exact halving gives the rounded 2 x 2 mean,
      // so levels of detail keep their brightness.
      output(x, y, c) = cast<uint16_t>(clamp(strict_float(v + 0.5f), 0.0f, 65535.0f));
    }

    out_w.bind({col}, output.dim(0).extent());
    out_h.bind({row}, output.dim(1).extent());
    input.dim(2).set_min(0);
    input.dim(2).set_extent(output.dim(2).extent());

    // No schedule may impose a minimum size: every split guards its tail.
    if (get_target().has_gpu_feature()) {
      Var xo, yo, xi, yi;
      output.gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::GuardWithIf);
    } else {
      Var yo, yi;
      const int vec = natural_vector_size<float>();
      col.compute_root().vectorize(x, vec, TailStrategy::GuardWithIf);
      row.compute_root();
      output.split(y, yo, yi, 8, TailStrategy::GuardWithIf)
          .parallel(yo)
          .vectorize(x, vec, TailStrategy::GuardWithIf);
    }
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(BilinearResizer, bilinear_resizer)
