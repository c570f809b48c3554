/*
 * Shows a disc with a marker whose position, in units of the wheel's radius, is dragged freely,
 * around a circle or along a line. Motion events go through drag_mode to pick the rule, then
 * update_polar derives angle and radius from the new position, and notify reports it. Those two
 * polar values feed back into the next constrained step and into the guides that draw paints, so
 * code that moves position has to keep them in step. The disc itself is an image generated once,
 * or a gradient when there is none.
 */
#include "vunt/ColorWheel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"

namespace vunt {

ColorWheel::ColorWheel() {
  name = "ColorWheel";
  flags = FOCUSABLE | DRAGGABLE | VISIBLE;
  sensitivity = 0.25f;
  set_roundness(3);
  add_listener([this](Event e) { return on_event(e); });
}

ColorWheel::~ColorWheel() {
  // Deleted through the context that created it, which draw stored along with the image.
  if (m_vg && vg::isValid(image)) vg::deleteImage(m_vg, image);
}

void ColorWheel::layout(LayoutContext &, int pass) {
  if (pass != LPASS_FIT_WIDTH) return;
  size = {75, 75};
  min_size = {30, 30};
}

vec2 ColorWheel::get_position() const {
  // position is a public field that may be written without set_position, so it is clamped again on
  // reading.
  return {std::clamp(position.x, -1.0f, 1.0f), std::clamp(position.y, -1.0f, 1.0f)};
}

void ColorWheel::set_position(float x, float y) {
  position = {std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f)};
  update_polar();
}

void ColorWheel::update_polar() {
  const float l2 = position.x * position.x + position.y * position.y;
  // Within 0.1 of the centre the last angle is kept, because the direction there is unstable or,
  // at the centre itself, undefined. This lets a drag along the line reach the centre and come
  // back out the same way.
  if (l2 > 0.01f) angle = std::atan2(position.y, position.x);
  radius = std::sqrt(l2);
}

void ColorWheel::clamp_to_disc() {
  const float l = std::sqrt(position.x * position.x + position.y * position.y);
  // Scales along the ray to the rim, keeping the direction: (1.2, 0.9) has length 1.5 and becomes
  // (0.8, 0.6).
  if (l > 1) position = position * (1.0f / l);
}

float ColorWheel::wheel_radius() const { return std::min(size.x, size.y) / 2; }

void ColorWheel::notify(bool final) {
  if (!on_change) return;
  std::function<void(bool, float, float)> callback = on_change;
  const vec2 p = get_position();
  callback(final, p.x, p.y);
}

uint32_t ColorWheel::mods() {
  Gui *g = get_gui();
  return g ? g->window_system().mod_state() : 0u;
}

int ColorWheel::drag_mode() {
  if (!(flags & HOVERED)) return 1;
  const uint32_t m = mods();
  // Tested before the circle, so the line wins when both modifiers are held or when the marker was
  // under the pointer. The guides in draw use the same precedence.
  if (marker_hovered || (m & line_guide_mods)) return 3;
  if (m & circle_guide_mods) return 2;
  return 1;
}

bool ColorWheel::on_event(const Event &e) {
  if (!e.sdl) {
    if (e.enter || e.leave) request_update(true, false);
    // A drag cut short keeps the position it reached, reported as final.
    if (e.drag_lost && cancel_drag()) {
      request_update(true, false);
      notify(true);
    }
    return false;
  }
  const SDL_Event &ev = *e.sdl;
  const float r = wheel_radius();
  const vec2 centre{size.x / 2, size.y / 2};
  const vec2 marker = centre + position * r;
  switch (ev.type) {
    case SDL_EVENT_KEY_UP:
      request_update(true, false);
      return false;
    case SDL_EVENT_KEY_DOWN: {
      // The guides follow Shift, Ctrl and Alt; the keys themselves stay the application's.
      const SDL_Keycode k = ev.key.key;
      if (k == SDLK_LSHIFT || k == SDLK_RSHIFT || k == SDLK_LCTRL || k == SDLK_RCTRL || k == SDLK_LALT ||
          k == SDLK_RALT)
        request_update(true, false);
      return false;
    }
    case SDL_EVENT_MOUSE_MOTION: {
      if (!dragging) {
        const vec2 d = e.local - marker;
        // Within 5 pixels of the marker. This is updated just while no drag runs, so a drag that
        // began on the marker keeps the line mode for as long as the wheel stays hovered.
        const bool hovered = d.x * d.x + d.y * d.y < 25;
        if (hovered != marker_hovered) request_update(true, false);
        marker_hovered = hovered;
        return false;
      }
      const vec2 step = drag_motion(e);
      switch (drag_mode()) {
        case 2: {
          // Moves freely first, then rescales to the held radius: from (0.5, 0) a step of (0, 50)
          // gives (0.5, 0.5), which shrinks to about (0.354, 0.354). A point exactly at the centre
          // has no direction and stays there.
          const vec2 p = position + step * 0.01f;
          const float l = std::sqrt(p.x * p.x + p.y * p.y);
          position = l > 0 ? p * (radius / l) : vec2{0, 0};
          break;
        }
        case 3: {
          const vec2 d{std::cos(angle), std::sin(angle)};
          const vec2 p = position + step * 0.01f;
          // Projects the moved point onto the held direction. With angle 0, (0.5, 0) and a step of
          // (20, 30) give (0.7, 0.3) and then (0.7, 0). The lower limit 0 stops the marker from
          // crossing to the opposite side.
          const float s = std::clamp(p.x * d.x + p.y * d.y, 0.0f, 1.0f);
          position = d * s;
          break;
        }
        default:
          // Dividing by the radius makes the marker move as far as the step: 15 pixels on a radius
          // of 37.5 add 0.4.
          if (r > 0) position += step * (1.0f / r);
          clamp_to_disc();
          break;
      }
      update_polar();
      request_update(true, false);
      notify(false);
      return true;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      if (ev.button.button != SDL_BUTTON_LEFT) return false;
      request_update(true, false);
      if (ev.button.clicks == 2) {
        // A double click recentres the marker; angle keeps its last value, as update_polar would
        // also leave it.
        position = {0, 0};
        radius = 0;
        notify(true);
      } else {
        start_drag(*this, e.local);  // a drag start changes nothing yet: no report
      }
      return true;
    case SDL_EVENT_MOUSE_BUTTON_UP:
      if (ev.button.button != SDL_BUTTON_LEFT || !dragging) return false;
      // A drag that grabbed the marker ends at the marker's new place, any other at start.
      stop_drag(*this, marker_hovered ? centre + position * r : start);
      request_update(true, false);
      notify(true);
      return true;
    default: return false;
  }
}

void ColorWheel::draw(DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  if (!v) return;
  const float r = wheel_radius();
  const vec2 c{size.x / 2, size.y / 2};
  // Each list gets its own pushed state, balanced by the pops at the end; a return added in
  // between would leave them unbalanced.
  for (vg::CommandListHandle h : ctx.lists) {
    vg::clPushState(v, h);
    vg::clTransformTranslate(v, h, pos.x, pos.y);
  }
  const vg::CommandListHandle disc = ctx.lists[1], over = ctx.lists[2];
  if (!vg::isValid(image) && image_generator) {
    std::vector<uint8_t> pixels(400u * 400u * 4u, 0);
    image_generator(400, 400, pixels.data());
    image = vg::createImage(v, 400, 400, 0, pixels.data());
    m_vg = v;
  }
  const bool neutral = position.x * position.x + position.y * position.y < 0.00001f;
  // A neutral position shows the wheel as a ring.
  auto path = [&] {
    vg::clBeginPath(v, disc);
    // The stroke is centred on its path, so the ring's circle is pulled in by half the width to
    // keep the outer edge at r: with r 37.5 and width 8 it covers 29.5 to 37.5.
    vg::clCircle(v, disc, c.x, c.y, neutral ? r - ring_width / 2 : r);
  };
  if (vg::isValid(image)) {
    const vg::ImagePatternHandle p = vg::clCreateImagePattern(v, disc, c.x - r, c.y - r, 2 * r, 2 * r, 0, image);
    path();
    if (neutral)
      vg::clStrokePath(v, disc, p, 0xFFFFFFFFu, ring_width, vg::StrokeFlags::ButtMiterAA);
    else
      vg::clFillPath(v, disc, p, 0xFFFFFFFFu, vg::FillFlags::ConvexAA);
  } else {
    const vg::GradientHandle g = vg::clCreateRadialGradient(v, disc, c.x, c.y, 0, r, 0xFF0000FFu, 0xFFFF0000u);
    path();
    if (neutral)
      vg::clStrokePath(v, disc, g, ring_width, vg::StrokeFlags::ButtMiterAA);
    else
      vg::clFillPath(v, disc, g, vg::FillFlags::ConvexAA);
  }
  // From here on the origin is the wheel's centre.
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, c.x, c.y);
  constexpr uint32_t guide = vg::strokeFlags(vg::LineCap::Butt, vg::LineJoin::Round, true);
  if (flags & HOVERED) {
    const uint32_t m = mods();
    if ((m & line_guide_mods) || marker_hovered) {
      const float dx = std::cos(angle), dy = std::sin(angle);
      vg::clBeginPath(v, over);
      if (flags & PRESSED) {
        vg::clMoveTo(v, over, 0, 0);
        vg::clLineTo(v, over, dx * r, dy * r);
      } else {
        for (int i = 0; i < 5; ++i) {
          // Five dashes with equal gaps, from 0.1 r to 0.2 r for the first and from 0.9 r to r for
          // the last.
          const float a = (0.1f + 0.2f * float(i)) * r, b = a + 0.1f * r;
          vg::clMoveTo(v, over, dx * a, dy * a);
          vg::clLineTo(v, over, dx * b, dy * b);
        }
      }
      vg::clStrokePath(v, over, 0x80FFFFFFu, 1, guide);
    } else if (m & circle_guide_mods) {
      const float gr = radius * r;
      vg::clBeginPath(v, over);
      if (flags & PRESSED) {
        vg::clCircle(v, over, 0, 0, gr);
      } else {
        // Twenty dashes of 9 degrees, 9 degrees apart.
        float x = gr, y = 0;
        // Cosine and sine of 9 degrees. Each pass turns the point twice, once to draw the dash and
        // once to skip the gap, so twenty passes close the circle.
        constexpr float cs = 0.98768836f, sn = 0.15643448f;
        for (int i = 0; i < 20; ++i) {
          vg::clMoveTo(v, over, x, y);
          const float x1 = x * cs - y * sn, y1 = x * sn + y * cs;
          vg::clLineTo(v, over, x1, y1);
          x = x1 * cs - y1 * sn;
          y = x1 * sn + y1 * cs;
        }
      }
      vg::clStrokePath(v, over, 0x80FFFFFFu, 1, guide);
    }
  }
  const Color accent = ctx.theme ? ctx.theme->accent_color : 0xFFFFFFFFu;
  vg::clBeginPath(v, over);
  vg::clCircle(v, over, position.x * r, position.y * r, 4);
  vg::clFillPath(v, over, (dragging || (flags & MARKED)) ? accent : 0xB2FFFFFFu, vg::FillFlags::ConvexAA);
  // The centre cross is left out while the marker sits within a tenth of the radius of it.
  if (std::hypot(position.x, position.y) > 0.1f) {
    static constexpr float plus[12][2] = {{-1, -4}, {1, -4}, {1, -1}, {4, -1}, {4, 1},   {1, 1},
                                          {1, 4},   {-1, 4}, {-1, 1}, {-4, 1}, {-4, -1}, {-1, -1}};
    vg::clBeginPath(v, over);
    vg::clMoveTo(v, over, plus[0][0], plus[0][1]);
    for (int i = 1; i < 12; ++i) vg::clLineTo(v, over, plus[i][0], plus[i][1]);
    vg::clClosePath(v, over);
    vg::clFillPath(v, over, 0x4CFFFFFFu, vg::FillFlags::ConcaveNonZeroAA);
  }
  if (flags & MARKED) {
    vg::clBeginPath(v, over);
    vg::clCircle(v, over, 0, 0, r + 1);
    vg::clStrokePath(v, over, accent, std::max(1.0f, ctx.theme ? ctx.theme->border_width : 1.0f),
                     vg::StrokeFlags::ButtMiterAA);
  }
  for (vg::CommandListHandle h : ctx.lists) vg::clPopState(v, h);
}

}  // namespace vunt
