/*
 * Turns one mouse event into a change per row element, then applies those changes to an edit's
 * model or to a gradient mask. element_deltas comes first; its result goes to apply_change inside
 * a ChangeInput, or directly to apply_gradient_change. The index into the deltas is the element's
 * position in its row, so the order of a row's items and the indices used for its kind must agree.
 * Between events the caller keeps the ChangeState, which carries denoise motion too small for a
 * step.
 */
#include "pelmora/plugins/bindings/ModalAdjustment.h"

#include <algorithm>
#include <cmath>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/color/Temperature.h"

namespace pelmora::plugins::bindings::blender {

namespace {

namespace groups = corvane::adjustment_groups;

float sign(float v) { return float(v > 0) - float(v < 0); }

// Clamping on every event drops any overshoot, so turning the mouse back at a limit takes effect
// at once.
template <typename T, typename D>
void add(corvane::AdjustmentParameter<T> &p, D delta) {
  p.value = p.clamped(T(p.value + T(delta)));
}

// SDL's y grows downwards, so yr is subtracted: right and up both increase. A motion of 3 right
// and 2 up (yr = -2) gives xr - yr = 5.
Delta motion_delta(const KeyMappingItem &item, bool primary_on, int32_t variant, float xr, float yr,
                   bool shift_down) {
  switch (item.kind) {
    case ElementKind::SINGLE:
      return {xr - yr, 0};
    case ElementKind::XY:
      return {xr, -yr};
    case ElementKind::PAIR:
      break;
  }
  // When cycling, the whole motion goes to one slot, and the primary wins if it is active.
  if (variant & k_cycle) return primary_on ? Delta{xr - yr, 0} : Delta{0, xr - yr};
  if (!(variant & k_primary_by_motion)) {
    if (!(variant & k_vertical_horizontal)) return {};
    // Mostly vertical drives the primary, mostly horizontal the secondary; a motion whose
    // smaller part reaches 80 % of the larger drives both.
    const float m = 0.8f * std::max(std::fabs(xr), std::fabs(yr));
    // Subtracting 80 % of the larger part and multiplying by 5 keeps a pure axis motion at its own
    // length. For xr = 10, yr = -2, m is 8: the primary gets 0 and the secondary 5 * 2 = 10. With
    // yr = -9 the primary gets 5 as well.
    return {-5 * sign(yr) * std::max(0.0f, std::fabs(yr) - m), 5 * sign(xr) * std::max(0.0f, std::fabs(xr) - m)};
  }
  if ((variant & k_secondary_with_shift) && shift_down) return {0, xr - yr};
  return {xr - yr, 0};
}

}  // namespace

// A row may hold at most 8 elements, the size of Deltas.
Deltas element_deltas(const SimpleKeyMapping &row, uint8_t active_slots, int32_t variant, const SDL_Event &event,
                      bool shift_down) {
  Deltas deltas{};
  const bool motion = event.type == SDL_EVENT_MOUSE_MOTION, wheel = event.type == SDL_EVENT_MOUSE_WHEEL;
  if (!motion && !wheel) return deltas;
  for (int i = 0; i < row.count; ++i) {
    const KeyMappingItem &item = row.items[size_t(i)];
    const bool primary_on = control_active(row, i, false, active_slots, variant);
    // The secondary is asked about only where the variant gives the item two slots.
    const bool secondary_on = slot_count(item, variant) == 2 && control_active(row, i, true, active_slots, variant);
    if (!primary_on && !secondary_on) continue;
    // A wheel notch counts as 10 units of motion on a pair's secondary. Other wheel events leave
    // zeros here; crop scaling reads wheel_y itself.
    if (motion)
      deltas[size_t(i)] = motion_delta(item, primary_on, variant, event.motion.xrel, event.motion.yrel, shift_down);
    else if (item.kind == ElementKind::PAIR && !(variant & k_cycle) && (variant & k_secondary_on_wheel))
      deltas[size_t(i)] = {0, 10 * event.wheel.y};
  }
  return deltas;
}

// The returned groups depend on the kind, not on whether a value moved: a change lost to clamping
// still reports its group.
uint64_t apply_change(AdjustmentKind kind, corvane::AdjustmentsModel &m, const ChangeInput &in, ChangeState &state) {
  const Deltas &d = in.deltas;
  switch (kind) {
    case AdjustmentKind::TEMPERATURE_TINT: {
      // Without motion the chromaticity and mode stay as they are; going on would switch the white
      // balance to manual.
      if (d[0].dx == 0 && d[0].dy == 0) return groups::WHITE_BALANCE;
      // A model that follows the camera without a chromaticity starts from its as-shot white.
      const std::optional<Eigen::Vector2d> white =
          m.source_illuminant.xy ? m.source_illuminant.xy : state.as_shot_white;
      if (!white || !std::isfinite((*white)[0]) || !std::isfinite((*white)[1])) return 0;
      const Eigen::Vector2d ct = color::xyToCctTint(*white);
      // The temperature step is proportional to the temperature: at 5000 K a dx of 10 adds 50 K.
      // Tint moves by a fixed 0.00025 per unit.
      const double temperature = ct[0] + 0.001 * double(d[0].dx) * ct[0];
      const double tint = ct[1] + 0.00025 * double(d[0].dy);
      m.source_illuminant.xy = color::cctTintToXy(temperature, tint);
      // The mode must change along with the chromaticity, as the white is now a chosen one.
      m.source_illuminant.mode = corvane::SourceIlluminant::Mode::MANUAL;
      return groups::WHITE_BALANCE;
    }
    case AdjustmentKind::EXPOSURE:
      add(m.base_exposure, 0.005f * d[0].dx);
      return groups::EXPOSURE;
    case AdjustmentKind::WHITE_LEVEL:
      add(m.white_level, 0.002f * d[0].dx);
      return groups::WHITE_LEVEL;
    case AdjustmentKind::CONTRAST:
      add(m.contrast, 0.0025f * d[0].dx);
      add(m.contrast_locality, 0.0025f * d[0].dy);
      add(m.contrast_turning_point, 0.0015f * d[1].dx);
      return groups::CONTRAST;
    case AdjustmentKind::SATURATION:
      add(m.saturation, 0.001f * d[0].dx);
      return groups::SATURATION;
    case AdjustmentKind::SHARPENING: {
      add(m.sharpening_strength, 0.005f * d[0].dx);
      const float r = m.sharpening_radius.value;
      // The step grows with the radius up to a cap: 0.004 per unit at radius 0.002, and 0.009 from
      // 0.012 upwards. The constant 0.003 lets the radius leave 0.
      add(m.sharpening_radius, d[0].dy * (std::min(0.5f * r, 0.006f) + 0.003f));
      return groups::SHARPENING;
    }
    case AdjustmentKind::COLOR_DENOISING: {
      add(m.color_denoise_strength, 0.005f * d[0].dx);
      const float r = m.color_denoise_radius.value;
      // As for sharpening but ten times coarser, with the cap of 0.09 per unit reached at radius
      // 0.12.
      add(m.color_denoise_radius, d[0].dy * (std::min(0.5f * r, 0.06f) + 0.03f));
      return groups::COLOR_DENOISE;
    }
    case AdjustmentKind::RAW_DENOISING: {
      // The amplitude moves in steps of 0.0001; what is left over decays to a fifth.
      float &residual = state.raw_denoise_residual;
      // Scaling by the amplitude gives fine control near zero, and the added 0.01 keeps zero from
      // sticking. At amplitude 0 a dx of 3 adds 0.00006, too little for a step; a second one makes
      // 0.00012, which moves the amplitude by 0.0001 and leaves 0.000004.
      residual += 0.002f * d[0].dx * (m.raw_noise_amplitude.value + 0.01f);
      if (std::fabs(residual) >= 0.0001f) {
        const float q = std::round(residual / 0.0001f) * 0.0001f;
        add(m.raw_noise_amplitude, q);
        residual = (residual - q) * 0.2f;
      }
      return groups::DENOISE;
    }
    case AdjustmentKind::SPLIT_TONING: {
      Eigen::Vector3f *balance[3] = {&m.color_balance_shadows, &m.color_balance_midtones,
                                     &m.color_balance_highlights};
      // Elements 0 to 2 are shadows, midtones and highlights. These are plain vectors, changed
      // without clamping; component 0 is left alone.
      for (size_t i = 0; i < 3; ++i) {
        (*balance[i])[1] += 0.001f * d[i].dx;
        (*balance[i])[2] -= 0.001f * d[i].dy;
      }
      return groups::COLOR_WHEELS;
    }
    case AdjustmentKind::PRIMARY_CALIBRATION: {
      corvane::AdjustmentParameter<float> *hue[3] = {&m.primary_red_hue, &m.primary_green_hue, &m.primary_blue_hue};
      corvane::AdjustmentParameter<float> *sat[3] = {&m.primary_red_sat, &m.primary_green_sat, &m.primary_blue_sat};
      // Elements 0 to 2 are red, green and blue, with hue on dx and saturation on dy.
      for (size_t i = 0; i < 3; ++i) {
        add(*hue[i], 0.001f * d[i].dx);
        add(*sat[i], 0.002f * d[i].dy);
      }
      return groups::PRIMARY_CALIBRATION;
    }
    case AdjustmentKind::CROP:
      add(m.crop_rotation, 0.0005 * double(d[0].dx));
      // Perspective and translation are plain vectors and are not clamped, unlike rotation and
      // scale.
      m.crop_perspective_correction += 0.0005 * Eigen::Vector2d(d[1].dx, d[1].dy);
      m.crop_translate += 0.0001 * Eigen::Vector2d(d[2].dx, -d[2].dy);
      add(m.crop_scale, 0.0003 * double(d[3].dx + d[3].dy));
      // Skipped when the variant gives the wheel to secondary slots. One notch scales as much as
      // 20 units of motion: 0.006 against 0.0003.
      if (in.wheel_y != 0 && !(in.variant & k_secondary_on_wheel)) add(m.crop_scale, 0.006 * double(in.wheel_y));
      return groups::STRAIGHTEN | groups::COMPOSITION;
  }
  return 0;
}

// Uses the factors of apply_change except for temperature and tint, which accumulate raw motion
// units. The radii have no counterpart here, so dy is ignored for sharpening and colour denoising.
bool apply_gradient_change(AdjustmentKind kind, corvane::GradientDelta &g, const Deltas &d) {
  switch (kind) {
    case AdjustmentKind::TEMPERATURE_TINT:
      g.temperature += d[0].dx;
      g.tint += d[0].dy;
      return true;
    case AdjustmentKind::EXPOSURE:
      g.exposure += 0.005f * d[0].dx;
      return true;
    case AdjustmentKind::CONTRAST:
      g.contrast += 0.0025f * d[0].dx;
      g.contrast_locality += 0.0025f * d[0].dy;
      g.contrast_turning_point += 0.0015f * d[1].dx;
      return true;
    case AdjustmentKind::SATURATION:
      g.saturation += 0.001f * d[0].dx;
      return true;
    case AdjustmentKind::SHARPENING:
      g.sharpening += 0.005f * d[0].dx;
      return true;
    case AdjustmentKind::COLOR_DENOISING:
      g.chroma_denoising += 0.005f * d[0].dx;
      return true;
    default:
      // The mask is untouched in this case, so the caller can tell that nothing was applied.
      return false;
  }
}

}  // namespace pelmora::plugins::bindings::blender
