// Generator of the detector inputs: a 3 x 3 linear colour transform, clamped to
// [0, 1] and square-rooted, as planar floats or as interleaved 8-bit values.
#include <cstring>

#include "Halide.h"

namespace {

using namespace Halide;

float from_bits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

class LinearColorTransformSqrt : public Generator<LinearColorTransformSqrt> {
 public:
  GeneratorParam<bool> output_u8{"output_u8", false};

  Input<Buffer<>> buffer{"buffer", 3};
  Input<Buffer<float>> matrix{"matrix", 1};
  Output<Buffer<>> output{"output", 3};

  void configure() {
    buffer.set_type(output_u8 ? UInt(16) : Float(32));
    output.set_type(output_u8 ? UInt(8) : Float(32));
  }

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    // The matrix is stored by columns: matrix[r + 3k] weighs input k in output r.
    auto in = [&](int k) { return cast<float>(buffer(x, y, k)); };
    Expr s = (matrix(c) * in(0) + matrix(c + 3) * in(1)) + matrix(c + 6) * in(2);
    if (output_u8) {
      const float k = from_bits(0x37800080u);      // nearest to 1/65535
      const float scale = from_bits(0x437FE666u);  // 255.9: 1.0 gives 255
      Expr v = max(min(s * k, 1.0f), 0.0f);
      output(x, y, c) = cast<uint8_t>(sqrt(v) * scale);
      output.dim(0).set_stride(3);
      output.dim(2).set_stride(1);
      output.dim(1).set_stride(output.dim(0).extent() * 3);
    } else {
      output(x, y, c) = sqrt(max(min(s, 1.0f), 0.0f));
    }
    output.dim(2).set_bounds(0, 3);

    // The last tile or vector of a row is shifted inward: the output must be
    // at least 16 x 16 on a GPU and 8 wide on the processor.
    output.bound(c, 0, 3).reorder(c, x, y).unroll(c);
    Var xo, yo, xi, yi;
    if (get_target().has_gpu_feature()) {
      output.gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::ShiftInwards);
    } else {
      output.split(y, yo, yi, 8, TailStrategy::GuardWithIf)
          .vectorize(x, 8, TailStrategy::ShiftInwards)
          .parallel(yo);
    }
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(LinearColorTransformSqrt, linear_color_transform_sqrt)
