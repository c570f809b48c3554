/*
 * Turns drags, wheel steps, double clicks and Backspace into a float value, and builds the
 * functions that colour its background. A drag uses the RelativeDragging base: the press starts
 * it, motion is scaled by drag_rate, and the release warps the pointer to the value. on_change
 * gets false while the value is moving and true once an edit is settled. A `step` above zero sends
 * movement through apply_steps; otherwise a ranged drag goes through the optional value and
 * position maps.
 */
#include "vunt/Slider.h"

#include <algorithm>
#include <cmath>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"

namespace vunt {

namespace {
uint8_t alpha_byte(float a) { return uint8_t(std::trunc(255.0f * std::clamp(a, 0.0f, 1.0f))); }

// Blends each of the four bytes on its own and truncates: halfway between 0 and 255 is 127.
Color linear_blend(Color a, Color b, float t) {
  Color out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float v = float((a >> shift) & 0xFF) * (1 - t) + float((b >> shift) & 0xFF) * t;
    out |= uint32_t(std::clamp(std::trunc(v), 0.0f, 255.0f)) << shift;
  }
  return out;
}

// The inverse of a 3 x 3 matrix by cofactors and determinant.
void invert3(const double m[3][3], double out[3][3]) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  // A singular matrix gives all zeros instead of a division by zero.
  const double k = det != 0 ? 1.0 / det : 0.0;
  out[0][0] = c00 * k;
  out[1][0] = c01 * k;
  out[2][0] = c02 * k;
  out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
  out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
  out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
}
}  // namespace

Slider::Slider() {
  name = "Slider";
  flags = FOCUSABLE | DRAGGABLE | VISIBLE;
  set_roundness(1);
  sensitivity = 1.0f;
  add_listener([this](Event e) { return on_event(e); });
}

void Slider::set_step(float s) {
  step = std::max(0.0f, s);
  decimals = step == 1.0f ? 0 : 2;
}

void Slider::set_companding_power(float p) {
  // The two maps must stay inverses, as a drag goes through one and back through the other. With
  // power 2, value 0.25 sits at position 0.5.
  value_to_position = [p](float t) { return std::pow(t, 1.0f / p); };
  position_to_value = [p](float s) { return std::pow(s, p); };
}

void Slider::set_background_color_linear_gradient(Color a, Color b) {
  background_color = [a, b](float t, float) { return linear_blend(a, b, t); };
  background_segments = 1;
}

void Slider::set_background_color_temperature_gradient(bool blue_first, float opacity) {
  const uint8_t a = alpha_byte(opacity);
  const Color blue = vg::color_rgba(71, 124, 178, a), amber = vg::color_rgba(178, 124, 71, a);
  set_background_color_linear_gradient(blue_first ? blue : amber, blue_first ? amber : blue);
}

void Slider::set_background_color_tint_gradient(float opacity) {
  const uint8_t a = alpha_byte(opacity);
  set_background_color_linear_gradient(vg::color_rgba(71, 178, 71, a), vg::color_rgba(178, 71, 178, a));
}

void Slider::set_background_color_contrast(float base, float waves, float amplitude, float alpha) {
  // Rounded up to whole half waves so that the sine is back at zero at the right end; 2.5 becomes
  // 3, with 24 segments.
  const float n = std::ceil(waves);
  const uint8_t a = alpha_byte(alpha);
  background_color = [=](float t, float) {
    const float g = std::clamp(base + amplitude * std::sin(float(M_PI) * t * n) * std::exp(3 * (t - 1)), 0.0f, 1.0f);
    const uint8_t v = uint8_t(std::trunc(255 * g));
    return vg::color_rgba(v, v, v, a);
  };
  background_segments = int32_t(std::trunc(8 * n));
}

void Slider::set_background_color_saturation_gradient(float alpha) {
  background_color = [alpha](float t, float) {
    // Saturation follows an S curve around the middle: at t 0.5 it is 0.8 / 2 = 0.4.
    return hsv_to_rgba(1.2f * t, 0.8f / (1 + std::exp(3.5f - 7 * t)), 0.6f + 0.2f * t, alpha);
  };
  background_segments = 8;
}

void Slider::set_background_color_hue_gradient(float hue_offset, float alpha) {
  // Uses the second argument, not the track position, and takes it as radians: 2 pi is one turn of
  // hue.
  background_color = [=](float, float v) { return hsv_to_rgba(hue_offset + v / float(2 * M_PI), 0.6f, 0.5f, alpha); };
  background_segments = 5;
}

void Slider::set_background_color_full_hue_gradient(float alpha) {
  background_color = [alpha](float t, float) { return hsv_to_rgba(t, 0.6f, 0.7f, alpha); };
  background_segments = 10;
}

void Slider::set_background_color_oklch_hue_gradient(float alpha) {
  const Eigen::Matrix3d to_xyz = color::sRGBToXYZMatrix();
  double m[3][3], inv[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = to_xyz(r, c);
  // Inverted once here, so the colour function only has to multiply.
  invert3(m, inv);
  const uint8_t a = alpha_byte(alpha);
  background_color = [inv_m = std::to_array({inv[0][0], inv[0][1], inv[0][2], inv[1][0], inv[1][1], inv[1][2],
                                             inv[2][0], inv[2][1], inv[2][2]}),
                      a](float, float v) {
    // Here one unit of the second argument is a full turn.
    const double h = 2 * M_PI * double(v);
    const Eigen::Vector3d xyz = color::OKLabToXYZ(Eigen::Vector3d(0.6, 0.16 * std::cos(h), 0.16 * std::sin(h)));
    uint8_t ch[3];
    for (int r = 0; r < 3; ++r) {
      const double lin = inv_m[size_t(r * 3)] * xyz[0] + inv_m[size_t(r * 3 + 1)] * xyz[1] + inv_m[size_t(r * 3 + 2)] * xyz[2];
      // Clamped before the root because a colour outside sRGB can have negative channels, whose
      // root is NaN. Linear 0.25 becomes 127.
      ch[r] = uint8_t(std::trunc(std::sqrt(std::clamp(lin, 0.0, 1.0)) * 255));
    }
    return vg::color_rgba(ch[0], ch[1], ch[2], a);
  };
  background_segments = 10;
}

void Slider::set_background_color_hue_saturation_gradient(float hue, float alpha) {
  background_color = [=](float t, float) {
    return hsv_to_rgba(hue, 0.6f / (1 + std::exp(3.5f - 7 * t)), 0.4f + 0.2f * t, alpha);
  };
  background_segments = 5;
}

float Slider::modifier_factor() {
  Gui *g = get_gui();
  if (!g) return 1.0f;
  sdl3::WindowSystem &ws = g->window_system();
  if (ws.key_down(SDL_SCANCODE_LSHIFT)) return 1.5f;
  if (ws.key_down(SDL_SCANCODE_LALT)) return 0.2f;
  return 1.0f;
}

float Slider::drag_rate(vec2 d) {
  const float k = modifier_factor();
  // Dragging across the full width covers about the whole range: 0 to 100 on a width of 200 at
  // speed 1 gives 0.5 per unit.
  const float base = ranged() && size.x > 0 ? (max - min) * k * speed / size.x : k * speed * 0.5f;
  // Vertical motion in the same event changes the rate: 20 down slows it to about 0.82, up speeds
  // it up, and it never falls below 0.001.
  const float e = std::max(0.001f, std::exp(-0.01f * d.y) + 0.01f * std::exp(-0.15f * d.y * d.y));
  return e * base;
}

float Slider::value_fraction() const {
  if (!ranged()) return 0;
  const float t = std::clamp((value - min) / (max - min), 0.0f, 1.0f);
  return value_to_position ? value_to_position(t) : t;
}

void Slider::notify(bool final) {
  if (!on_change) return;
  // A copy, so the handler may replace on_change while it runs.
  std::function<void(bool, float)> callback = on_change;
  callback(final, value);
}

// Collects movement until it exceeds a step and keeps the rest, so slow drags still count. With
// step 1, 0.6 and then 0.7 move the value by 1 and leave 0.3. False tells the caller that the
// value did not move.
bool Slider::apply_steps(float movement) {
  step_remainder += movement;
  if (std::fabs(step_remainder) <= step) return false;
  const float n = std::trunc(step_remainder / step);
  if (n == 0) return false;
  step_remainder -= n * step;
  value += n * step;
  if (ranged()) value = std::clamp(value, min, max);
  return true;
}

bool Slider::on_event(const Event &e) {
  if (!e.sdl) {
    // A drag cut short keeps the value it reached, reported as final.
    if (e.drag_lost && cancel_drag()) {
      request_update(true, false);
      notify(true);
    }
    return false;
  }
  const SDL_Event &ev = *e.sdl;
  switch (ev.type) {
    case SDL_EVENT_KEY_DOWN:
      if (ev.key.key != SDLK_BACKSPACE) return false;
      // NaN means there is no default; the key is still consumed.
      if (std::isnan(default_value)) return true;
      value = default_value;
      request_update(true, false);
      notify(true);
      return true;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      if (ev.button.button == SDL_BUTTON_LEFT) {
        if (ev.button.clicks == 2) {
          request_update(true, false);
          if (!std::isnan(default_value)) {
            value = default_value;
            notify(true);
          }
          return true;
        }
        drag_start_value = value;
        start_drag(*this, e.local);
        request_update(true, false);
        return true;
      }
      // A right press during a drag cancels it: the value from before the drag returns and is
      // reported as final.
      if (ev.button.button == SDL_BUTTON_RIGHT && dragging) {
        stop_drag(*this, e.local);
        value = drag_start_value;
        request_update(true, false);
        notify(true);
        return false;  // the right click itself is left to others
      }
      return false;
    case SDL_EVENT_MOUSE_BUTTON_UP: {
      if (ev.button.button != SDL_BUTTON_LEFT || !dragging) return false;
      vec2 place = start;
      // The pointer comes back on the value: 25 in 0 to 100 on a width of 200 puts it at x 50.
      // Without a range it returns to where the press was.
      if (ranged()) place = {value_fraction() * size.x, start.y};
      stop_drag(*this, place);
      request_update(true, false);
      notify(true);
      return true;
    }
    case SDL_EVENT_MOUSE_MOTION: {
      if (!dragging) return false;
      const vec2 d = drag_motion(e);
      if (std::fabs(d.x) <= 0.5f) return true;
      const float r = drag_rate(d);
      if (step > 0) {
        if (!apply_steps(d.x * r)) return true;
      } else if (ranged()) {
        // Movement is added in track position, not in value: with power 2 on 0 to 1, value 0.25 is
        // at 0.5, and 0.1 further gives 0.6 and so 0.36.
        float t = (value - min) / (max - min);
        if (value_to_position) t = value_to_position(t);
        // Beyond the ends a power map gives no number or runs backwards: the track ends there.
        const float t2 = std::clamp(t + d.x * r / (max - min), 0.0f, 1.0f);
        const float v = position_to_value ? position_to_value(t2) : t2;
        value = std::clamp(min + v * (max - min), min, max);
      } else {
        value += d.x * r;
      }
      request_update(true, false);
      notify(false);
      return true;
    }
    case SDL_EVENT_MOUSE_WHEEL: {
      if (!wheel_enabled) return false;
      Gui *g = get_gui();
      float w = ev.wheel.y;
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) w = -w;
      w *= g ? g->settings.wheel_factor : 1.0f;
      const float k = modifier_factor();
      // The wheel adds to the value directly, without the maps, at 0.3 of the drag's base rate: 0
      // to 100 on a width of 200 moves 0.15 per notch.
      const float inc = ranged() && size.x > 0 ? w * (max - min) * k * speed / size.x * 0.3f : w * k * speed * 0.5f * 0.3f;
      if (step > 0) {
        if (!apply_steps(inc)) return true;
      } else {
        value += inc;
        if (ranged()) value = std::clamp(value, min, max);
      }
      request_update(true, false);
      notify(false);
      return true;
    }
    default: return false;
  }
}

void Slider::layout(LayoutContext &ctx, int pass) {
  const bool knob = style == KNOB;
  const float px = ctx.theme ? ctx.theme->slider_padding[0] : 3, py = ctx.theme ? ctx.theme->slider_padding[1] : 5;
  if (pass == LPASS_FIT_WIDTH) {
    if (knob) {
      size.x = min_size.x = 40;
    } else {
      // Wishes for a 100 unit track but can be shrunk to 50, plus padding.
      size.x = 2 * px + 100;
      min_size.x = 2 * px + 50;
    }
  } else if (pass == LPASS_FIT_HEIGHT) {
    size.y = min_size.y = knob ? 40.0f : 2 * py + ctx.text_size_of(*this);
  }
}

void Slider::draw(DrawContext &ctx) {
  if (!ctx.theme) return;
  if (style == KNOB)
    ctx.theme->draw_knob(ctx, *this);
  else
    ctx.theme->draw_slider(ctx, *this);  // an unknown style draws as a track
}

}  // namespace vunt
