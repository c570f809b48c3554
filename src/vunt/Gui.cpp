/*
 * Runs one window's component tree: roles, animators, layout, popups and drawing. Hovered,
 * focused, dragged, animator keys and popup anchors are raw pointers, so each such component
 * carries m_role_gui, and component_destroyed clears whatever still points at it. Changes only set
 * relayout_pending or redraw_pending; draw() then calls layout(), which does its work only when a
 * relayout is pending. A frame goes through begin_frame, draw and end_frame in that order, since
 * the first sets the scale and the last submits the recorded lists.
 */
#include "vunt/Gui.h"

#include <algorithm>
#include <cstdio>

#include "platform/gfx/gfx.h"
#include "vunt/Container.h"
#include "vunt/Layout.h"
#include "vunt/Popup.h"

namespace vunt {

namespace {
// Indexed by CursorKind, so the order must match that enum; a moved entry would give a kind the
// wrong shape.
constexpr SDL_SystemCursor kSystemCursors[CURSOR_COUNT] = {
    SDL_SYSTEM_CURSOR_EW_RESIZE, SDL_SYSTEM_CURSOR_NS_RESIZE, SDL_SYSTEM_CURSOR_NWSE_RESIZE,
    SDL_SYSTEM_CURSOR_MOVE,      SDL_SYSTEM_CURSOR_WAIT,      SDL_SYSTEM_CURSOR_POINTER,
    SDL_SYSTEM_CURSOR_TEXT,      SDL_SYSTEM_CURSOR_DEFAULT};

bool is_ancestor_or_self(const Component *a, const Component *c) {
  for (; c; c = c->parent)
    if (c == a) return true;
  return false;
}
}  // namespace

Gui::Gui(SDL_Window *window_, sdl3::WindowSystem &system) : window(window_), m_system(&system) {
  cursors.gui = this;
  for (int i = 0; i < CURSOR_COUNT; ++i) cursors[i].cursor = m_system->create_system_cursor(kSystemCursors[i]);
}

Gui::~Gui() {
  // Makes select_cursor return at once, so a component released below cannot set a cursor during
  // teardown.
  m_dying = true;
  // The tree goes first, while the cursors it may still hold exist; nothing of it is told.
  for (Component *c : {hovered, focused, dragged})
    if (c) c->m_role_gui = nullptr;
  for (auto &[c, a] : animators) c->m_role_gui = nullptr;
  for (auto &p : popups)
    if (p->anchor) p->anchor->m_role_gui = nullptr;
  animators.clear();
  on_layout = nullptr;
  post_layout_callbacks.clear();
  hovered = focused = dragged = nullptr;
  while (!popups.empty()) popups.pop_back();
  m_closed.clear();
  theme.reset();
  root.reset();
  for (int i = 0; i < CURSOR_COUNT; ++i) m_system->destroy_cursor(cursors[i].cursor);
}

// The slot is overwritten before holds_role(old) is asked, so it no longer counts for the old
// component. If one component is both focused and dragged, clearing dragged leaves its m_role_gui
// set because focused still holds it.
void Gui::set_role(Component *&slot, Component *c) {
  Component *old = slot;
  slot = c;
  if (c) c->m_role_gui = this;
  if (old && old != c && !holds_role(old)) old->m_role_gui = nullptr;
}

bool Gui::holds_role(const Component *c) const {
  if (c == hovered || c == focused || c == dragged) return true;
  if (animators.count(const_cast<Component *>(c))) return true;
  for (const auto &p : popups)
    if (p->anchor == c) return true;
  return false;
}

void Gui::component_destroyed(Component *c) {
  if (hovered == c) hovered = nullptr;
  if (focused == c) focused = nullptr;
  if (dragged == c) dragged = nullptr;
  if (m_keys_offered == c) m_keys_offered = nullptr;
  if (auto it = animators.find(c); it != animators.end()) {
    // Erasing now could destroy the step that is executing and invalidate the iterator in
    // tick_animators, so the entry is only marked.
    if (m_ticking)
      it->second.component = nullptr;  // erased by the tick that runs
    else
      animators.erase(it);
  }
  for (auto &p : popups)
    if (p->anchor == c) p->anchor = nullptr;
}

// Hover and focus inside the subtree are cleared without an event; only a lost drag is reported to
// its component.
void Gui::forget(Component *c) {
  if (!c) return;
  for (Component **slot : {&hovered, &focused})
    if (*slot && is_ancestor_or_self(c, *slot)) set_role(*slot, nullptr);
  if (dragged && is_ancestor_or_self(c, dragged)) drop_drag();
}

void Gui::drop_drag() {
  Component *d = dragged;
  if (!d) return;
  // Cleared before the event goes out, so a handler that calls drop_drag again finds nothing to
  // end and the loss is reported once.
  set_role(dragged, nullptr);
  Event e;
  e.drag_lost = true;
  e.window = mouse;
  d->handle_event(e);
}

void Gui::start_drag(Component *c) {
  if (dragged == c) return;
  drop_drag();
  set_role(dragged, c);
}

void Gui::animate_for(double seconds) {
  const uint64_t now = m_system->ticks_ms();
  const uint64_t until = now + uint64_t(int64_t(seconds * 1000.0));
  // A later deadline stands: with animate_until at 1500 and now at 1000, animate_for(0.2) gives
  // 1200 and changes nothing. If the clock reads earlier than the last draw, the old deadline is
  // replaced anyway.
  if (animate_until > until && now >= last_draw_time) return;
  animate_until = until;
}

void Gui::add_animator(Component *component, Animator animator) {
  if (!component) return;
  // Restarts the clock when the first animator joins, so its first dt does not include the idle
  // time before it.
  if (animators.empty()) last_tick = m_system->ticks_ns();
  animator.component = component;
  // A component has one animator at most. Adding another swaps the step function but keeps the
  // accumulated total.
  auto it = animators.find(component);
  if (it != animators.end())
    it->second.step = std::move(animator.step);
  else
    animators.emplace(component, std::move(animator));
  component->m_role_gui = this;
  redraw_pending = true;
}

void Gui::tick_animators() {
  const uint64_t t = m_system->ticks_ns();
  // Nanoseconds to seconds: a gap of 16,000,000 gives dt = 0.016.
  const float dt = float(double(t - last_tick) * 1e-9);
  last_tick = t;
  if (animators.empty()) return;
  // A step may delete its component (or others): those are only marked while this runs.
  m_ticking = true;
  for (auto it = animators.begin(); it != animators.end();) {
    Animator &a = it->second;
    bool done = a.component == nullptr;
    if (!done) {
      a.total += dt;
      a.dt = dt;
      done = a.step(a);
    }
    if (done) {
      // Read before the erase, which destroys the entry that a refers to. It is null when the
      // component was destroyed during the run.
      Component *c = a.component;
      it = animators.erase(it);
      if (c && !holds_role(c)) c->m_role_gui = nullptr;
    } else {
      ++it;
    }
  }
  m_ticking = false;
  // Removes entries marked after the loop had already passed them.
  std::erase_if(animators, [](const auto &entry) { return entry.second.component == nullptr; });
  redraw_pending = true;
}

void Gui::set_root_size(vec2 s) {
  if (!root) return;
  if (root->size != s) relayout_pending = redraw_pending = true;  // a new size is seen only when drawn
  // Request, minimum and maximum are all pinned to the same value, which leaves the root no range
  // to be resized in.
  root->size = root->size_request = root->min_size_request = root->max_size_request = s;
}

void Gui::update_viewport() {
  int w = 0, h = 0, pw = 0, ph = 0;
  m_system->window_size(window, &w, &h);
  m_system->window_size_in_pixels(window, &pw, &ph);
  if (settings.auto_root_size && root && w > 0 && h > 0) {
    // Pixels per UI unit. With 3000 pixels across a 1500-wide window and scale 1.25, density is
    // 2.5 and the root becomes 1200 wide.
    const float density = float(pw) / float(w) * settings.scale;
    const vec2 s{float(pw) / density, float(ph) / density};
    root->size = root->size_request = root->min_size_request = root->max_size_request = s;
    relayout_pending = true;
  }
  redraw_pending = true;
  if (pw > 0 && ph > 0) gfx::reset(uint32_t(pw), uint32_t(ph), settings.reset_flags);
}

void Gui::select_cursor() {
  if (m_dying) return;
  // Highest priority first: the first kind with a positive count wins, so a wait cursor hides all
  // others. The default applies when none is held.
  static constexpr int order[] = {CURSOR_WAIT, CURSOR_EW_RESIZE, CURSOR_NS_RESIZE, CURSOR_NWSE_RESIZE,
                                  CURSOR_MOVE, CURSOR_POINTER,   CURSOR_TEXT};
  for (int k : order)
    if (cursors[k].count.load() > 0) {
      m_system->set_cursor(cursors[k].cursor);
      return;
    }
  m_system->set_cursor(cursors[CURSOR_DEFAULT].cursor);
}

// ---- Layout ------------------------------------------------------------------------------

void Gui::layout(LayoutContext &ctx) {
  ctx.theme = theme.get();
  ctx.settings = &settings;
  if (!relayout_pending || !root) return;
  root->gui = this;
  for (int p = 0; p < 6; ++p) {
    // Each axis starts its grow and shrink pass from the requested root size, whatever the earlier
    // passes left in size.
    if (p == LPASS_GROW_SHRINK_WIDTH) root->size.x = root->size_request.x;
    if (p == LPASS_GROW_SHRINK_HEIGHTS) root->size.y = root->size_request.y;
    root->layout(ctx, p);
    const std::string_view pass_name = layout_pass_name(p);
    if (settings.debug_layout != 0) {
      std::printf("After layout pass %d %.*s:\n", p, int(pass_name.size()), pass_name.data());
      root->print(3);
    }
    for (size_t i = 0; i < popups.size(); ++i) {
      Popup *popup = popups[i].get();
      popup->layout(ctx, p);
      if (settings.debug_layout != 0) {
        std::printf("Popup %.*s After layout pass %d %.*s:\n", int(popup->name.size()), popup->name.data(), p,
                    int(pass_name.size()), pass_name.data());
        popup->print(4);
      }
    }
  }
  // Cleared before the callbacks run, so a relayout requested by one of them stays pending for the
  // next call.
  relayout_pending = false;
  for (size_t i = 0; i < post_layout_callbacks.size(); ++i) {
    std::function<void()> callback = post_layout_callbacks[i];  // the vector may grow meanwhile
    callback();
  }
  post_layout_callbacks.clear();
  if (on_layout) on_layout();
}

void Gui::print_tree() const {
  if (root) root->print(0);
  for (const auto &p : popups) {
    std::printf("UI Popup: %.*s\n", int(p->name.size()), p->name.data());
    p->print(1);
  }
}

void Gui::set_theme(std::unique_ptr<Theme> new_theme) {
  theme = std::move(new_theme);
  relayout_pending = redraw_pending = true;
}

void Gui::prepend_post_layout_callback(std::function<void()> callback) {
  post_layout_callbacks.insert(post_layout_callbacks.begin(), std::move(callback));
}

// ---- Popups ------------------------------------------------------------------------------

void Gui::place_at_mouse(Popup &popup) { vunt::place_at_mouse(popup.placement, *this); }

Popup *Gui::add_popup(std::unique_ptr<Popup> popup) {
  if (!popup) return nullptr;
  const vec2 r = root ? root->size : vec2{0, 0};
  // The lower bound is applied last, so it wins. In a root 800 wide, a popup 300 wide at 700 moves
  // to 500, while one 900 wide gets min(-100, 700) and then 0.
  for (int d = 0; d < 2; ++d) popup->pos[d] = std::max(0.0f, std::min(r[d] - popup->size[d], popup->pos[d]));
  popup->gui = this;
  if (popup->anchor) popup->anchor->m_role_gui = this;
  popups.push_back(std::move(popup));
  relayout_pending = redraw_pending = true;
  return popups.back().get();
}

// Pops from the top of the stack until p is gone, calling on_close for each popup while it is
// still in the stack.
void Gui::close_popup(Popup *p) {
  while (!popups.empty()) {
    Popup *t = popups.back().get();
    if (t->on_close) {
      // Called through a copy, because the callback may close this popup and destroy the original
      // function while it runs.
      std::function<void()> on_close = t->on_close;
      on_close();
    }
    if (popups.empty() || popups.back().get() != t) continue;  // on_close closed it already
    forget(t);
    // Kept alive until no event is being routed: the popup may be closing from inside its
    // own event handling.
    m_closed.push_back(std::move(popups.back()));
    popups.pop_back();
    // t is still valid here because m_closed owns it now. The popup has left the stack, so its
    // anchor counts as held only if something else refers to it.
    if (t->anchor && !holds_role(t->anchor)) t->anchor->m_role_gui = nullptr;
    if (t == p) break;
  }
  redraw_pending = true;
  // During event routing the deletion is left to handle_event, which flushes when the outermost
  // call ends.
  if (m_routing == 0) flush_closed();
}

void Gui::flush_closed() {
  while (!m_closed.empty()) {
    // Taken out of the vector before it is destroyed, so m_closed is consistent if the destructor
    // leads back here.
    std::unique_ptr<Popup> p = std::move(m_closed.back());
    m_closed.pop_back();
    p.reset();
  }
}

}  // namespace vunt

// ---- Drawing -------------------------------------------------------------------------------

namespace vunt {

void Gui::draw(DrawContext &ctx) {
  const uint64_t now = m_system->ticks_ms();
  last_draw_time = ctx.now = now;
  // Cleared before layout and drawing, so a redraw requested during either is kept for the next
  // frame.
  redraw_pending = false;
  ctx.theme = theme.get();
  ctx.settings = &settings;
  if (!root) return;
  layout(ctx);
  vg::Context *v = ctx.vg;
  ctx.set_layer(0);
  for (vg::CommandListHandle h : ctx.lists) vg::clPushState(v, h);
  root->viewport_min = {0, 0};
  root->viewport_max = root->size;
  root->draw(ctx);
  for (vg::CommandListHandle h : ctx.lists) vg::clPopState(v, h);
  for (size_t i = 0; i < popups.size(); ++i) {
    Popup *p = popups[i].get();
    // The root uses layer 0 and the first four popups layers 1 to 4. Later ones share layer 4, and
    // depth keeps counting: the sixth popup (i = 5) has layer 4 and depth 6.
    ctx.set_layer(int(std::min<size_t>(i + 1, 4)));
    ctx.layer->depth = int32_t(i + 1);
    for (vg::CommandListHandle h : ctx.lists) vg::clPushState(v, h);
    // The dimming rectangle is recorded before the popup itself, so it covers what lies below but
    // not the popup.
    if (!(p->popup_flags & Popup::NO_DIM) && theme) {
      vg::clBeginPath(v, ctx.lists[0]);
      vg::clRect(v, ctx.lists[0], 0, 0, root->size.x, root->size.y);
      vg::clFillPath(v, ctx.lists[0], theme->dim_color, vg::FillFlags::Convex);
    }
    p->draw(ctx);
    for (vg::CommandListHandle h : ctx.lists) vg::clPopState(v, h);
  }
  ctx.set_layer(0);
}

void Gui::begin_frame(DrawContext &ctx, uint16_t view) {
  int w = 0, pw = 0;
  m_system->window_size(window, &w, nullptr);
  m_system->window_size_in_pixels(window, &pw, nullptr);
  // Must be set before draw and end_frame use the context. A window width of zero falls back to a
  // ratio of 1 instead of dividing by it.
  ctx.scale = (w > 0 ? float(pw) / float(w) : 1.0f) * settings.scale;
  ctx.begin_frame();
  const Color bg = theme ? theme->window_background : 0xFF000000u;
  // Packs red into the top byte and forces full alpha: components 0x11, 0x22, 0x33 give
  // 0x112233FF.
  const uint32_t rgba = (uint32_t(vg::color_r(bg)) << 24) | (uint32_t(vg::color_g(bg)) << 16) |
                        (uint32_t(vg::color_b(bg)) << 8) | 0xFFu;
  gfx::setViewClear(view, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, rgba, 1.0f, 0);
  const vec2 size = root ? root->size : vec2{0, 0};
  gfx::setViewRect(view, 0, 0, uint16_t(size.x * ctx.scale), uint16_t(size.y * ctx.scale));
  gfx::touch(view);
}

void Gui::end_frame(DrawContext &ctx, uint16_t view) {
  if (!ctx.vg) return;
  const vec2 size = root ? root->size : vec2{0, 0};
  // The size stays in UI units with the scale passed beside it, unlike the view rectangle in
  // begin_frame, which is in pixels. Negative sizes are raised to 0 because converting them to
  // uint16_t would not give a usable value.
  vg::begin(ctx.vg, view, uint16_t(std::max(0.0f, size.x)), uint16_t(std::max(0.0f, size.y)), ctx.scale);
  for (const DrawContext::LayerRecord &layer : ctx.layers)
    for (vg::CommandListHandle h : layer.lists) vg::submitCommandList(ctx.vg, h);
  vg::end(ctx.vg);
  vg::frame(ctx.vg);
}

}  // namespace vunt
