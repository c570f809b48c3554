/*
 * Draws a row of stars, or a stroked cross while `rejected` is set, and turns a left release into
 * a star number for on_rate. Layout, star_at and draw share a pitch of 2.5 radii, so a new spacing
 * has to go into all three. A click does not change `rating` here; that is left to the callback.
 */
#include "vunt/Rating.h"

#include <cmath>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Icons.h"
#include "vunt/Layout.h"

namespace vunt {

Rating::Rating(int rating_, int max_stars_) : rating(rating_), max_stars(max_stars_) {
  name = "Rating";
  flags = FOCUSABLE | VISIBLE;
  add_listener([this](Event e) { return on_event(e); });
}

void Rating::layout(LayoutContext &, int pass) {
  if (pass != LPASS_FIT_WIDTH) return;
  // Both axes are settled in the width pass. Five stars of radius 8 take 5 * 16 + 4 * 4 = 96
  // across and 16 down.
  const float r = star_radius;
  if (rejected)
    size = min_size = {2 * r, 2 * r};
  else
    size = min_size = {float(max_stars) * 2 * r + float(max_stars - 1) * 0.5f * r, 2 * r};
}

// With radius 8 the pitch is 20: x 19 gives star 1 and x 20 gives star 2, so a gap belongs to the
// star on its left.
int Rating::star_at(float x) const { return int(std::floor(x / (2.5f * star_radius) + 1)); }

void Rating::draw(DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  if (!v) return;
  const float r = star_radius;
  const float dy = std::round((size.y - 2 * r) / 2);
  const Color text = ctx.theme ? ctx.theme->text_color : 0xFFFFFFFFu;
  const vg::CommandListHandle cl = ctx.lists[1];
  if (rejected) {
    vg::clBeginPath(v, cl);
    vg::clMoveTo(v, cl, pos.x, pos.y + dy);
    vg::clLineTo(v, cl, pos.x + 2 * r, pos.y + dy + 2 * r);
    vg::clMoveTo(v, cl, pos.x + 2 * r, pos.y + dy);
    vg::clLineTo(v, cl, pos.x, pos.y + dy + 2 * r);
    vg::clStrokePath(v, cl, text, 1, vg::StrokeFlags::ButtMiterAA);
    return;
  }
  for (int i = 0; i < max_stars; ++i) {
    IconSpec spec;
    spec.centre = {pos.x + float(i) * 2.5f * r + r, pos.y + dy + r};
    const bool filled = i < rating;
    const float s = filled ? 2 * r : 1.6f * r;
    spec.size = {s, s};
    spec.a = spec.b = spec.c = text;
    draw_star_icon(v, cl, spec, filled);
  }
}

bool Rating::on_event(const Event &e) {
  if (!e.sdl) {
    Gui *g = get_gui();
    if (e.enter) {
      if (on_rate && g)
        set_cursor(&g->cursors[CURSOR_POINTER]);
      else
        release_cursor();
    }
    if (e.leave) release_cursor();
    return false;
  }
  if (e.sdl->type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    request_update(true, false);
    return false;
  }
  if (e.sdl->type == SDL_EVENT_MOUSE_BUTTON_UP && e.sdl->button.button == SDL_BUTTON_LEFT) {
    if (on_rate) {
      // The copy keeps the function alive if the handler replaces on_rate while it runs.
      std::function<void(int)> callback = on_rate;
      callback(star_at(e.local.x));
    }
    return true;
  }
  return false;
}

}  // namespace vunt
