// Generators of the upload formats of the develop view: luminance-normalised
// YCoCg words (Y16CoCg8, Y12CoCg10) and RGB with an alpha channel.
#include "Halide.h"

namespace {

using namespace Halide;

float from_bits(uint32_t bits) {
  float f;
  static_assert(sizeof f == sizeof bits);
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

class RGB16ToYCoCg : public Generator<RGB16ToYCoCg> {
 public:
  enum class Format { Y16CoCg8, Y12CoCg10 };
  GeneratorParam<Format> format{
      "format", Format::Y16CoCg8, {{"Y16CoCg8", Format::Y16CoCg8}, {"Y12CoCg10", Format::Y12CoCg10}}};

  Input<Buffer<uint16_t>> input{"input", 3};
  Output<Buffer<uint32_t>> output{"output", 2};

  void generate() {
    Var x{"x"}, y{"y"};
    input.dim(2).set_bounds(0, 3);

    const bool y16 = format == Format::Y16CoCg8;
    // The shader unpacks with these exact single-precision constants.
    const float ys = from_bits(y16 ? 0x477FFF00u : 0x457FEFFCu);
    const float m = from_bits(y16 ? 0x37800000u : 0x39800000u);
    const float cgs = from_bits(y16 ? 0x437EFFBEu : 0x447FBFF0u);
    const float cos = from_bits(y16 ? 0x427EFFBEu : 0x437FBFF0u);
    const float o = from_bits(y16 ? 0x42FFFFBFu : 0x43FFFFF0u);
    const float k = from_bits(0x37800080u);
    const int y_shift = y16 ? 16 : 20, cg_shift = y16 ? 8 : 10;

    // Each step is strict: the simplifier must not merge R k + B k into
    // (R + B) k, which rounds differently.
    auto S = [](Expr e) { return strict_float(std::move(e)); };
    Expr r = S(cast<float>(input(x, y, 0)) * k);
    Expr g = S(cast<float>(input(x, y, 1)) * k);
    Expr b = S(cast<float>(input(x, y, 2)) * k);
    Expr q = S(S(r + b) * 0.25f);
    Expr h = S(g * 0.5f);
    Expr lum = S(q + h);
    Expr yc = cast<uint32_t>(S(S(lum * ys) + 0.5f));
    Expr s = S(0.5f / max(S(h + q), m));
    Expr cgc = cast<uint32_t>(S(S(S(s * S(h - q)) * cgs) + o));
    Expr coc = cast<uint32_t>(S(S(S(s * S(r - b)) * cos) + o));
    output(x, y) = (yc << y_shift) | (cgc << cg_shift) | coc;

    // 16 x 16 tiles, the last one shifted inward: at least 16 x 16.
    Var xo, yo, xi, yi;
    if (get_target().has_gpu_feature()) {
      output.gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::ShiftInwards);
    } else {
      output.tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::ShiftInwards)
          .vectorize(xi, 8)
          .parallel(yo);
    }
  }
};

class InterleaveInsertAlpha : public Generator<InterleaveInsertAlpha> {
 public:
  Input<Buffer<uint16_t>> input{"input", 3};
  Output<Buffer<uint16_t>> output{"output", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    input.dim(2).set_bounds(0, 3);
    output(x, y, c) = select(c < 3, input(x, y, min(c, 2)), cast<uint16_t>(0));
    output.dim(0).set_stride(output.dim(2).extent());
    output.dim(2).set_stride(1);
    output.dim(2).set_bounds(0, 4);

    // Edge tiles guarded: no minimum size.
    Var xo, yo, xi, yi;
    output.unroll(c);
    if (get_target().has_gpu_feature()) {
      output.reorder(c, x, y).gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::GuardWithIf);
    } else {
      output.split(x, xo, xi, 8, TailStrategy::GuardWithIf)
          .reorder(xi, c, xo, y)
          .vectorize(xi)
          .parallel(y);
    }
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(RGB16ToYCoCg, rgb16_to_ycocg)
HALIDE_REGISTER_GENERATOR(InterleaveInsertAlpha, interleave_rgb16_insert_alpha)
