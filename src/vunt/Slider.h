// vunt::Slider: the number editor: a track with the value in its middle (style 0) or a knob
// (style 1), dragged with the pointer hidden and unbounded, with steps, companding, reset,
// cancel, the wheel and painted track backgrounds.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "vunt/Colors.h"
#include "vunt/Component.h"
#include "vunt/RelativeDragging.h"

namespace vunt {

class Slider : public Component, public RelativeDragging {
 public:
  enum Style : int32_t { TRACK = 0, KNOB = 1 };

  Slider();

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  // step = max(0, step); decimals 0 when the step is exactly 1, else 2.
  void set_step(float step);
  void set_display_power(float step) { set_step(step); }
  void set_companding_power(float p);
  void set_background_color_linear_gradient(Color a, Color b);
  void set_background_color_temperature_gradient(bool blue_first, float opacity);
  void set_background_color_tint_gradient(float opacity);
  void set_background_color_contrast(float base, float waves, float amplitude, float alpha);
  void set_background_color_saturation_gradient(float alpha);
  void set_background_color_hue_gradient(float hue_offset, float alpha);
  void set_background_color_full_hue_gradient(float alpha);
  void set_background_color_oklch_hue_gradient(float alpha);
  void set_background_color_hue_saturation_gradient(float hue, float alpha);
  // Value units per unit of horizontal drag for a motion step (already times the sensitivity).
  float drag_rate(vec2 step);

  bool ranged() const { return min < max; }
  // Where the value stands on the track, 0..1 (ranged sliders).
  float value_fraction() const;

  int32_t style = TRACK;
  float value = 0;
  float drag_start_value = 0;
  float default_value = NAN;
  float speed = 1.0f;
  int32_t decimals = 2;
  float step = 0;
  float background_opacity = 1.0f;
  std::string suffix;
  std::string left_text, right_text;
  std::string key_hint, gesture_hint;  // markup the theme draws on the track
  bool wheel_enabled = false;
  std::function<void(bool final, float value)> on_change;
  std::function<float(float)> value_to_position;
  std::function<float(float)> position_to_value;
  float step_remainder = 0;
  float min = 1.0f, max = 0.0f;
  int32_t background_segments = 1;
  std::function<Color(float t, float v)> background_color;

 private:
  bool on_event(const Event &e);
  float modifier_factor();
  void notify(bool final);
  // Adds whole steps of the accumulated movement; false when none was taken.
  bool apply_steps(float movement);
};

}  // namespace vunt
