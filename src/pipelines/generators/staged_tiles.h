// schedule_staged_tiles: the schedule the demosaic generators share. Output
// tiles shifted inward at the image edge (so a tile is the smallest image),
// each reading a block of samples staged once per tile.
#pragma once

#include "Halide.h"

namespace pm_gen {

struct StagedTiles {
  int gpu_tile;       // square tile of one GPU block
  int gpu_quad;       // pixels per GPU work item in x and y (1 or 2)
  int cpu_w, cpu_h;   // tile of one processor task
  int vector_lanes;   // processor vector width
};

// `output` is (x, y, c) with a fixed channel count; `staged` is (x, y).
inline void schedule_staged_tiles(const Halide::Target &target, Halide::Func output, Halide::Func staged,
                                  const Halide::Var &x, const Halide::Var &y, const Halide::Var &c,
                                  const StagedTiles &t) {
  using Halide::TailStrategy;
  Halide::Var xo{"xo"}, yo{"yo"}, xi{"xi"}, yi{"yi"};
  output.reorder(x, c, y);
  if (target.has_gpu_feature()) {
    Halide::Var xq{"xq"}, yq{"yq"};
    output.tile(x, y, xo, yo, xi, yi, t.gpu_tile, t.gpu_tile, TailStrategy::ShiftInwards)
        .tile(xi, yi, xq, yq, t.gpu_quad, t.gpu_quad)
        .reorder(xq, yq, c, xi, yi, xo, yo)
        .unroll(xq)
        .unroll(yq)
        .unroll(c)
        .gpu_blocks(xo, yo)
        .gpu_threads(xi, yi);
    // The staged block is larger than the thread block: loop over it in
    // thread-block-sized chunks.
    const int threads = t.gpu_tile / t.gpu_quad;
    Halide::Var sx, sy, sxi, syi;
    staged.compute_at(output, xo)
        .tile(x, y, sx, sy, sxi, syi, threads, threads, TailStrategy::GuardWithIf)
        .gpu_threads(sxi, syi);
  } else {
    output.tile(x, y, xo, yo, xi, yi, t.cpu_w, t.cpu_h, TailStrategy::ShiftInwards)
        .reorder(xi, c, yi, xo, yo)
        .unroll(c)
        .vectorize(xi, t.vector_lanes)
        .parallel(yo);
    staged.compute_at(output, xo).vectorize(x, t.vector_lanes, TailStrategy::GuardWithIf);
  }
}

}  // namespace pm_gen
