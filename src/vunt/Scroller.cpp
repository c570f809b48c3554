/*
 * Shows one content component through a viewport and moves it per axis. `relative` is the wanted
 * position as a fraction of the overflow; snap_position derives `snapped` from it on whole units,
 * and content_offset turns that into the translation shared by drawing, hit testing and events.
 * Wheel, panning, bar drags and scroll_to_make_visible write `relative`, then call snap_position
 * and scrolled, in that order. Events normally go to the bars, then to the content, and scroll
 * here only if neither took them.
 */
#include "vunt/Scroller.h"

#include <algorithm>
#include <cmath>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"

namespace vunt {

namespace {
// A wheel event this soon after one that scrolled continues that scroll even with a modifier.
constexpr uint64_t kWheelLatchNs = 150'000'000;

constexpr SDL_Scancode kModifierKeys[] = {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LSHIFT,
                                          SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT,
                                          SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI};
}  // namespace

// ---- Scrollbar ----------------------------------------------------------------------------

Scrollbar::Scrollbar(Scroller *s, int32_t o) : scroller(s), orientation(o) {
  name = "Scrollbar";
  flags = FOCUSABLE | DRAGGABLE | VISIBLE;
}

// A bar takes no thickness while the content fits. With thickness 4 and margin 1 it takes 5 units,
// the same as the default bar_zone in which a press grabs it.
vec2 Scrollbar::preferred_size() const {
  const Component *c = scroller->content();
  const vec2 s = scroller->size;
  if (orientation == VERTICAL) return {c && c->size.y > s.y ? thickness + margin : 0.0f, s.y};
  return {s.x, c && c->size.x > s.x ? thickness + margin : 0.0f};
}

void Scrollbar::layout(LayoutContext &, int pass) {
  if (pass == LPASS_FIT_WIDTH || pass == LPASS_FIT_HEIGHT || pass == LPASS_POS) size = preferred_size();
}

void Scrollbar::draw(DrawContext &ctx) {
  const Component *c = scroller->content();
  if (!c || !ctx.vg) return;
  const int axis = orientation == VERTICAL ? 1 : 0;
  if (!(c->size[axis] > scroller->size[axis])) return;
  const vec2 thumb = scroller->thumb_lengths();
  // Placed from the scroller's position, not the bar's own: Scroller::draw has undone its
  // translation by the time it draws the bars.
  const vec2 p = scroller->pos, s = scroller->size;
  float x, y, w, h;
  if (orientation == VERTICAL) {
    x = p.x + s.x - thickness - margin;
    // The thumb travels over the viewport less its own length: viewport 200, thumb 110 and
    // position 0.5 put it 45 down.
    y = p.y + (s.y - thumb.y) * scroller->relative.y;
    w = thickness;
    h = thumb.y;
  } else {
    x = p.x + (s.x - thumb.x) * scroller->relative.x;
    y = p.y + s.y - thickness - margin;
    w = thumb.x;
    h = thickness;
  }
  vg::clBeginPath(ctx.vg, ctx.lists[0]);
  vg::clRect(ctx.vg, ctx.lists[0], x, y, w, h);
  vg::clFillPath(ctx.vg, ctx.lists[0], 0x50FFFFFFu, vg::FillFlags::ConvexAA);
}

bool Scrollbar::handle_event(Event event) {
  if (!event.sdl) return Component::handle_event(event);
  // In the scroller's coordinates, whether the event came through it or, while dragging,
  // straight from the Gui.
  const vec2 p = event.window - scroller->get_absolute_position();
  const SDL_Event &e = *event.sdl;
  Gui *g = get_gui();
  switch (e.type) {
    case SDL_EVENT_MOUSE_MOTION: return scroller->bar_drag(p, false);
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
      // bar_drag already moves the thumb to the pointer on the press. The dragging flags set below
      // let later motion carry on outside the zone.
      if (e.button.button != SDL_BUTTON_LEFT || !scroller->bar_drag(p, true)) return false;
      const vec2 s = scroller->size;
      // Whichever bar gets the press checks both zones, so a press in the bottom right corner can
      // drag both axes at once.
      if (scroller->scrolls(1) && p.x >= s.x - scroller->bar_zone) scroller->vertical_bar->dragging = true;
      if (scroller->scrolls(0) && p.y >= s.y - scroller->bar_zone) scroller->horizontal_bar->dragging = true;
      // Capture keeps motion and the release coming while the pointer is outside the window.
      if (g) g->window_system().capture_mouse(true);
      scroller->wheel_latch = 0;
      return true;
    }
    case SDL_EVENT_MOUSE_BUTTON_UP: {
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      if (!scroller->vertical_bar->dragging && !scroller->horizontal_bar->dragging) return false;
      scroller->vertical_bar->dragging = scroller->horizontal_bar->dragging = false;
      if (g) g->window_system().capture_mouse(false);
      scroller->wheel_latch = 0;
      return true;
    }
    default: return false;
  }
}

// ---- Scroller -----------------------------------------------------------------------------

Scroller::Scroller() {
  name = "Scroller";
  min_size_request = {10, 10};
  // The bars must be the first two children: content() takes the last child once there are more
  // than two.
  vertical_bar = static_cast<Scrollbar *>(add(std::make_unique<Scrollbar>(this, Scrollbar::VERTICAL)));
  horizontal_bar = static_cast<Scrollbar *>(add(std::make_unique<Scrollbar>(this, Scrollbar::HORIZONTAL)));
}

float Scroller::range(int axis) const {
  const Component *c = content();
  return c ? c->size[axis] - size[axis] : 0.0f;
}

// An overflow of one unit or less does not scroll. Callers divide by range() after this check,
// which also rules out zero and negative ranges.
bool Scroller::scrolls(int axis) const { return modes[axis] != FIXED && range(axis) > 1; }

// Negative, since scrolling forward moves the content back: range 200 at 0.5 gives -100. An axis
// that does not scroll stays at 0.
vec2 Scroller::content_offset() const {
  vec2 o{0, 0};
  if (!content()) return o;
  for (int d = 0; d < 2; ++d)
    if (scrolls(d)) o[d] = -std::round(snapped[d] * range(d));
  return o;
}

void Scroller::snap_position() {
  for (int d = 0; d < 2; ++d) {
    const float r = range(d);
    // `relative` keeps its fraction, so movements below one unit add up instead of being rounded
    // away. With range 300, 0.334 is 100.2 units and snaps to 100 / 300.
    if (r > 1) snapped[d] = std::round(relative[d] * r) / r;
  }
}

void Scroller::clamp_scroll() {
  // The finite check comes first because clamp would let a NaN through.
  for (int d = 0; d < 2; ++d) relative[d] = std::clamp(std::isfinite(relative[d]) ? relative[d] : 0.0f, 0.0f, 1.0f);
  snap_position();
}

void Scroller::update_content_viewport() {
  Component *c = content();
  if (!c) return;
  const vec2 o = content_offset();
  // The scroller's own visible part, in the content's coordinates.
  const vec2 v0{std::max(0.0f, viewport_min.x), std::max(0.0f, viewport_min.y)};
  const vec2 v1{std::min(size.x, viewport_max.x), std::min(size.y, viewport_max.y)};
  // Subtracting the offset moves the visible part into the content: scrolled down by 100, a
  // viewport 200 high shows 100 to 300.
  c->viewport_min = v0 - o - c->pos;
  c->viewport_max = v1 - o - c->pos;
}

vec2 Scroller::bar_zone_size() const { return content() ? vec2{bar_zone, bar_zone} : vec2{0, 0}; }

vec2 Scroller::thumb_lengths() const {
  const Component *c = content();
  vec2 t{0, 0};
  for (int d = 0; d < 2; ++d) {
    const float L = size[d], C = c ? c->size[d] : 0.0f;
    // At least 20 long in a viewport of 20 or more, so the thumb can still be grabbed. Viewport
    // 200 gives 110 for content 400 and 29 for content 4000.
    t[d] = (L - 20) * std::clamp(C > 0 ? L / C : 1.0f, 0.0f, 1.0f) + 20;
  }
  return t;
}

void Scroller::scrolled() {
  request_update(true, false);
  if (on_scroll) {
    // A copy, so the handler may replace on_scroll while it runs.
    std::function<void()> callback = on_scroll;
    callback();
  }
}

bool Scroller::bar_drag(vec2 p, bool pressed) {
  Component *c = content();
  if (!c) return false;
  const vec2 thumb = thumb_lengths();
  bool handled = false;
  if (modes[1] != FIXED && c->size.y > size.y && (vertical_bar->dragging || (pressed && p.x >= size.x - bar_zone))) {
    // Centres the thumb on the pointer: viewport 200, thumb 110 and pointer at 100 give 45 / 90 =
    // 0.5.
    relative.y = std::clamp((p.y - thumb.y / 2) / (size.y - thumb.y), 0.0f, 1.0f);
    handled = true;
  }
  if (modes[0] != FIXED && c->size.x > size.x && (horizontal_bar->dragging || (pressed && p.y >= size.y - bar_zone))) {
    relative.x = std::clamp((p.x - thumb.x / 2) / (size.x - thumb.x), 0.0f, 1.0f);
    handled = true;
  }
  if (!handled) return false;
  snap_position();
  scrolled();
  return true;
}

void Scroller::layout(LayoutContext &ctx, int pass) {
  Component *c = content();
  if (!c) return;
  switch (pass) {
    case LPASS_FIT_WIDTH:
    case LPASS_FIT_HEIGHT: {
      const int i = pass == LPASS_FIT_WIDTH ? 0 : 1;
      if (pass == LPASS_FIT_WIDTH) {
        // Bounds left from the last layout would otherwise limit this measurement.
        c->size = {0, 0};
        c->min_size = {0, 0};
        c->max_size = {100000, 100000};
      }
      c->max_size[i] = max_size[i] = 100000;
      c->layout(ctx, pass);
      max_size[i] = c->max_size[i];
      size[i] = c->size[i];
      // The content's size is only the wish; the minimum is the scroller's own, so a parent can
      // shrink it below the content and create the overflow. A FIXED axis cannot scroll, so there
      // the content's minimum counts as well.
      min_size[i] = min_size_request[i];
      if (modes[i] == FIXED) min_size[i] = std::max(min_size[i], c->min_size[i]);
      break;
    }
    case LPASS_GROW_SHRINK_WIDTH:
    case LPASS_GROW_SHRINK_HEIGHTS: {
      const int i = pass == LPASS_GROW_SHRINK_WIDTH ? 0 : 1;
      // The content fills the viewport but never goes below its minimum: minimum 400 in a viewport
      // of 200 leaves 200 to scroll. OWN_SIZE keeps the measured size.
      if (modes[i] == AT_LEAST_VIEWPORT)
        c->size[i] = std::max(c->min_size[i], size[i]);
      else if (modes[i] == FIXED)
        c->size[i] = size[i];
      c->layout(ctx, pass);
      break;
    }
    case LPASS_WRAP_TEXT: c->layout(ctx, pass); break;
    case LPASS_POS: {
      c->layout(ctx, pass);
      // The bars lie along the inner right and bottom edges, where a press grabs them.
      vertical_bar->flags = uint8_t(modes[1] != FIXED ? vertical_bar->flags | VISIBLE : vertical_bar->flags & ~VISIBLE);
      horizontal_bar->flags =
          uint8_t(modes[0] != FIXED ? horizontal_bar->flags | VISIBLE : horizontal_bar->flags & ~VISIBLE);
      vertical_bar->layout(ctx, pass);
      horizontal_bar->layout(ctx, pass);
      vertical_bar->pos = {size.x - vertical_bar->size.x, 0};
      horizontal_bar->pos = {0, size.y - horizontal_bar->size.y};
      // Comes last because the snapped position depends on the sizes this layout produced.
      clamp_scroll();
      break;
    }
    default: break;
  }
}

vec2 Scroller::child_position(const Component *child) const {
  // Only the content carries the scroll offset; the bars stay where layout put them.
  if (child && child == content()) return child->pos + content_offset();
  return child ? child->pos : vec2{0, 0};
}

// Bars win over the content beneath them. `index` is 0 for the content, 1 for the vertical bar, 2
// for the horizontal one and -1 for nothing, which is not their order in `children`.
Component *Scroller::find_component_at(vec2 p, const std::function<bool(Component *)> &filter, int *index) {
  auto accepts = [&](Component *c) { return !filter || filter(c); };
  if ((vertical_bar->flags & VISIBLE) && vertical_bar->hit_test(p) && accepts(vertical_bar)) {
    if (index) *index = 1;
    return vertical_bar;
  }
  if ((horizontal_bar->flags & VISIBLE) && horizontal_bar->hit_test(p) && accepts(horizontal_bar)) {
    if (index) *index = 2;
    return horizontal_bar;
  }
  Component *c = content();
  if (c && (c->flags & VISIBLE)) {
    if (index) *index = 0;
    if (auto *container = dynamic_cast<Container *>(c)) return container->find_component_at(p - c->pos - content_offset(), filter, nullptr);
    if (accepts(c)) return c;
  }
  if (index) *index = -1;
  return nullptr;
}

bool Scroller::handle_event(Event event) {
  Component *c = content();
  if (!c || !(c->flags & VISIBLE)) return false;
  if (!event.sdl) return Component::handle_event(event);
  Gui *g = get_gui();
  const SDL_Event &e = *event.sdl;
  // Ends a pan whose button release never arrived here, by asking for the real state of the middle
  // button.
  if (panning && g && !(g->window_system().mouse_state(nullptr, nullptr) & SDL_BUTTON_MMASK)) panning = false;
  bool mod = false;
  if (g)
    for (SDL_Scancode k : kModifierKeys) mod = mod || g->window_system().key_down(k);
  bool skip_children = false, latched = false;
  const bool wheel = e.type == SDL_EVENT_MOUSE_WHEEL;
  // After a scroll at 1000 ms, a wheel event with a modifier at 1100 ms still scrolls here and
  // renews the latch; one at 1200 ms goes to the children first.
  if (wheel && mod && wheel_latch != 0 && e.wheel.timestamp < wheel_latch + kWheelLatchNs) {
    skip_children = latched = true;
  } else if (e.type == SDL_EVENT_MOUSE_MOTION && panning) {
    skip_children = true;
  } else if (e.type == SDL_EVENT_KEY_DOWN || e.type == SDL_EVENT_KEY_UP || e.type == SDL_EVENT_MOUSE_MOTION) {
    wheel_latch = 0;
  } else if ((e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP) &&
             e.button.button == SDL_BUTTON_MIDDLE) {
    panning = e.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    wheel_latch = 0;
    return false;
  }
  if (!skip_children) {
    if (vertical_bar->handle_event(event)) return true;
    if (horizontal_bar->handle_event(event)) return true;
    Event inner = event;
    // The content gets the point in its own coordinates; the bars take the event unchanged because
    // they work from its window position.
    inner.local = event.local - c->pos - content_offset();
    if (c->handle_event(inner)) return true;
  }
  float d[2] = {0, 0};
  if (wheel && (!mod || latched)) {
    wheel_latch = e.wheel.timestamp;
    const float f = g ? g->settings.wheel_factor * g->settings.wheel_gain : 1.0f;
    d[0] = e.wheel.x * 10 * f;
    // One notch is 10 units before the settings apply. Wheel up is positive and must lower the
    // position, hence the minus.
    d[1] = e.wheel.y * -10 * f;
    if (g && g->settings.invert_wheel_x) d[0] = -d[0];
    if (g && g->settings.invert_wheel_y) d[1] = -d[1];
  } else if (e.type == SDL_EVENT_MOUSE_MOTION && panning) {
    // Reversed so that the content follows the pointer.
    d[0] = -e.motion.xrel;
    d[1] = -e.motion.yrel;
  } else {
    return false;
  }
  const vec2 before = snapped;
  for (int i = 0; i < 2; ++i) {
    if (!scrolls(i)) continue;
    // Units become a fraction of the range: -10 over 200 moves the position by -0.05.
    relative[i] = std::clamp(relative[i] + d[i] / range(i), 0.0f, 1.0f);
  }
  snap_position();
  // Nothing visible moved, so there is no redraw and no callback, yet the event counts as handled,
  // also at the end of the travel.
  if (snapped == before) return true;
  scrolled();
  return true;
}

void Scroller::draw(DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, pos.x, pos.y);
  if (ctx.theme && (backdrop & BACKGROUND)) ctx.theme->draw_container(ctx, *this);
  Component *c = content();
  if (c && (c->flags & VISIBLE)) {
    const bool overflow = c->size.x > size.x || c->size.y > size.y;
    const vec2 o = content_offset();
    for (vg::CommandListHandle h : ctx.lists) {
      // Saves the state so that the scissor, offset and opacity set for the content do not reach
      // what is drawn after it.
      vg::clPushState(v, h);
      if (overflow) vg::clIntersectScissor(v, h, 0, 0, size.x, size.y);
      vg::clTransformTranslate(v, h, o.x, o.y);
      vg::clSetGlobalAlpha(v, h, get_effective_opacity() * c->opacity);
    }
    // Must precede the content's draw, which would otherwise see the viewport from before the last
    // scroll.
    update_content_viewport();
    c->draw(ctx);
    for (vg::CommandListHandle h : ctx.lists) vg::clPopState(v, h);
  }
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, -pos.x, -pos.y);
  if (modes[1] != FIXED) vertical_bar->draw(ctx);
  if (modes[0] != FIXED) horizontal_bar->draw(ctx);
}

bool Scroller::scroll_to_make_visible(Rectangle r, float duration) {
  if (!content()) return false;
  vec2 target = relative;
  for (int d = 0; d < 2; ++d) {
    if (!scrolls(d)) continue;
    const float R = range(d);
    // Moves as little as possible: with viewport 200, range 600 and position 0, a rectangle from
    // 300 to 350 needs (350 - 200) / 600 = 0.25. If it is larger than the viewport, its minimum
    // edge wins.
    target[d] = std::clamp(std::min(r.min[d] / R, std::max((r.max[d] - size[d]) / R, relative[d])), 0.0f, 1.0f);
  }
  if (target == relative) return false;
  Gui *g = get_gui();
  if (duration <= 0 || !g) {
    relative = target;
    snap_position();
    scrolled();
    return true;
  }
  Animator a;
  // Both ends are stored, so each step is computed from fixed points and overwrites any other
  // change to `relative` made meanwhile.
  a.values[0] = relative.x;
  a.values[1] = relative.y;
  a.values[2] = target.x;
  a.values[3] = target.y;
  a.step = [this, duration](Animator &an) {
    const float u = std::min(an.total / duration, 1.0f);
    // Fast at first, slow at the end: half the time covers 0.75 of the way.
    const float e = 1 - (1 - u) * (1 - u);
    relative = {e * an.values[2] + (1 - e) * an.values[0], e * an.values[3] + (1 - e) * an.values[1]};
    snap_position();
    scrolled();
    return u >= 1;
  };
  g->add_animator(this, std::move(a));
  return true;
}

bool Scroller::scroll_to_make_point_visible(vec2 p, float duration) {
  const Component *c = content();
  if (!c) return false;
  // Asks for 25 units around the point, cut at the content's edges: a point at 10 gives 0 to 35.
  Rectangle r{{p.x - 25, p.y - 25}, {p.x + 25, p.y + 25}};
  for (int d = 0; d < 2; ++d) {
    r.min[d] = std::clamp(r.min[d], 0.0f, c->size[d]);
    r.max[d] = std::clamp(r.max[d], 0.0f, c->size[d]);
  }
  return scroll_to_make_visible(r, duration);
}

}  // namespace vunt
