// Generators of the quarter and half turns of a planar 3-channel 16-bit image.
// All targets compute on the host, on the calling thread.
#include "Halide.h"

namespace {

using namespace Halide;

class Rotate : public Generator<Rotate> {
 public:
  enum class Turn { CW, CCW, UD };
  GeneratorParam<Turn> turn{"turn", Turn::CW, {{"cw", Turn::CW}, {"ccw", Turn::CCW}, {"ud", Turn::UD}}};

  Input<Buffer<uint16_t>> input{"input", 3};
  Output<Buffer<uint16_t>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    Expr w = input.dim(0).extent(), h = input.dim(1).extent();
    if (turn == Turn::UD) {
      output(x, y, c) = input(w - 1 - x, h - 1 - y, c);
      output.dim(0).set_bounds(0, w);
      output.dim(1).set_bounds(0, h);
      // Reversed runs of 8, the last run shifted inward: at least 8 wide.
      output.vectorize(x, 8, TailStrategy::ShiftInwards);
    } else {
      if (turn == Turn::CW) {
        output(x, y, c) = input(y, h - 1 - x, c);
      } else {
        output(x, y, c) = input(w - 1 - y, x, c);
      }
      output.dim(0).set_bounds(0, h);
      output.dim(1).set_bounds(0, w);
      // Square 16 x 16 tiles, the last one shifted inward: at least 16 x 16.
      Var xo, yo, xi, yi;
      output.tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::ShiftInwards).vectorize(xi, 8);
    }
    output.dim(2).set_bounds(0, 3);
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(Rotate, rotate)
