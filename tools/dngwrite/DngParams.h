// What a synthetic DNG holds: size, mosaic layout, levels and colour tags.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dngwrite {

// LINEAR: no mosaic, three samples (RGB) per pixel.
enum class Cfa { RGGB, GRBG, GBRG, BGGR, XTRANS, LINEAR };

struct DngParams {
  uint32_t width = 128;
  uint32_t height = 128;
  Cfa cfa = Cfa::RGGB;
  // X-Trans only: where the reference 6x6 pattern starts (column, row).
  int xtrans_offset_x = 0;
  int xtrans_offset_y = 0;

  uint16_t black_level = 0;
  // Per position of the 2x2 cell (row-major); written with BlackLevelRepeatDim 2x2.
  std::optional<std::array<uint16_t, 4>> black_levels_2x2;
  uint32_t white_level = 16383;
  // ActiveArea: top, left, bottom, right; absent means the whole image.
  std::optional<std::array<uint32_t, 4>> active_area;

  std::string make = "Pelmora";
  std::string model = "Synthetic 1";
  uint16_t iso = 100;

  // XYZ to camera, row-major.
  std::optional<std::array<double, 9>> color_matrix_1;
  std::optional<std::array<double, 9>> color_matrix_2;
  std::optional<uint16_t> calibration_illuminant_1;
  std::optional<uint16_t> calibration_illuminant_2;
  std::optional<std::array<double, 3>> as_shot_neutral;
  // DefaultScale (horizontal, vertical): pixels that are not square.
  std::optional<std::array<double, 2>> default_scale;
};

// 0 red, 1 green, 2 blue at a photosite (mosaics only).
int cfa_color(const DngParams &params, uint32_t x, uint32_t y);

// The reference X-Trans pattern, rows then columns.
extern const char XTRANS_REFERENCE[6][7];

inline int samples_per_pixel(const DngParams &params) { return params.cfa == Cfa::LINEAR ? 3 : 1; }

// The colour description of the generated camera: a matrix that is not the identity, D65 and an
// as-shot white that is not neutral, so a photo of it needs every colour step.
inline void set_camera_colour(DngParams &params) {
  params.color_matrix_1 = std::array<double, 9>{0.9, -0.3, -0.1, -0.4, 1.2, 0.2, -0.1, 0.2, 0.6};
  params.calibration_illuminant_1 = 21;
  params.as_shot_neutral = std::array<double, 3>{0.5, 1.0, 0.7};
}

}  // namespace dngwrite
