/*
 * Builds a per-pixel field of log colour ratios with a confidence by relaxing an estimate over a
 * pyramid of image sizes. The ratios and the connectivity map are extracted once at full size and
 * then halved step by step, so knowns[k] and links[k] describe level k. A downward pass relaxes
 * the estimate at a level before shrinking it to the next, and an upward pass relaxes it from the
 * coarsest level back to full size. The estimate and a scratch buffer swap roles after each
 * relaxation call. Images below the minimum size are padded, sent through the same function and
 * cut back.
 */
#include "corvane/image_processing/HighlightRatioMap.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "pipelines/develop_entry_points.h"
#include "pipelines/pipeline_error.h"

namespace corvane::image_processing {

namespace {

// The pipeline entry points take mutable buffer pointers even for their inputs, hence the cast for
// the const source image.
halide_buffer_t *raw(const halide_buffer_t &b) { return const_cast<halide_buffer_t *>(&b); }

Result<void> check(int code, const char *what) {
  return pipelines::pipeline_result(code, "pipeline", std::string("highlight-ratio map: ") + what + " failed");
}

// A planar buffer with the kinds of memory of the source image.
template <typename T>
Result<HalideBuffer<T, 3>> allocated_like(const halide_buffer_t &like, int32_t w, int32_t h, int32_t c) {
  HalideBuffer<T, 3> b(w, h, c);
  if (const int code = b.allocate(like, false); code != 0)
    return Error("pipeline", "highlight-ratio map buffer not allocated", code, "halide device error");
  return b;
}

// The pipelines work on whole tiles of at least 32 x 16 pixels. A smaller level is computed
// with its edges repeated up to that size, and the field cut back to the level.
constexpr int32_t k_min_width = 32, k_min_height = 16;

// Sweeps of one fused relaxation call.
constexpr int32_t k_fused_sweeps = 10;

// Clamps each coordinate to the last column or row: with W = 20, x = 25 reads column 19. The
// source is read through its own strides, the result is densely planar. It reads host memory and
// three channels, which the caller has to check first.
HalideBuffer<uint16_t, 3> padded(const HalideBuffer<uint16_t, 3> &image, int32_t w, int32_t h) {
  HalideBuffer<uint16_t, 3> out(w, h, 3);
  out.allocate_host();
  const int32_t W = image.dim[0].extent, H = image.dim[1].extent;
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        out.data()[x + w * (y + h * c)] = image.data()[std::min(x, W - 1) * image.dim[0].stride +
                                                       std::min(y, H - 1) * image.dim[1].stride +
                                                       c * image.dim[2].stride];
  return out;
}

// Keeps the top left w x h pixels of all four channels. That is where the image lies, because
// padded() extends it to the right and downwards only.
HalideBuffer<float, 3> cut(const HalideBuffer<float, 3> &field, int32_t w, int32_t h) {
  HalideBuffer<float, 3> out(w, h, 4);
  out.allocate_host();
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        out.data()[x + w * (y + h * c)] =
            field.data()[x * field.dim[0].stride + y * field.dim[1].stride + c * field.dim[2].stride];
  return out;
}

}  // namespace

// Halves until the shorter side is between 16 and 31 pixels. For 1000 pixels log2 truncates to 9,
// giving 5 steps and 6 levels, and the coarsest short side is 1000 >> 5 = 31. The floor of 4 keeps
// steps from going negative, so a tiny or zero size yields a single level.
HighlightRatioSchedule highlight_ratio_schedule(int32_t short_side) {
  HighlightRatioSchedule s;
  s.log2_short_side = short_side > 0 ? int32_t(std::log2(double(short_side))) : 0;
  const int32_t top = std::max(4, s.log2_short_side);
  s.steps = top - 4;
  s.levels = s.steps + 1;
  return s;
}

// Starts at 255 for sweep 0 and falls as the sweeps go on; the ramp a is capped at 1 from sweep
// 31. At f = 1, sweep 20 gives 0.35 * 255, truncated to 89, and sweep 40 gives 0. A small f keeps
// the threshold high throughout.
uint8_t highlight_ratio_threshold(int32_t sweep, float f) {
  const float a = std::min(1.0f, float(sweep) * 1.3f / 40.0f);
  return uint8_t(std::clamp(int32_t((1.0f - a * f * f) * 255.0f), 0, 255));
}

Result<HalideBuffer<float, 3>> compute_highlight_ratio_map(const HalideBuffer<uint16_t, 3> &image,
                                                           const std::array<float, 4> &coefficients,
                                                           float expansion_factor) {
  const int32_t W = image.dim[0].extent, H = image.dim[1].extent;
  if (W < 1 || H < 1) return Error("pipeline", fmt::format("No highlight-ratio map of a {}x{} image", W, H));
  if (W < k_min_width || H < k_min_height) {
    // padded() reads the host copy directly, so pixels that are newer on the device would be
    // missed.
    if (image.host == nullptr || image.device_dirty())
      return Error("pipeline", "small level for the highlight-ratio map without current host memory");
    // The padding reads three channels itself, where the pipelines would refuse fewer.
    if (image.dim[2].extent < 3)
      return Error("pipeline", fmt::format("No highlight-ratio map of an image with {} channels", image.dim[2].extent));
    const int32_t w = std::max(W, k_min_width), h = std::max(H, k_min_height);
    // Recurses once at most, since the padded size meets both minimums.
    Result<HalideBuffer<float, 3>> field = compute_highlight_ratio_map(padded(image, w, h), coefficients, expansion_factor);
    if (!field) return field;
    // cut() reads host memory, so a result that is newer on the device has to be copied back
    // first.
    if (field.value().device_dirty())
      if (const int code = field.value().copy_to_host(nullptr); code != 0)
        return Error("pipeline", "highlight-ratio map not copied to the host", code, "halide device error");
    return cut(field.value(), W, H);
  }
  const float e = expansion_factor;

  std::vector<HalideBuffer<float, 3>> knowns;
  std::vector<HalideBuffer<uint8_t, 3>> links;
  {
    auto connectivity = allocated_like<uint8_t>(image, W, H, 2);
    if (!connectivity) return std::move(connectivity).error();
    links.push_back(std::move(connectivity).value());
    // The expansion factor is scaled to one step of a 16-bit sample, here by 1/65535 and for the
    // extractor below by 0x1p-16 = 1/65536. Each call adds its own factor, 1.02 or 1.04.
    if (auto r = check(corvane_connectivity_map(raw(image), e / 65535.0f * 1.02f, links[0].raw()), "connectivity");
        !r)
      return r.error();
    auto ratios = allocated_like<float>(image, W, H, 4);
    if (!ratios) return std::move(ratios).error();
    knowns.push_back(std::move(ratios).value());
    if (auto r = check(corvane_highlight_ratio_extractor(raw(image), e * 1.04f * 0x1p-16f, coefficients[0],
                                                         coefficients[1], coefficients[2], knowns[0].raw()),
                       "ratio extractor");
        !r)
      return r.error();
  }

  const HighlightRatioSchedule schedule = highlight_ratio_schedule(std::min(W, H));
  // False for a short side of 16 to 31 pixels. Then steps is 0, the downward pass is skipped and
  // level 0 is the only level.
  const bool pyramid = schedule.log2_short_side > 4;
  // Shifting the full size matches halving level by level: 101 becomes 50, then 25, and 101 >> 2
  // is also 25.
  auto width_of = [&](int32_t k) { return W >> k; };
  auto height_of = [&](int32_t k) { return H >> k; };
  if (pyramid) {
    // Each level is made from the one before it, so the levels have to be built in ascending
    // order.
    for (int32_t k = 0; k < schedule.steps; ++k) {
      auto next = allocated_like<float>(image, width_of(k + 1), height_of(k + 1), 4);
      if (!next) return std::move(next).error();
      knowns.push_back(std::move(next).value());
      if (auto r = check(corvane_field_mipmapper(knowns[k].raw(), knowns[k + 1].raw()), "field mipmap"); !r)
        return r.error();
    }
    for (int32_t k = 0; k < schedule.steps; ++k) {
      auto next = allocated_like<uint8_t>(image, width_of(k + 1), height_of(k + 1), 2);
      if (!next) return std::move(next).error();
      links.push_back(std::move(next).value());
      if (auto r = check(corvane_connectivity_mipmapper(links[k].raw(), links[k + 1].raw()), "connectivity mipmap");
          !r)
        return r.error();
    }
  }

  // Its contents are undefined until the first sweep has written it, which is why that sweep runs
  // with use_input false.
  auto estimate_or = allocated_like<float>(image, W, H, 4);
  if (!estimate_or) return std::move(estimate_or).error();
  HalideBuffer<float, 3> estimate = std::move(estimate_or).value();
  HalideBuffer<float, 3> scratch;
  int32_t scratch_level = -1;

  // One sweep at level k from the estimate into the scratch buffer, which then becomes the estimate.
  auto sweep = [&](int32_t k, bool use_input, float lambda, uint8_t threshold) -> Result<void> {
    // After a swap the scratch buffer is the former estimate of the same level and can be written
    // again without an allocation. A new buffer is needed only for the first call at a level.
    if (scratch_level != k || scratch.dim[0].extent != width_of(k)) {
      auto s = allocated_like<float>(image, width_of(k), height_of(k), 4);
      if (!s) return std::move(s).error();
      scratch = std::move(s).value();
      scratch_level = k;
    }
    if (auto r = check(corvane_field_gauss_seidel(use_input, estimate.raw(), knowns[k].raw(), lambda,
                                                  links[k].raw(), threshold, scratch.raw()),
                       "relaxation sweep");
        !r)
      return r;
    std::swap(estimate, scratch);
    return {};
  };
  // Ten sweeps at level k in one call, use_input true, sweep i at thresholds[i].
  HalideBuffer<uint8_t, 1> fused_thresholds(k_fused_sweeps);
  if (const int code = fused_thresholds.allocate(image, false); code != 0)
    return Error("pipeline", "highlight-ratio map buffer not allocated", code, "halide device error");
  // A device-only allocation may leave no host memory, but std::copy in the sweeps writes there.
  if (fused_thresholds.host == nullptr) fused_thresholds.allocate_host();  // the thresholds are written here
  auto sweeps = [&](int32_t k, float lambda, const std::array<uint8_t, k_fused_sweeps> &thresholds) -> Result<void> {
    if (scratch_level != k || scratch.dim[0].extent != width_of(k)) {
      auto s = allocated_like<float>(image, width_of(k), height_of(k), 4);
      if (!s) return std::move(s).error();
      scratch = std::move(s).value();
      scratch_level = k;
    }
    std::copy(thresholds.begin(), thresholds.end(), fused_thresholds.data());
    // Tells the runtime that a device copy of the thresholds is out of date; otherwise a device
    // pipeline could go on using those of the previous call.
    fused_thresholds.set_host_dirty(true);
    if (auto r = check(corvane_field_relaxation_10(estimate.raw(), knowns[k].raw(), lambda, links[k].raw(),
                                                   fused_thresholds.raw(), scratch.raw()),
                       "relaxation sweeps");
        !r)
      return r;
    std::swap(estimate, scratch);
    return {};
  };
  // The estimate resampled to level k.
  auto resample = [&](int32_t k, bool down) -> Result<void> {
    auto next = allocated_like<float>(image, width_of(k), height_of(k), 4);
    if (!next) return std::move(next).error();
    HalideBuffer<float, 3> out = std::move(next).value();
    const int code = down ? corvane_field_mipmapper(estimate.raw(), out.raw())
                          : corvane_field_upsampler(estimate.raw(), out.raw());
    if (auto r = check(code, down ? "estimate mipmap" : "estimate upsampling"); !r) return r;
    estimate = std::move(out);
    // The scratch buffer still has the size of the old level, so the next sweep must allocate a
    // new one.
    scratch_level = -1;
    return {};
  };

  if (pyramid) {
    static constexpr std::array<uint8_t, k_fused_sweeps> k_down_thresholds = {235, 225, 215, 205, 195,
                                                                              185, 175, 165, 155, 145};
    for (int32_t k = 0; k < schedule.steps; ++k) {
      // At level 0 no estimate exists yet, so this sweep must not read it. At deeper levels the
      // shrunken estimate from the level above is the starting point.
      if (auto r = sweep(k, k > 0, 30000.0f, 245); !r) return r.error();
      if (auto r = sweeps(k, 30000.0f, k_down_thresholds); !r) return r.error();
      if (auto r = resample(k + 1, true); !r) return r.error();
    }
  }
  for (int32_t j = 0; j < schedule.levels; ++j) {
    // Runs from the coarsest level to level 0. For j = 0 the downward pass has already left the
    // estimate at this size, so resampling starts with j = 1.
    const int32_t k = schedule.steps - j;
    if (j > 0)
      if (auto r = resample(k, false); !r) return r.error();
    // Rises to exactly 1 at level 0. With 6 levels the last threshold is 247 at the coarsest level
    // (f = 1/6) and 0 at full size.
    const float f = float(j + 1) / float(schedule.levels);
    // The first sweep alone, the only one that may leave the estimate unread; then 40 in fours of ten.
    if (auto r = sweep(k, j == 0 ? pyramid : true, 3000000.0f, highlight_ratio_threshold(0, f)); !r)
      return r.error();
    // s takes the values 1, 11, 21 and 31, so s + i covers sweeps 1 to 40 without a gap.
    for (int32_t s = 1; s <= 40; s += k_fused_sweeps) {
      std::array<uint8_t, k_fused_sweeps> thresholds;
      for (int32_t i = 0; i < k_fused_sweeps; ++i) thresholds[i] = highlight_ratio_threshold(s + i, f);
      if (auto r = sweeps(k, 3000000.0f, thresholds); !r) return r.error();
    }
  }
  return estimate;
}

}  // namespace corvane::image_processing
