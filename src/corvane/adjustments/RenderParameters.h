// corvane::RenderParameters: everything the effect shaders need for one render of an edit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <Eigen/Core>

#include "corvane/adjustments/AdjustmentParameter.h"
#include "corvane/adjustments/LensCorrections.h"
#include "corvane/adjustments/GPUPhotoMemoryFormat.h"

namespace corvane {

// One vertex of the renderer's gradient buffer (20 little-endian floats).
struct GradientRecord {
  // A linear gradient puts its two points in 0 to 3. An ellipse puts its centre in 0 and 1, the
  // inverse shape in 2 to 5, feather in 6 and side in 7. Both keep their adjustments in 8 to 18,
  // and 19 stays 0.
  std::array<float, 20> values{};
};
// 20 floats of 4 bytes; padding or an extra member would shift every later record in the buffer.
static_assert(sizeof(GradientRecord) == 80);

// 256 samples of a curve over its own domain.
struct CurveTable {
  // Must equal the length allocated in the constructor, since sampling is told to write this many
  // floats.
  uint64_t count = 256;
  std::unique_ptr<float[]> data;

  // The trailing parentheses zero the buffer, so a table that was never sampled reads as 0.
  CurveTable() : data(new float[256]()) {}
};

// Indices into RenderParameters::strengths.
enum EffectStrength : uint32_t {
  STRENGTH_DETAIL = 0,           // sharpening and colour-denoise blur
  STRENGTH_EXPOSURE = 1,         // exposure and white level
  STRENGTH_EXPOSURE_OFFSET = 2,
  STRENGTH_WHITE_BALANCE = 3,
  STRENGTH_COLOR_WHEELS = 4,
  STRENGTH_EFFECTS_0_Y = 5,
  STRENGTH_CONTRAST = 6,
  STRENGTH_BEZIER = 7,
  STRENGTH_EXPOSURE_Z = 8,
  STRENGTH_PRIMARIES = 9,
  STRENGTH_SATURATION = 10,
  STRENGTH_HOMOMORPHIC = 11,
  STRENGTH_EFFECTS_X = 12,
  STRENGTH_GRADIENTS = 13,
  // Not an effect but the array size, so it must stay one above the highest index. A new effect
  // also needs an entry in make_strengths.
  STRENGTH_COUNT = 14,
};

// AdjustmentsModel::compute_render_parameters fills the part that comes from the edit and may be
// run again on the same object. Members it does not write, such as lod_scale, source_to_xyz and
// strengths, keep their values across those runs.
struct RenderParameters {
  // Must fit gradient_count, a uint8_t, so it cannot exceed 255.
  static constexpr uint32_t k_max_gradients = 64;

  float lod_scale = 1.0f;
  Eigen::Vector2f bilateral_grid_sample_correction_factor{1.0f, 1.0f};
  gpu::GPUPhotoMemoryFormat gpu_memory_format = gpu::GPUPhotoMemoryFormat::Y16CoCg8;
  // Changes whenever the source textures' content does (denoised tiles arriving, new
  // denoising settings), so blurs of the old content are not reused.
  uint64_t source_version = 0;
  int32_t cone_domain = 3;
  Eigen::Vector2d source_white{0.3127266146810121, 0.32902313032606195};  // D65
  // Equal to source_white by default; between equal whites the adaptation gains are 1 and colours
  // do not change.
  Eigen::Vector2d destination_white{0.3127266146810121, 0.32902313032606195};
  // Scalars named in ScalarAdjustmentTable.h are overwritten by the copy, so defaults here may
  // differ from the model's: contrast_locality is 0 here and 0.25 there, orientation 1 here and 0
  // there.
  float base_exposure = 0.0f;
  float white_level = 1.0f;
  float exposure_offset = 0.0f;
  float expansion_factor = 1.0f;
  float hlrec_clip_threshold = 0.995f;
  float hlrec_smoothness = 0.75f;
  float hlrec_segment_based = 0.5f;
  Eigen::Vector2f hlrec_color = Eigen::Vector2f::Zero();
  float contrast = 0.0f;
  float contrast_locality = 0.0f;
  float contrast_turning_point = 0.5f;
  float effects_0_y = 1.0f;
  float saturation = 0.0f;
  float vibrance = 0.0f;
  Eigen::Vector4f bezier{1.0f, 0.25f, 1.0f, 0.25f};
  Eigen::Vector3f color_balance_shadows{1.0f, 0.0f, 0.0f};
  Eigen::Vector3f color_balance_midtones{1.0f, 0.0f, 0.0f};
  Eigen::Vector3f color_balance_highlights{1.0f, 0.0f, 0.0f};
  float hf_texture_boost = 0.0f;
  float hf_denoise = 0.0f;
  float hf_hist_eq = 0.0f;
  float sharpening_radius = 0.0f;
  float sharpening_strength = 0.0f;
  float color_denoise_radius = 0.0f;
  float color_denoise_strength = 0.0f;
  float primary_red_hue = 0.0f;
  float primary_red_sat = 0.0f;
  float primary_green_hue = 0.0f;
  float primary_green_sat = 0.0f;
  float primary_blue_hue = 0.0f;
  float primary_blue_sat = 0.0f;
  int32_t orientation = 1;
  // The contrast table is sampled from a Bezier curve, the other five from the model's point
  // lists.
  CurveTable smart_curve_table;
  CurveTable contrast_table;
  CurveTable homomorphic_table;
  CurveTable hue_hue_table;
  CurveTable hue_sat_table;
  CurveTable hue_lum_table;
  Eigen::Matrix3f source_to_xyz = Eigen::Matrix3f::Identity();  // column order
  Eigen::Matrix3f xyz_to_screen = Eigen::Matrix3f::Identity();
  Eigen::Vector4f raw_lum_coef{0.15f, 0.8f, 0.05f, 0.0f};
  // Held inside the object: 64 records of 80 bytes, 5120 bytes in all.
  std::array<GradientRecord, k_max_gradients> gradients{};
  // Records from this index on are unused, and zero after a compute.
  uint8_t gradient_count = 0;
  float max_valid_r = 1.0f;
  LensDistortion distortion;
  LensVignetting vignetting;
  LensTca tca;
  std::array<AdjustmentParameter<float>, STRENGTH_COUNT> strengths = make_strengths();

  RenderParameters() = default;
  // The tables own their buffers through unique_ptr. Deleting the copies also suppresses implicit
  // moves, so the object is passed by reference.
  RenderParameters(const RenderParameters &) = delete;
  RenderParameters &operator=(const RenderParameters &) = delete;

  // The index must be below STRENGTH_COUNT, as the array access is unchecked.
  float strength(EffectStrength index) const { return strengths[index].value; }

 private:
  static std::array<AdjustmentParameter<float>, STRENGTH_COUNT> make_strengths();
};

}  // namespace corvane
