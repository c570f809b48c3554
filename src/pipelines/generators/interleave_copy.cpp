// Generators of the layout copies between interleaved and planar 16-bit images.
#include "Halide.h"

namespace {

using namespace Halide;

void make_interleaved(OutputImageParam p) {
  p.dim(0).set_stride(p.dim(2).extent());
  p.dim(2).set_stride(1);
}

class CopyFromInterleaved : public Generator<CopyFromInterleaved> {
 public:
  Input<Buffer<uint16_t>> input{"input", 3};
  Output<Buffer<uint16_t>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    make_interleaved(input);
    output(x, y, c) = input(x, y, c);

    if (get_target().has_gpu_feature()) {
      // One launch per channel; edges guarded, so no minimum size.
      Var xo, yo, xi, yi;
      output.gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::GuardWithIf);
    } else {
      // Plane after plane; blocks of 4 rows for the parallel-for and runs of 8,
      // both shifted inward at the edge: at least 8 x 4.
      Var yo, yi;
      output.split(y, yo, yi, 4, TailStrategy::ShiftInwards)
          .parallel(yo)
          .vectorize(x, 8, TailStrategy::ShiftInwards);
      for (int n : {3, 4}) {
        output.specialize(input.dim(0).stride() == n);
      }
    }
  }
};

class CopyToInterleaved : public Generator<CopyToInterleaved> {
 public:
  Input<Buffer<uint16_t>> input{"input", 3};
  Output<Buffer<uint16_t>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    output(x, y, c) = input(x, y, c);
    make_interleaved(output);

    // All channels of a run of 8 pixels together; dedicated 3- and 4-channel
    // paths, the general one for other counts.
    Var yo, yi, xo, xi;
    output.reorder(c, x, y)
        .split(y, yo, yi, 4, TailStrategy::ShiftInwards)
        .parallel(yo)
        .split(x, xo, xi, 8, TailStrategy::ShiftInwards)
        .reorder(c, xi, xo, yi, yo);
    for (int n : {3, 4}) {
      output.specialize(output.dim(2).extent() == n && output.dim(2).min() == 0)
          .reorder(xi, c, xo, yi, yo)
          .vectorize(xi)
          .unroll(c);
    }
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(CopyFromInterleaved, copy_from_interleaved)
HALIDE_REGISTER_GENERATOR(CopyToInterleaved, copy_to_interleaved)
