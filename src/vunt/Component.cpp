/*
 * Implements the base behaviour of a UI element. An event first updates the hover and press flags,
 * then runs through the listeners until one returns true. The Gui is found through the parent
 * chain and then kept; calls that need it do nothing while there is none. Timed effects only store
 * an end time here, and the parent container turns them into drawing.
 */
#include "vunt/Component.h"

#include <cmath>
#include <cstdio>

#include "vunt/Container.h"
#include "vunt/DrawContext.h"
#include "vunt/Gui.h"

namespace vunt {

// A lead byte skips its whole sequence and counts once, so the two bytes C3 A9 give 1. A sequence
// cut off at the end still counts, since the step merely passes the end of the text.
int count_code_points(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = uint8_t(text[i]);
    size_t step = 1;
    if (c >= 0xC0 && c <= 0xDF) step = 2;
    else if (c >= 0xE0 && c <= 0xEF) step = 3;
    else if (c >= 0xF0 && c <= 0xF7) step = 4;
    else if (c > 0x7F) {  // a stray continuation byte counts as nothing
      ++i;
      continue;
    }
    i += step;
    ++n;
  }
  return n;
}

Component::Component() = default;

Component::~Component() {
  if (m_role_gui) m_role_gui->component_destroyed(this);
  listeners.clear();
  if (held_cursor) release_cursor();
}

void Component::print(int indent) const {
  for (int i = 0; i < indent; ++i) std::fputs("    ", stdout);
  // printf pads by bytes, so the width grows by the bytes that add no column: a name of 7 bytes
  // and 5 code points gets width 42 and still fills 40 columns.
  const int width = 40 + int(name.size()) - count_code_points(name);
  std::printf("%-*.*s", width, int(name.size()), name.data());
  std::printf("    pos=[%6.1f %6.1f] size=[%6.1f %6.1f]", pos.x, pos.y, size.x, size.y);
  std::printf("    min=[%6.1f %6.1f / %6.1f %6.1f]", min_size.x, min_size.y, min_size_request.x, min_size_request.y);
  std::printf("    max=[%6.1f %6.1f / %6.1f %6.1f]", max_size.x, max_size.y, max_size_request.x, max_size_request.y);
  if (aspect != 0) std::printf("    aspect=%g", aspect);
  std::printf("\n");
}

bool Component::hit_test(vec2 p) const {
  return pos.x < p.x && p.x < pos.x + size.x && pos.y < p.y && p.y < pos.y + size.y;
}

bool Component::handle_event(Event event) {
  if (event.sdl) {
    const SDL_Event &e = *event.sdl;
    if (e.type == SDL_EVENT_MOUSE_MOTION) {
      flags |= HOVERED;
    } else if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_LEFT) {
      flags |= HOVERED | PRESSED;
    } else if (e.type == SDL_EVENT_MOUSE_BUTTON_UP && e.button.button == SDL_BUTTON_LEFT) {
      flags = uint8_t((flags & ~PRESSED) | HOVERED);
    }
  } else if (event.enter) {
    flags |= HOVERED;
  } else if (event.leave) {
    flags &= uint8_t(~(HOVERED | PRESSED));
  } else if (event.drag_lost) {
    flags &= uint8_t(~PRESSED);
  }
  for (size_t i = 0; i < listeners.size(); ++i) {
    // A copy, so a listener may add or remove listeners while it runs.
    std::function<bool(Event)> listener = listeners[i];
    if (listener(event)) return true;
  }
  return false;
}

Gui *Component::get_gui() {
  if (!gui && parent) gui = parent->get_gui();
  return gui;
}

vec2 Component::get_absolute_position() const {
  if (!parent) return pos;
  return parent->get_absolute_position() + parent->child_position(this);
}

// Adds raw pos values, without the child_position hook that get_absolute_position uses. An
// ancestor that is null or not on the chain gives the sum up to the root.
vec2 Component::position_relative_to(const Component *ancestor) const {
  vec2 p{0, 0};
  for (const Component *c = this; c && c != ancestor; c = c->parent) p += c->pos;
  return p;
}

float Component::get_effective_opacity() const {
  return opacity * (parent ? parent->get_effective_opacity() : 1.0f);
}

void Component::request_update(bool redraw, bool relayout) {
  Gui *g = get_gui();
  if (!g) return;
  if (relayout) g->request_relayout();
  if (redraw) g->request_redraw();
}

bool Component::has_focus() {
  Gui *g = get_gui();
  return g && g->focused == this;
}

void Component::focus() {
  Gui *g = get_gui();
  if (g && (flags & FOCUSABLE)) g->set_role(g->focused, this);
}

void Component::set_cursor(CursorEntry *entry) {
  Gui *g = get_gui();
  if (!g || !entry) return;
  // Kept so that release_cursor can reach the Gui without walking the parent chain.
  cursor_set = &g->cursors;
  if (held_cursor == entry) return;
  if (held_cursor) held_cursor->count.fetch_sub(1);
  entry->count.fetch_add(1);
  held_cursor = entry;
  g->select_cursor();
}

void Component::release_cursor() {
  if (!held_cursor) return;
  held_cursor->count.fetch_sub(1);
  held_cursor = nullptr;
  if (cursor_set && cursor_set->gui) cursor_set->gui->select_cursor();
}

void Component::shake(int n) {
  Gui *g = get_gui();
  if (!g) return;
  const uint64_t now = g->now_ms();
  shake_until = now + uint64_t(n) * 500;
  // Runs 0.05 s past the effect: shake(2) ends after 1000 ms, the animation after 1.05 s.
  g->animate_for(n * 0.5 + 0.05);
}

void Component::highlight(int n) {
  Gui *g = get_gui();
  if (!g) return;
  const uint64_t now = g->now_ms();
  highlight_until = now + uint64_t(n) * 333;
  g->animate_for(n * 0.333 + 0.05);
}

// r is the time left in seconds. The sine makes six swings a second and the root shrinks them:
// with 0.5 s left the amplitude is about 10.6, at the end 0.
float Component::shake_offset(uint64_t now) const {
  if (now >= shake_until) return 0;
  const float r = float(shake_until - now) * 0.001f;
  return std::sin(37.699112f * r) * 15.0f * std::sqrt(r);
}

Fill::Fill(vec2 size) {
  name = "Filler";
  flags = VISIBLE | FOCUSABLE;
  min_size_request = size;
}

void Fill::layout(LayoutContext &ctx, int pass) {
  if (pass == 3 && ctx.theme) size.y = lines * ctx.theme->text_size(2);
}

}  // namespace vunt
