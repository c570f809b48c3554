// Plain references of the pipelines, written from their definitions rather
// than from the generators, for the processor and the OpenCL tests alike.
#pragma once

#include <array>
#include <cstdint>

#include "pipeline_test_support.h"

namespace pm_test {

constexpr float kInv65535 = 1.5259021893143654e-05f;

// Bayer: colour of a site (0 red, 1 green, 2 blue) for phase offset (dx, dy),
// and the demosaiced image of a w x h output with k spare bits and shift s.
int bayer_site_colour(int x, int y, int dx, int dy);
Buffer<uint16_t> bayer_reference(const Buffer<uint16_t> &raw, int w, int h, int dx, int dy, int k, int s,
                                 const std::array<int, 3> &black);

// X-Trans with the pattern origin at (ox, oy).
int xtrans_colour(int x, int y, int ox, int oy);
Buffer<uint16_t> xtrans_reference(const Buffer<uint16_t> &cfa, int w, int h, float normalize, const int black[3],
                                  int ox, int oy);

// Bilinear sample of output pixel (x, y, c) of an ow x oh resize, before the
// conversion to the output type.
float resize_reference(const Buffer<uint16_t> &in, int ow, int oh, int x, int y, int c);

struct YCoCgFormat {
  float ys, m, cgs, cos, o;
  int y_shift, cg_shift;
};
extern const YCoCgFormat kY16CoCg8, kY12CoCg10;
uint32_t ycocg_reference(const YCoCgFormat &f, uint16_t R, uint16_t G, uint16_t B);

}  // namespace pm_test
