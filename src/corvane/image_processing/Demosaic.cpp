/*
 * Turns a raw sensor mosaic into an image through Halide pipelines chosen by the sensor's layout.
 * demosaic_uint16 sends Bayer data to the bilinear version and X-Trans data to the naive one,
 * while the Nazari version has to be called directly. All three derive their scaling from the
 * white point less the highest black level, and refuse a range that is not positive before
 * dividing by it or taking its logarithm. The bilinear version scales by a bit shift, the other
 * two by a float factor.
 */
#include "corvane/image_processing/Demosaic.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/outside_text.h"
#include "pipelines/entry_points.h"

namespace corvane::image_processing {
namespace {

using BayerFn = int (*)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, halide_buffer_t *,
                        halide_buffer_t *);

// [phase][2 - extra bits]
#define PM_BAYER_ROW(phase)                                                                  \
  {&corvane_demosaic_bilinear_##phase##_uint16_2_bit_extra,                                  \
   &corvane_demosaic_bilinear_##phase##_uint16_1_bit_extra,                                  \
   &corvane_demosaic_bilinear_##phase##_uint16_0_bit_extra}
// Rows follow the phase number computed in demosaic_bayer_bilinear_uint16 and must keep the order
// of PHASE_NAMES. Columns run downwards, from 2 extra bits to 0.
constexpr BayerFn BAYER[4][3] = {PM_BAYER_ROW(RGGB), PM_BAYER_ROW(GRBG), PM_BAYER_ROW(GBRG),
                                 PM_BAYER_ROW(BGGR)};
#undef PM_BAYER_ROW
constexpr const char *PHASE_NAMES[4] = {"RGGB", "GRBG", "GBRG", "BGGR"};

// The highest of the four levels gives the narrowest range, which one common scale is then based
// on.
int max_black(const ds::DemosaicTask &t) {
  return *std::max_element(std::begin(t.black_levels), std::end(t.black_levels));
}

void log_black_levels(const ds::DemosaicTask &t, const std::string &name) {
  log::cv().debug("{} Black levels: {} {} {} {}", corvane::outside(name), t.black_levels[0], t.black_levels[1],
                  t.black_levels[2], t.black_levels[3]);
}

}  // namespace

// Gives the left shift that brings a range up towards 16 bits: 15360 needs 14 bits, so the shift
// is 2. The range must be above 0, since the logarithm of 0 is not finite. Ranges up to 65535 give
// 0 to 16.
int bit_shift_for_range(int range) { return int(16.0 - std::ceil(std::log2(double(range)))); }

Result<void> demosaic_uint16(ds::DemosaicTask &task, const std::string &name) {
  switch (task.cfa.kind) {
    case ds::CfaLayout::BAYER: return demosaic_bayer_bilinear_uint16(task, name);
    case ds::CfaLayout::XTRANS: return demosaic_xtrans_naive_uint16(task, name);
    default: return Error("demosaic", "Demosaic failed", 0, "Unsupported CFA");
  }
}

Result<void> demosaic_bayer_bilinear_uint16(ds::DemosaicTask &task, const std::string &name) {
  const int range = int(task.white_point) - max_black(task);
  // No finite shift exists for an empty or negative range.
  if (range <= 0)
    return Error("demosaic", "demosaic bilinear failed", 0, "white point not above black level");
  const double x = std::log2(double(range));
  const int bit_shift = bit_shift_for_range(range);
  // Measures the free top bits before black is subtracted, so it can be smaller than bit_shift.
  // With white 16800 and black 2048 the range 14752 allows a shift of 2, but 16800 itself needs 15
  // bits and leaves 1.
  const int safe_bit_shift = int(16.0 - std::ceil(std::log2(double(task.white_point))));
  log_black_levels(task, name);
  log::cv().debug("{} White point: {}", corvane::outside(name), range);
  log::cv().debug("{} Bitshift: {}, safe bitshift: {},  actual bit-stops: {}", corvane::outside(name), bit_shift,
                  safe_bit_shift, x);

  // Numbers the red site as x + 2y, so GBRG at (0, 1) becomes 2. The even constants do not alter
  // parity but keep small negative offsets from giving a negative remainder: -1 becomes 999, which
  // is odd.
  const int phase = ((task.cfa.offset_x + 1000) % 2) + 2 * ((task.cfa.offset_y + 10000) % 2);
  if (phase < 0 || phase > 3)
    return Error("demosaic", "demosaic bilinear failed", 0, "CFA offset not 0, 1, 2 or 3");
  // The table has variants for 0 to 2 extra bits. A 12-bit white point such as 4095 leaves 4,
  // which is clamped to 2, while the pipeline still receives the full bit_shift.
  const int extra = std::clamp(safe_bit_shift, 0, 2);
  log::cv().debug("{} Demosaic {} {} bit extra", corvane::outside(name), PHASE_NAMES[phase], extra);

  const int rc = BAYER[phase][2 - extra](uint16_t(bit_shift), task.black_levels[0], task.black_levels[1],
                                         task.black_levels[2], task.black_levels[3],
                                         task.cfa_image.raw(), task.output.raw());
  if (rc != 0) return Error("demosaic", "demosaic bilinear failed", rc, "halide pipeline error");
  return {};
}

Result<void> demosaic_xtrans_naive_uint16(ds::DemosaicTask &task, const std::string &name) {
  log_black_levels(task, name);
  log::cv().debug("{} X-Trans offset: {} {}", corvane::outside(name), task.cfa.offset_x, task.cfa.offset_y);
  const int range = int(task.white_point) - max_black(task);
  if (range <= 0)
    return Error("demosaic", "demosaic XTrans failed", 0, "white point not above black level");
  // Maps the range onto full 16-bit scale: white 16383 over black 1023 gives 65535 / 15360, about
  // 4.27.
  const float normalize = 65535.0f / float(range);
  const int rc = corvane_demosaic_xtrans_naive_uint16(
      task.cfa_image.raw(), normalize, task.black_levels[0], task.black_levels[1],
      task.black_levels[2], task.black_levels[3], task.cfa.offset_x, task.cfa.offset_y,
      task.output.raw());
  if (rc != 0) return Error("demosaic", "demosaic XTrans failed", rc, "halide pipeline error");
  return {};
}

Result<void> demosaic_bayer_nazari_uint16(ds::DemosaicTask &task, const std::string &name) {
  log_black_levels(task, name);
  const int range = int(task.white_point) - max_black(task);
  if (range <= 0)
    return Error("demosaic", "demosaic Nazari failed", 0, "white point not above black level");
  const float normalize = 65535.0f / float(range);
  // The pipeline wants the green of the red row, and its black levels per
  // CFA position; the layout names the red site and the levels per colour.
  const int rx = task.cfa.offset_x & 1, ry = task.cfa.offset_y & 1;
  uint16_t by_position[4];
  // The index is x + 2y within the 2 x 2 cell, and flipping a bit of rx or ry steps to the
  // neighbouring site. Levels come as red, green of the red row, blue, green of the blue row. For
  // GRBG, red at (1, 0), they land at positions 1, 0, 2 and 3.
  by_position[rx + 2 * ry] = task.black_levels[0];
  by_position[(rx ^ 1) + 2 * ry] = task.black_levels[1];
  by_position[(rx ^ 1) + 2 * (ry ^ 1)] = task.black_levels[2];
  by_position[rx + 2 * (ry ^ 1)] = task.black_levels[3];
  // The green of the red row lies one site right of red, hence rx + 1 with the same ry. For rx = 1
  // this passes 2, which has the same parity as column 0.
  const int rc = corvane_demosaic_bayer_nazari_uint16(
      task.cfa_image.raw(), normalize, by_position[0], by_position[1], by_position[2], by_position[3],
      rx + 1, ry, task.output.raw());
  if (rc != 0) return Error("demosaic", "demosaic Nazari failed", rc, "halide pipeline error");
  return {};
}

}  // namespace corvane::image_processing
