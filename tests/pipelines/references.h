// Plain references of the pipelines, written from their definitions rather
// than from the generators, for the processor and the OpenCL tests alike.
#pragma once

#include <array>
#include <cstdint>
#include "pipeline_test_support.h"

namespace pm_test {


constexpr float kInv65535 = 1.5259021893143654e-05f;

// Bayer: colour of a site (0 red, 1 green, 2 blue) for phase offset (dx, dy),
// and the demosaiced image of a w x h output with k spare bits and shift s;
// black levels of red, the greens of red rows, blue, the greens of blue rows.
int bayer_site_colour(int x, int y, int dx, int dy);
Buffer<uint16_t> bayer_reference(const Buffer<uint16_t> &raw, int w, int h, int dx, int dy, int k, int s,
                                 const std::array<int, 4> &black);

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


// Nazari demosaic of a w x h output; (ox, oy) is the green sample of a red row.
Buffer<uint16_t> nazari_reference(const Buffer<uint16_t> &raw, int w, int h, float normalize,
                                  const std::array<int, 4> &black, int ox, int oy);

// 4 x 1024 counts (channel, bin).
Buffer<uint32_t> histogram_reference(const Buffer<uint16_t> &in, const std::array<float, 3> &lum);
uint16_t normalized_count(uint32_t count, uint32_t largest);

// Output channel r of the column-major 3 x 3 transform, before clamping.
float color_transform_sum(const float *matrix, float p0, float p1, float p2, int r);

Buffer<float> grid_reference(const Buffer<uint16_t> &in, int gx, int gy, int gz, float r_sigma,
                             const std::array<float, 3> &lum);
Buffer<float> blur_reference(const Buffer<float> &grid, bool range);
Buffer<float> cumsum_reference(const Buffer<float> &grid, int oz);

Buffer<uint8_t> connectivity_reference(const Buffer<uint16_t> &in, float norm);
float fastlog_reference(float u);
Buffer<float> ratio_reference(const Buffer<uint16_t> &in, float inverse_max, const std::array<float, 3> &lum);
Buffer<float> field_mipmap_reference(const Buffer<float> &in, int ow, int oh);
Buffer<uint8_t> connectivity_mipmap_reference(const Buffer<uint8_t> &in, int ow, int oh);
Buffer<float> sweep_reference(bool use_input, const Buffer<float> &in, const Buffer<float> &knowns, float lambda,
                              const Buffer<uint8_t> &conn, int threshold, int ow, int oh);
Buffer<float> upsample_reference(const Buffer<float> &in, int ow, int oh);

// Elements of `got` farther than abs + rel * |want| from `want` (NaN matches
// only NaN); reports the first few.
int count_far(const Buffer<float> &got, const Buffer<float> &want, float abs, float rel, const char *what);
// Integer elements that differ by more than `tol`.
template <typename T>
int count_off_by_more(const Buffer<T> &got, const Buffer<T> &want, int tol, const char *what) {
  int bad = 0;
  got.for_each_element([&](const int *pos) {
    const int g = got(pos), w = want(pos);
    if (std::abs(g - w) > tol && ++bad <= 5) {
      ADD_FAILURE() << what << " at (" << pos[0] << ", " << pos[1] << ", " << pos[2] << "): got " << g
                    << ", want " << w;
    }
  });
  return bad;
}

}  // namespace pm_test

namespace pm_test {

// The learned denoiser's pipelines, written from their formulas.
struct BladeSelectionParams {
  float w0 = 0.5f, w1 = 0.5f;
  int orientations = 8, strengths = 3;
  float min_strength = 0.0f, max_strength = 0.3f;
  int coherences = 2;
  float min_coherence = 0.0f, max_coherence = 1.0f;
  int snrs = 3;
  float min_snr = 1.0f, max_snr = 40.0f;  // geometric buckets
  int soes = 3;
  float max_soe = 0.05f;
  float noise = 0.02f;
  bool quadruple = false, snr_buckets = false, soe_buckets = false;
};
// Filter indices of the output region (x0, y0, w, h), in absolute coordinates.
Buffer<uint16_t> blade_selection_reference(const Buffer<uint16_t> &in, const BladeSelectionParams &p, int x0, int y0,
                                           int w, int h);
Buffer<uint16_t> blade_multiscale_selection_reference(const Buffer<uint16_t> &in, const Buffer<uint16_t> &guide,
                                                      const BladeSelectionParams &p, int x0, int y0, int w, int h);
// bank(i, j, k) of size fs; guide bank 3 x 3 (empty for single-scale inference).
Buffer<uint16_t> blade_inference_reference(const Buffer<uint16_t> &in, const Buffer<uint16_t> *guide,
                                           const Buffer<uint16_t> &index, const Buffer<float> &bank,
                                           const Buffer<float> *guide_bank, int x0, int y0, int w, int h);

}  // namespace pm_test
