// Generator of the X-Trans demosaic: each missing colour is the mean of the
// samples of that colour among the immediate neighbours.
#include "Halide.h"
#include "pipelines/generators/staged_tiles.h"

namespace {

using namespace Halide;

class XTransNaive : public Generator<XTransNaive> {
 public:
  Input<Buffer<uint16_t>> cfa_image{"cfa_image", 2};
  Input<float> normalize{"normalize"};
  Input<uint16_t> black_levels_0{"black_levels_0"};
  Input<uint16_t> black_levels_1{"black_levels_1"};
  Input<uint16_t> black_levels_2{"black_levels_2"};
  Input<uint16_t> black_levels_3{"black_levels_3"};
  Input<int32_t> offset_x{"offset_x"};
  Input<int32_t> offset_y{"offset_y"};
  Output<Buffer<uint16_t>> rgb{"rgb", 3};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    // Colour (0 red, 1 green, 2 blue) of a raw position. The 6 x 6 period is the
    // 3 x 3 block G B R / R G G / B G G and its red-blue swap, alternating.
    const int block = (1 << 0) | (2 << 2) | (0 << 4) |   // G B R
                      (0 << 6) | (1 << 8) | (1 << 10) |  // R G G
                      (2 << 12) | (1 << 14) | (1 << 16); // B G G
    Func colour{"colour"};
    {
      Expr xm = (x - offset_x) % 6, ym = (y - offset_y) % 6;
      Expr code = (block >> (2 * ((ym % 3) * 3 + (xm % 3)))) & 3;
      Expr swapped = ((xm / 3 + ym / 3) & 1) == 1;
      colour(x, y) = select(swapped, 2 - code, code);
    }

    // Reads clamp to the nearest edge sample; the colour of a neighbour comes
    // from its unclamped position.
    Func sample{"sample"};
    sample(x, y) = cast<float>(cfa_image(clamp(x, 0, cfa_image.dim(0).max()), clamp(y, 0, cfa_image.dim(1).max())));

    const float third = 0.3333333432674408f;
    Expr sum = 0.0f, count = 0;
    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        if (dx == 0 && dy == 0) continue;
        // Green is taken from the four orthogonal neighbours only.
        const bool diagonal = dx != 0 && dy != 0;
        Expr take = colour(x + dx, y + dy) == c;
        if (diagonal) take = take && c != 1;
        sum = sum + select(take, sample(x + dx, y + dy), 0.0f);
        count = count + select(take, 1, 0);
      }
    }
    Expr mean = select(count == 2, sum * 0.5f, sum * third);
    Expr v = select(colour(x, y) == c, sample(x, y), mean);
    Expr black = cast<float>(select(c == 0, black_levels_0, c == 1, black_levels_1, black_levels_2));
    Expr out = (v - black) * normalize;
    rgb(x, y, c) = cast<uint16_t>(max(min(strict_float(out), 65535.0f), 0.0f));

    rgb.dim(0).set_min(0);
    rgb.dim(1).set_min(0);
    rgb.dim(2).set_bounds(0, 3);
    add_requirement(rgb.dim(0).extent() > 96 && rgb.dim(1).extent() > 96);

    // GPU: 16 x 16 tiles from an 18 x 18 staged block.
    pm_gen::schedule_staged_tiles(get_target(), rgb, sample, x, y, c, {16, 1, 64, 16, natural_vector_size<float>()});
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(XTransNaive, xtrans_naive)
