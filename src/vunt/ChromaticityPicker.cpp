/*
 * Lets a point on an xy diagram be dragged to choose a chromaticity. Presses, motion and releases
 * reach on_event, which works out the step through RelativeDragging, limits the result, stores it
 * in value and reports through notify. The first draw with a vg context renders the diagram into
 * an image that later draws reuse; the theme then paints it with the same matrix and transfer
 * function.
 */
#include "vunt/ChromaticityPicker.h"

#include <algorithm>
#include <cmath>

#include <Eigen/LU>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/GammaRamp.h"
#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"

namespace vunt {

ChromaticityPicker::ChromaticityPicker(Chromaticity v) : value(v) {
  name = "ChromaticityPicker";
  flags = FOCUSABLE | DRAGGABLE | VISIBLE;
  sensitivity = 0.25f;
  add_listener([this](Event e) { return on_event(e); });
}

ChromaticityPicker::~ChromaticityPicker() {
  // The image belongs to the context that made it, which draw remembered; before that draw there
  // is nothing to delete.
  if (m_vg && vg::isValid(diagram)) vg::deleteImage(m_vg, diagram);
}

void ChromaticityPicker::layout(LayoutContext &, int pass) {
  if (pass != LPASS_FIT_WIDTH) return;
  size = {240, 240};
  min_size = {200, 200};
}

// The diagram spans 0 to 0.84 on both axes with y pointing up: on 240 x 240, (0.42, 0.21) lands at
// (120, 180).
vec2 ChromaticityPicker::xy_to_position(double x, double y) const {
  return {float(x / 0.84 * size.x), float((1 - y / 0.84) * size.y)};
}

Chromaticity ChromaticityPicker::position_to_xy(vec2 p) const {
  // Clamping first maps a point outside the component to its nearest edge; a zero width or height
  // yields 0 instead of a division by zero.
  const double px = std::clamp(double(p.x), 0.0, double(size.x)), py = std::clamp(double(p.y), 0.0, double(size.y));
  return {size.x > 0 ? px / size.x * 0.84 : 0.0, size.y > 0 ? (size.y - py) / size.y * 0.84 : 0.0};
}

std::array<float, 9> ChromaticityPicker::display_matrix() {
  const Eigen::Matrix3d inv = color::sRGBToXYZMatrix().inverse();
  std::array<float, 9> m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[size_t(r * 3 + c)] = float(inv(r, c));
  return m;
}

std::function<double(double)> ChromaticityPicker::display_transfer() {
  return color::createGammaRamp(color::SRGB, false);
}

void ChromaticityPicker::render_diagram(int w, int h, uint8_t *rgba, const float m[9],
                                        const std::function<float(float)> &transfer) {
  Eigen::Matrix3d M;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) M(r, c) = m[r * 3 + c];
  const Eigen::Matrix3d to_xyz = M.inverse();
  // Row 1 of the inverse holds the luminance Y of the three primaries. At the smallest of them, a
  // colour with no negative channel has none above 1 either, so in-gamut pixels need no scaling.
  const double yl = std::min({to_xyz(1, 0), to_xyz(1, 1), to_xyz(1, 2)});
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      // Samples at pixel centres; row 0 is the top and so has the largest y.
      const double x = (i + 0.5) / w * 0.84, y = (h - j - 0.5) / h * 0.84;
      Eigen::Vector3d rgb = M * color::xyYToXYZ(Eigen::Vector3d(x, y, yl));
      // A negative channel means out of gamut. The largest channel is scaled to 1, then the range
      // is shifted and squeezed so the smallest becomes 0: (0.5, 0.25, -0.25) turns into (1, 0.5,
      // -0.5), then (1, 0.67, 0), before dimming by 0.3 * yl.
      if (rgb.minCoeff() < 0) {
        const double mx = rgb.maxCoeff();
        const double g = mx > 0 ? 1.0 / mx : 0.0;
        const double mn = rgb.minCoeff() * g;
        for (int k = 0; k < 3; ++k) rgb[k] = (1 - mn) != 0 ? (rgb[k] * g - mn) / (1 - mn) * 0.3 * yl : 0.0;
      }
      uint8_t *p = rgba + (size_t(j) * size_t(w) + size_t(i)) * 4;
      for (int k = 0; k < 3; ++k) {
        const float c = float(std::min(std::max(rgb[k], 0.0), 1.0));
        p[k] = uint8_t(std::clamp(transfer(c) * 255.0f, 0.0f, 255.0f));
      }
      p[3] = 255;
    }
  }
}

void ChromaticityPicker::notify(bool final) {
  if (!on_change) return;
  // The copy stays valid while it runs, even if the callback replaces on_change.
  std::function<void(bool)> callback = on_change;
  callback(final);
}

bool ChromaticityPicker::on_event(const Event &e) {
  if (!e.sdl) {
    // A drag cut short keeps the chromaticity it reached, reported as final.
    if (e.drag_lost && cancel_drag()) {
      request_update(true, false);
      notify(true);
    }
    return false;
  }
  const SDL_Event &ev = *e.sdl;
  switch (ev.type) {
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
      // Only the left button drags: the Gui follows left drags alone.
      if (ev.button.button != SDL_BUTTON_LEFT) return false;
      if (ev.button.clicks == 2) {
        value = reset_value;
        request_update(true, false);
        notify(true);
        return false;
      }
      const vec2 d = e.local - vec2{float(value.x) * size.x, size.y - float(value.y) * size.y};
      if (d.x * d.x + d.y * d.y < 360000) start_drag(*this, e.local);
      return false;
    }
    case SDL_EVENT_MOUSE_BUTTON_UP:
      if (!dragging) return false;
      stop_drag(*this, start);
      request_update(true, false);
      notify(true);
      return false;
    case SDL_EVENT_MOUSE_MOTION: {
      if (!dragging) return false;
      const vec2 step = drag_motion(e);
      const double fx = size.x > 0 ? step.x / size.x : 0, fy = size.y > 0 ? step.y / size.y : 0;
      double cx = value.x + fx, cy = value.y - fy;
      // Past the line x + y = 1 the point is pulled back along its ray from the origin to just
      // inside: (0.9, 0.3) becomes (0.7498, 0.2498).
      if (cy > 1 - cx) {
        const float hh = 1.0f / (float(cy) / float(cx) + 1) - 0.0002f;
        cx = hh;
        cy = 1 - hh - 0.0004;
      }
      // A result that is not finite is dropped, so an unset value stays unset under a drag.
      if (std::isfinite(cx) && std::isfinite(cy)) value = {std::clamp(cx, 0.0, 0.84), std::clamp(cy, 0.0, 0.84)};
      request_update(true, false);
      notify(false);
      return true;
    }
    default: return false;
  }
}

void ChromaticityPicker::draw(DrawContext &ctx) {
  const std::array<float, 9> m = display_matrix();
  const std::function<double(double)> t = display_transfer();
  const std::function<float(float)> transfer = [t](float v) { return float(t(double(v))); };
  if (ctx.vg && !vg::isValid(diagram)) {
    std::vector<uint8_t> pixels(400u * 400u * 4u);
    render_diagram(400, 400, pixels.data(), m.data(), transfer);
    diagram = vg::createImage(ctx.vg, 400, 400, 0, pixels.data());
    m_vg = ctx.vg;
  }
  if (ctx.theme) ctx.theme->draw_chromaticity_picker(ctx, *this, m.data(), transfer);
}

}  // namespace vunt
