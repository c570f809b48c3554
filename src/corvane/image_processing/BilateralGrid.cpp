/*
 * Builds a bilateral grid from an image by running Halide pipelines one after another.
 * construct_bilateral_grid sizes the grid, fills it from the image, then blurs it twice and
 * accumulates the result along the range axis. Each step reads the buffer left by the one before,
 * so the methods depend on their order. An output is allocated with its source's kinds of memory,
 * which passes the image's choice down the chain.
 */
#include "corvane/image_processing/BilateralGrid.h"

#include <cmath>

#include "base/log.h"
#include "pipelines/develop_entry_points.h"
#include "pipelines/pipeline_error.h"

namespace corvane::image_processing {

namespace {

// The pipeline entry points take non-const pointers even for their inputs, hence the cast.
halide_buffer_t *raw(const halide_buffer_t &b) { return const_cast<halide_buffer_t *>(&b); }

// A buffer of the given extents with the kinds of memory `like` has.
template <typename T, int N>
Result<HalideBuffer<T, N>> allocated_like(const halide_buffer_t &like, const std::array<int32_t, N> &extents) {
  HalideBuffer<T, N> b(extents);
  if (const int code = b.allocate(like, false); code != 0)
    return Error("pipeline", "bilateral grid buffer not allocated", code, "halide device error");
  return b;
}

}  // namespace

// The new buffer replaces the member only after its allocation succeeded; a failed allocation
// leaves the earlier blurred in place.
Result<void> BilateralGrid::blur_spatially_and_range() {
  Result<HalideBuffer<float, 4>> b = allocated_like<float, 4>(
      grid, {grid.dim[0].extent, grid.dim[1].extent, grid.dim[2].extent, grid.dim[3].extent});
  if (!b) return std::move(b).error();
  blurred = std::move(b).value();
  return pipelines::pipeline_result(corvane_bilateral_grid_blurrer_spatially_and_range(raw(grid), raw(blurred)),
                                    "pipeline", "bilateral grid blur failed");
}

// Takes its extents from blurred, so blur_spatially_and_range must have run before.
Result<void> BilateralGrid::blur_spatially() {
  Result<HalideBuffer<float, 4>> b = allocated_like<float, 4>(
      blurred, {blurred.dim[0].extent, blurred.dim[1].extent, blurred.dim[2].extent, blurred.dim[3].extent});
  if (!b) return std::move(b).error();
  blurred_twice = std::move(b).value();
  return pipelines::pipeline_result(corvane_bilateral_grid_blurrer_spatially(raw(blurred), raw(blurred_twice)),
                                    "pipeline", "bilateral grid spatial blur failed");
}

Result<void> BilateralGrid::compute_cumsum(bool from_blurred) {
  const HalideBuffer<float, 4> &source = from_blurred ? blurred_twice : grid;
  // One more slice than there are bins, because a cumulative sum has a value at each bin edge: 7
  // bins give 8 slices. With from_blurred set, blurred_twice must already be filled.
  Result<HalideBuffer<float, 3>> b =
      allocated_like<float, 3>(source, {source.dim[0].extent, source.dim[1].extent, source.dim[2].extent + 1});
  if (!b) return std::move(b).error();
  cumsum = std::move(b).value();
  return pipelines::pipeline_result(corvane_bilateral_grid_cumsum(raw(source), raw(cumsum)), "pipeline",
                                    "bilateral grid cumulative sum failed");
}

Result<BilateralGrid> construct_bilateral_grid(const HalideBuffer<uint16_t, 3> &image, float lum_r, float lum_g,
                                               float lum_b, float expansion_factor, float range_sigma) {
  spdlog::logger &cv = log::cv();
  const float sum = lum_r + lum_g + lum_b;
  cv.debug("RGB coeffs: {},{},{}  sum: {}", lum_r, lum_g, lum_b, sum);
  // A sum off by more than 0.001 is reported but not corrected; the coefficients go on as given.
  if (std::abs(sum - 1.0f) > 0.001f)
    cv.warn("Luminance coefficients do not sum to 1! {} + {} + {} = {}", lum_r, lum_g, lum_b, sum);

  const int32_t W = image.dim[0].extent, H = image.dim[1].extent;
  // Written as a negated comparison so that a NaN sigma is refused along with zero and negative
  // ones, before it is divided by.
  if (W < 1 || H < 1 || !(range_sigma > 0.0f))
    return Error("pipeline", fmt::format("No bilateral grid of a {}x{} image with range sigma {}", W, H, range_sigma));
  BilateralGrid g;
  // Rounding up gives a partly covered cell at the edge its own place: a width of 100 makes 12.5,
  // so 13 cells.
  const int32_t w = int32_t(std::ceil(float(W) * 0.125f));
  const int32_t h = int32_t(std::ceil(float(H) * 0.125f));
  const int32_t bins = int32_t(std::ceil(1.0 / double(range_sigma)));
  Result<HalideBuffer<float, 4>> grid = allocated_like<float, 4>(image, {w, h, bins, 2});
  if (!grid) return std::move(grid).error();
  g.grid = std::move(grid).value();
  cv.debug("Bilateral grid: {} x {} x {} x {}", w, h, bins, 2);
  // The sigma is refitted to the whole number of bins: 0.15 asks for 6.67 bins, gets 7, and
  // becomes 1/7, about 0.143. The pipeline below must get this value, not the argument.
  g.range_sigma = 1.0f / float(bins);
  cv.debug("Adjusted range sigma to: {}", g.range_sigma);
  cv.debug("Fractional part after dividing by spatial sigma:");
  const float fw = float(W) / 8.0f, fh = float(H) / 8.0f;
  cv.debug("  width ({}) % {} = {}", W, 8, fw - std::floor(fw));
  cv.debug("  height ({}) % {} = {}", H, 8, fh - std::floor(fh));
  // The share of the cells' span that the image fills: 100 pixels in 13 cells give 100 / 104,
  // about 0.96.
  g.sample_correction_factor = Eigen::Vector2f(float(W) / float(w * 8), float(H) / float(8 * h));
  cv.debug("sampling correction factors: {} {}", g.sample_correction_factor.x(), g.sample_correction_factor.y());

  // Scaling the three coefficients applies the expansion factor within the luminance sum, so the
  // image needs no pass of its own.
  Result<void> built = pipelines::pipeline_result(
      corvane_bilateral_grid_loglum_constructor_8(raw(image), g.range_sigma, lum_r * expansion_factor,
                                                  lum_g * expansion_factor, lum_b * expansion_factor, g.grid.raw()),
      "pipeline", "bilateral grid constructor failed");
  if (!built) return std::move(built).error();
  // The order is fixed: the second blur reads blurred and the sum reads blurred_twice. The first
  // failure ends the construction and the partial grid is dropped.
  if (Result<void> r = g.blur_spatially_and_range(); !r) return r.error();
  if (Result<void> r = g.blur_spatially(); !r) return r.error();
  if (Result<void> r = g.compute_cumsum(true); !r) return r.error();
  return g;
}

}  // namespace corvane::image_processing
