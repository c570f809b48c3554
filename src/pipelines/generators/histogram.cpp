// Generators of the image statistics: a 1024-bin histogram of three 16-bit
// channels and their weighted luminance, and its scaling to 16 bits.
#include "Halide.h"

namespace {

using namespace Halide;

class HistogramU16 : public Generator<HistogramU16> {
 public:
  Input<Buffer<uint16_t>> input{"input", 3};
  Input<float> lum_coeffs_0{"lum_coeffs_0"};
  Input<float> lum_coeffs_1{"lum_coeffs_1"};
  Input<float> lum_coeffs_2{"lum_coeffs_2"};
  Output<Buffer<uint32_t>> histogram{"histogram", 2};

  void generate() {
    Var c{"c"}, b{"b"}, u{"u"};
    input.dim(2).set_bounds(0, 3);

    // r.x the histogram channel, then the pixel.
    RDom r(0, 4, input.dim(0).min(), input.dim(0).extent(), input.dim(1).min(), input.dim(1).extent(), "r");
    Expr v0 = input(r.y, r.z, 0), v1 = input(r.y, r.z, 1), v2 = input(r.y, r.z, 2);
    Expr lum = strict_float((lum_coeffs_0 * cast<float>(v0) + lum_coeffs_1 * cast<float>(v1)) +
                            lum_coeffs_2 * cast<float>(v2));
    // Out-of-range luminance counts in the nearest end bin rather than
    // wrapping, and a NaN one in bin 0: the bin is a store index.
    Expr lum16 = cast<uint16_t>(strict_float(select(lum > 0.0f, min(lum, 65535.0f), 0.0f)));
    Expr value = select(r.x == 0, v0, r.x == 1, v1, r.x == 2, v2, lum16);
    Expr bin = cast<int>(value >> 6);

    histogram(c, b) = cast<uint32_t>(0);
    histogram(r.x, bin) += cast<uint32_t>(1);
    histogram.dim(0).set_bounds(0, 4).set_stride(1);
    histogram.dim(1).set_bounds(0, 1024).set_stride(4);
    add_requirement(input.dim(0).extent() >= 17 && input.dim(1).extent() >= 17);

    if (get_target().has_gpu_feature()) {
      // A clearing kernel, then one work item per pixel adding atomically.
      Var bo, bi;
      histogram.gpu_tile(b, bo, bi, 64);
      RVar rxo{"rxo"}, rxi{"rxi"}, ryo{"ryo"}, ryi{"ryi"};
      histogram.update()
          .atomic()
          .split(r.y, rxo, rxi, 16)
          .split(r.z, ryo, ryi, 16)
          .reorder(r.x, rxi, ryi, rxo, ryo)
          .unroll(r.x)
          .gpu_blocks(rxo, ryo)
          .gpu_threads(rxi, ryi);
    } else {
      // Strips of rows count into private tables, which are then added up.
      RVar ro{"ro"}, ri{"ri"};
      Func strips = histogram.update().split(r.z, ro, ri, 32).rfactor(ro, u);
      Var cb{"cb"};
      strips.compute_root().fuse(c, b, cb).vectorize(cb, 8, TailStrategy::GuardWithIf).parallel(u);
      strips.update().unroll(r.x).parallel(u);
      histogram.fuse(c, b, cb).vectorize(cb, 8, TailStrategy::GuardWithIf);
      histogram.update().fuse(c, b, cb).vectorize(cb, 8, TailStrategy::GuardWithIf);
    }
  }
};

class NormalizeHistogram : public Generator<NormalizeHistogram> {
 public:
  Input<Buffer<uint32_t>> input_histogram{"input_histogram", 2};
  Output<Buffer<uint16_t>> output_histogram{"output_histogram", 2};

  void generate() {
    Var c{"c"}, b{"b"};
    input_histogram.dim(0).set_bounds(0, 4).set_stride(1);
    // A positive multiple of 256 bins.
    input_histogram.dim(1).set_min(0).set_extent(max(input_histogram.dim(1).extent() / 256, 1) * 256);
    Expr bins = input_histogram.dim(1).extent();

    RDom r(0, bins, "r");
    Func largest{"largest"};
    largest(c) = maximum(input_histogram(c, r));
    // The quotient first, then the product: so the fullest bin is 65535 or 65534.
    Expr scale = strict_float(65535.0f / cast<float>(largest(c)));
    Expr scaled = strict_float(scale * cast<float>(input_histogram(c, b)));
    // An empty channel stays empty instead of dividing by zero.
    output_histogram(c, b) = select(largest(c) == 0, cast<uint16_t>(0), cast<uint16_t>(scaled));

    output_histogram.dim(0).set_bounds(0, 4);
    output_histogram.dim(1).set_bounds(0, input_histogram.dim(1).extent());
    output_histogram.bound(c, 0, 4);

    if (get_target().has_gpu_feature()) {
      Var co, ci, bo, bi;
      largest.compute_root().gpu_tile(c, co, ci, 4);
      output_histogram.unroll(c).gpu_tile(b, bo, bi, 64, TailStrategy::GuardWithIf);
    } else {
      largest.compute_root();
      Var cb{"cb"};
      output_histogram.fuse(c, b, cb).vectorize(cb, 8, TailStrategy::GuardWithIf);
    }
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(HistogramU16, histogram_u16)
HALIDE_REGISTER_GENERATOR(NormalizeHistogram, normalize_histogram)
