// The 24 adjustment groups: the unit of reset, copy, storage and change tracking.
#pragma once

#include <cstdint>

namespace corvane {

using AdjustmentGroups = uint64_t;

namespace adjustment_groups {
constexpr AdjustmentGroups DENOISE = 0x1;
constexpr AdjustmentGroups COLOR_DENOISE = 0x2;
constexpr AdjustmentGroups SHARPENING = 0x4;
constexpr AdjustmentGroups WHITE_BALANCE = 0x8;
constexpr AdjustmentGroups EXPOSURE = 0x10;
constexpr AdjustmentGroups WHITE_LEVEL = 0x20;
constexpr AdjustmentGroups HIGHLIGHT_RECOVERY = 0x40;
constexpr AdjustmentGroups ORIENTATION = 0x80;
constexpr AdjustmentGroups STRAIGHTEN = 0x100;
constexpr AdjustmentGroups COMPOSITION = 0x200;
constexpr AdjustmentGroups STYLE_EXPOSURE = 0x400;  // owns no setting
constexpr AdjustmentGroups CONTRAST = 0x800;
constexpr AdjustmentGroups SATURATION = 0x1000;
constexpr AdjustmentGroups COLOR_WHEELS = 0x2000;
constexpr AdjustmentGroups HOMOMORPHIC_CURVE = 0x4000;
constexpr AdjustmentGroups HOMOMORPHIC_OTHER = 0x8000;
constexpr AdjustmentGroups PRIMARY_CALIBRATION = 0x10000;
constexpr AdjustmentGroups CURVE = 0x20000;
constexpr AdjustmentGroups HUE_HUE_CURVE = 0x40000;
constexpr AdjustmentGroups HUE_SAT_CURVE = 0x80000;
constexpr AdjustmentGroups HUE_LUM_CURVE = 0x100000;
constexpr AdjustmentGroups SPOT_HEALING = 0x200000;
constexpr AdjustmentGroups GRADIENTS = 0x400000;
constexpr AdjustmentGroups LENS_CORRECTIONS = 0x800000;
constexpr AdjustmentGroups ALL_GROUPS = 0xffffff;

// The sections in which presets and copies offer the groups. Exposure is colour correction's;
// STYLE_EXPOSURE holds no setting, so style begins with contrast.
constexpr AdjustmentGroups QUALITY_AND_DETAIL = DENOISE | COLOR_DENOISE | SHARPENING;
constexpr AdjustmentGroups COLOR_CORRECTION = WHITE_BALANCE | EXPOSURE | WHITE_LEVEL;
constexpr AdjustmentGroups CROP_AND_STRAIGHTEN = ORIENTATION | STRAIGHTEN | COMPOSITION;
constexpr AdjustmentGroups STYLE = CONTRAST | SATURATION | COLOR_WHEELS | HOMOMORPHIC_CURVE | HOMOMORPHIC_OTHER |
                                   PRIMARY_CALIBRATION | CURVE | HUE_HUE_CURVE | HUE_SAT_CURVE | HUE_LUM_CURVE;
static_assert(STYLE == 0x1ff800);
}  // namespace adjustment_groups

}  // namespace corvane
