/*
 * Turns mouse input into edits of a shared curve. A press finds a control point or inserts one on
 * the function's line, motion passes dragged_point through move_point and stores what comes back,
 * and the release or a lost drag reports the final state. Hits are measured in local units and
 * edits are made in curve units, with to_position and to_curve converting between them. Drawing is
 * left to the theme, after the background image has been made.
 */
#include "vunt/CurveEditor.h"

#include <algorithm>
#include <vector>

#include "vunt/DrawContext.h"
#include "vunt/Layout.h"

namespace vunt {

CurveEditor::CurveEditor(std::shared_ptr<Curve> c) : curve(std::move(c)) {
  name = "CurveEditor";
  flags = FOCUSABLE | DRAGGABLE | VISIBLE;
  sensitivity = 0.4f;
  add_listener([this](Event e) { return on_event(e); });
}

CurveEditor::~CurveEditor() {
  // m_vg is set only when draw makes an image, and that context must still exist here.
  if (m_vg && vg::isValid(background_image)) vg::deleteImage(m_vg, background_image);
}

// Without a curve or a domain the editor works on the unit square.
CurvePoint CurveEditor::lo() const { return curve && curve->domain_min ? *curve->domain_min : CurvePoint(0, 0); }
CurvePoint CurveEditor::hi() const { return curve && curve->domain_max ? *curve->domain_max : CurvePoint(1, 1); }

void CurveEditor::layout(LayoutContext &, int pass) {
  if (pass != LPASS_FIT_WIDTH) return;
  size = {120, 120};
  min_size = {60, 60};
}

vec2 CurveEditor::to_position(CurvePoint p) const {
  const CurvePoint a = lo(), b = hi();
  const float dx = b.x() - a.x(), dy = b.y() - a.y();
  // Local y grows downwards, so y is flipped: in a unit domain at 120 by 120, (0.25, 0.75) lands
  // on (30, 30). A domain without extent gives 0 instead of dividing by zero.
  return {dx != 0 ? (p.x() - a.x()) / dx * size.x : 0.0f, dy != 0 ? (1 - (p.y() - a.y()) / dy) * size.y : 0.0f};
}

CurvePoint CurveEditor::to_curve(vec2 p) const {
  const CurvePoint a = lo(), b = hi();
  // Clamping first keeps the result inside the domain; move_point relies on this, since it does
  // not apply the domain limits itself.
  const float px = std::clamp(p.x, 0.0f, size.x), py = std::clamp(p.y, 0.0f, size.y);
  return {a.x() + (size.x > 0 ? px / size.x : 0) * (b.x() - a.x()),
          a.y() + (1 - (size.y > 0 ? py / size.y : 0)) * (b.y() - a.y())};
}

void CurveEditor::draw_function(DrawContext &ctx, const std::function<float(float)> &f, vg::CommandListHandle list,
                                int n) const {
  if (!ctx.vg || !f || n < 1) return;
  const CurvePoint a = lo(), b = hi();
  vg::clBeginPath(ctx.vg, list);
  for (int i = 0; i <= n; ++i) {
    // Both ends are sampled: n = 4 on a domain of 0 to 1 gives 0, 0.25, 0.5, 0.75 and 1.
    const float x = a.x() + float(i) / float(n) * (b.x() - a.x());
    const vec2 p = to_position(CurvePoint(x, f(x)));
    if (i == 0)
      vg::clMoveTo(ctx.vg, list, pos.x + p.x, pos.y + p.y);
    else
      vg::clLineTo(ctx.vg, list, pos.x + p.x, pos.y + p.y);
  }
}

void CurveEditor::render_background(int w, int h, uint32_t *pixels,
                                    const std::function<uint32_t(float, float)> &color) const {
  const CurvePoint a = lo(), b = hi();
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const float x = a.x() + (float(i) + 0.5f) / float(w) * (b.x() - a.x());
      // Row 0 is the top, so y runs down from the maximum: with h = 4 on 0 to 1 the first row
      // samples 0.875.
      const float y = a.y() + (float(h - j) - 0.5f) / float(h) * (b.y() - a.y());
      pixels[size_t(j) * size_t(w) + size_t(i)] = color(x, y);
    }
}

void CurveEditor::notify(bool final) {
  if (!on_change) return;
  // The copy keeps the running function alive if the callback assigns a new on_change.
  std::function<void(bool)> callback = on_change;
  callback(final);
}

bool CurveEditor::on_event(const Event &e) {
  if (!e.sdl) {
    // A drag cut short leaves the point where it is, reported as final.
    if (e.drag_lost && cancel_drag()) {
      dragged_point = -1;
      request_update(true, false);
      notify(true);
    }
    return false;
  }
  if (!curve) return false;
  const SDL_Event &ev = *e.sdl;
  const float r2 = hit_radius * hit_radius;
  switch (ev.type) {
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
      if (ev.button.button != SDL_BUTTON_LEFT) return false;
      const CurvePoint m = to_curve(e.local);
      const int n = curve->nearest_point(m);
      // Stands for "no point" on an empty curve: it lies above the default squared radius of 100,
      // so the press counts as a miss.
      float d = 1000;
      if (n >= 0) {
        const vec2 q = to_position((*curve->points)[size_t(n)]) - e.local;
        d = q.x * q.x + q.y * q.y;
      }
      const int clicks = ev.button.clicks;
      if (d < r2) {
        if (clicks == 2) {
          curve->remove_point(n);
          dragged_point = -1;
        } else if (clicks == 1) {
          dragged_point = n;
          start_drag(*this, e.local);
        }
      } else if (clicks >= 2) {
        // Away from the points a second click restores the default points and a third clears the
        // curve.
        curve->reset(clicks != 3 ? false : true);
      } else {
        const std::function<float(float)> &f = curve->get_function();
        // Without a function the point goes in at the pointer itself.
        const float y = f ? f(m.x()) : m.y();
        const vec2 q = to_position(CurvePoint(m.x(), y)) - e.local;
        if (q.x * q.x + q.y * q.y < r2) {
          const int at = curve->insert_point(CurvePoint(m.x(), y));
          if (at >= 0) {
            dragged_point = at;
            start_drag(*this, e.local);
          }
        }
      }
      // A press sends no notification; what it inserted, removed or reset is reported by the
      // release.
      request_update(true, false);
      return true;
    }
    case SDL_EVENT_MOUSE_MOTION: {
      // Only -1 means no point. Codes of -2 and below must pass, or a point taken out could not
      // come back.
      if (!dragging || dragged_point == -1) return false;
      drag_motion(e);
      dragged_point = curve->move_point(dragged_point, to_curve(raw_position));
      request_update(true, false);
      notify(false);
      return true;
    }
    case SDL_EVENT_MOUSE_BUTTON_UP: {
      if (ev.button.button != SDL_BUTTON_LEFT) return false;
      if (dragging) stop_drag(*this, raw_position);
      // A point that is out at the release stays removed, as its code is forgotten here.
      dragged_point = -1;
      request_update(true, false);
      notify(true);
      return false;
    }
    default: return false;
  }
}

void CurveEditor::draw(DrawContext &ctx) {
  // The image is made once and kept while its handle is valid, so a later change of domain or
  // colour function does not redraw it. The generator wins over the colour function.
  if (ctx.vg && !vg::isValid(background_image) && (background_generator || background_color)) {
    std::vector<uint32_t> pixels(400u * 400u, 0);
    const CurvePoint a = lo(), b = hi();
    if (background_generator)
      background_generator(400, 400, reinterpret_cast<uint8_t *>(pixels.data()), a.x(), b.x(), a.y(), b.y());
    else
      render_background(400, 400, pixels.data(), background_color);
    background_image = vg::createImage(ctx.vg, 400, 400, 0, reinterpret_cast<const uint8_t *>(pixels.data()));
    m_vg = ctx.vg;
  }
  if (ctx.theme) ctx.theme->draw_curve_editor(ctx, *this);
}

}  // namespace vunt
