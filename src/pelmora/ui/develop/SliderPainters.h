// The painted backgrounds of the adjustments panel's controls: colour-wheel planes, hue-curve
// backgrounds, the turning-point glow and the contrast preview.
#pragma once

#include <cstdint>

namespace pelmora::ui {

// CIELAB plane at `lightness` (1 = L* 100) spanning ±extent/2 in a and b, clamped into sRGB.
void paint_lab_wheel(double lightness, double extent, int width, int height, uint8_t *rgba);
// OKLab backgrounds of the hue curves over the curve's range (y1 at the top row); colours
// outside sRGB are black.
void paint_hue_shift(int width, int height, uint8_t *rgba, float x0, float x1, float y0, float y1);
void paint_hue_saturation(int width, int height, uint8_t *rgba, float x0, float x1, float y0, float y1);
void paint_hue_luminance(int width, int height, uint8_t *rgba, float x0, float x1, float y0, float y1);
// Green in the middle of the slider, red towards its ends; `s` is unused.
uint32_t turning_point_background(float t, float s);
// The contrast curve the sliders would give at x: contrast e around turning point b.
float contrast_preview(float x, float contrast, float turning_point);

}  // namespace pelmora::ui
