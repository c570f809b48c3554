// Gui::handle_event: the road of one window-system event through popups, focus, drag, hover
// and the tree.
#include <cmath>

#include "vunt/Container.h"
#include "vunt/Gui.h"
#include "vunt/Popup.h"

namespace vunt {

namespace {
bool is_key_event(Uint32 type) {
  return type == SDL_EVENT_KEY_DOWN || type == SDL_EVENT_KEY_UP || type == SDL_EVENT_TEXT_INPUT;
}
bool is_button(Uint32 type) { return type == SDL_EVENT_MOUSE_BUTTON_DOWN || type == SDL_EVENT_MOUSE_BUTTON_UP; }
}  // namespace

bool Gui::offer(Component *c, const SDL_Event &event) {
  Event e;
  e.sdl = &event;
  e.window = mouse;
  e.local = mouse - (c->parent ? c->get_absolute_position() : c->pos);
  return c->handle_event(e);
}

void Gui::hover_update(Component *from, Component *to) {
  std::vector<Component *> a, b;
  for (Component *c = from; c; c = c->parent) a.push_back(c);
  for (Component *c = to; c; c = c->parent) b.push_back(c);
  while (!a.empty() && !b.empty() && a.back() == b.back()) {
    a.pop_back();
    b.pop_back();
  }
  Event leave;
  leave.leave = true;
  for (Component *c : a) c->handle_event(leave);
  Event enter;
  enter.enter = true;
  for (auto it = b.rbegin(); it != b.rend(); ++it) (*it)->handle_event(enter);
}

bool Gui::handle_event(const SDL_Event &in) {
  // 1-2: window and system events.
  if (in.type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED) update_viewport();
  if (in.type == SDL_EVENT_SYSTEM_THEME_CHANGED) {
    if (theme) theme->set_colorscheme(theme->scheme, theme->accent_hue, theme->contrast);
    redraw_pending = true;
    return true;
  }
  // 3: coordinates into UI units; relative motion in whole units, the rest carried.
  SDL_Event event = in;
  const float s = settings.scale > 0 ? settings.scale : 1.0f;
  if (is_button(event.type)) {
    event.button.x /= s;
    event.button.y /= s;
  } else if (event.type == SDL_EVENT_MOUSE_MOTION) {
    event.motion.x /= s;
    event.motion.y /= s;
    float *rel[2] = {&event.motion.xrel, &event.motion.yrel};
    for (int d = 0; d < 2; ++d) {
      const float sum = *rel[d] / s + m_rel_remainder[d];
      const float whole = std::floor(sum);
      m_rel_remainder[d] = sum - whole;
      *rel[d] = whole;
    }
  }
  ++m_routing;
  bool consumed = false;
  try {
    consumed = route(event);
  } catch (...) {
    --m_routing;
    m_keys_offered = nullptr;
    if (m_routing == 0) flush_closed();
    throw;
  }
  --m_routing;
  m_keys_offered = nullptr;
  if (m_routing == 0) flush_closed();
  return consumed;
}

bool Gui::route(const SDL_Event &event) {
  // 4-5.
  if (!root) return false;
  root->gui = this;
  for (Component **slot : {&focused, &hovered})
    if (*slot && !(*slot)->parent) set_role(*slot, nullptr);
  if (dragged && !dragged->parent) drop_drag();

  const Uint32 type = event.type;
  // A drag does not outlive the window's focus: its release goes to another window.
  if (type == SDL_EVENT_WINDOW_FOCUS_LOST) drop_drag();
  // 6: a press somewhere new is preceded by the motion there.
  if (is_button(type) && (event.button.x != mouse.x || event.button.y != mouse.y)) {
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.timestamp = event.button.timestamp;
    motion.motion.windowID = event.button.windowID;
    motion.motion.which = event.button.which;
    motion.motion.state = m_system->mouse_state(nullptr, nullptr);
    motion.motion.x = event.button.x;
    motion.motion.y = event.button.y;
    motion.motion.xrel = event.button.x - mouse.x;
    motion.motion.yrel = event.button.y - mouse.y;
    route(motion);
    if (!root) return false;
  }
  const vec2 point = is_button(type) ? vec2{event.button.x, event.button.y}
                     : type == SDL_EVENT_MOUSE_MOTION ? vec2{event.motion.x, event.motion.y}
                                                      : mouse;
  // 7.
  if (type == SDL_EVENT_MOUSE_BUTTON_UP) {
    mouse = point;
    if (event.button.button == SDL_BUTTON_LEFT && dragged) {
      Component *d = dragged;
      offer(d, event);
      if (dragged == d) set_role(dragged, nullptr);
      return true;
    }
  }
  // 8: focus and drag start at a left press.
  if (type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    mouse = point;
    if (event.button.button == SDL_BUTTON_LEFT) {
      // The focus moves to what the press hit, or goes: keys must not go on into a text field
      // after a click elsewhere (a combo box, a button, empty space).
      auto pick = [&](Container *c, vec2 p) {
        Component *r = c->find_draggable_component_at(p);
        if (r && !dynamic_cast<Container *>(r) && (r->flags & Component::FOCUSABLE)) {
          set_role(focused, r);
          set_role(dragged, r);
          return;
        }
        r = c->find_focusable_component_at(p);
        set_role(focused, r && !dynamic_cast<Container *>(r) ? r : nullptr);
      };
      bool popup_hit = false;
      for (size_t i = popups.size(); i-- > 0;) {
        if (popups[i]->hit_test(point)) {
          pick(popups[i].get(), point - popups[i]->pos);
          popup_hit = true;
          break;
        }
      }
      if (!popup_hit) {
        if (auto *c = dynamic_cast<Container *>(root.get()))
          pick(c, point);
        else
          set_role(focused, nullptr);
      }
    }
  }
  // 9: motion goes to what is dragged first.
  if (type == SDL_EVENT_MOUSE_MOTION) {
    mouse = point;
    if (dragged) {
      if (offer(dragged, event)) return true;
      if (m_system->relative_mouse_mode(window)) return false;
    }
  }
  // 10.
  if (type == SDL_EVENT_WINDOW_MOUSE_LEAVE) {
    hover_update(hovered, nullptr);
    set_role(hovered, nullptr);
  }
  // 11: hover.
  if (type == SDL_EVENT_MOUSE_MOTION && root) {
    Component *r = nullptr;
    bool popup_hit = false;
    for (size_t i = popups.size(); i-- > 0;) {
      if (popups[i]->hit_test(mouse)) {
        r = popups[i]->component_at(mouse - popups[i]->pos);
        popup_hit = true;
        break;
      }
    }
    if (!popup_hit)
      if (auto *c = dynamic_cast<Container *>(root.get())) r = c->component_at(mouse);
    if (r) {
      hover_update(hovered, r);
      set_role(hovered, r);
    }
  }
  // 12: a keys-first focus sees key events before anything else.
  const bool keys = is_key_event(type);
  if (keys && focused && (focused->flags & Component::KEYS_FIRST)) {
    Component *f = focused;
    if (offer(f, event)) return true;
    m_keys_offered = f;  // not offered again below (one key press, one action)
  }
  // 13: popups from the top.
  int hit = -1;
  for (size_t i = popups.size(); i-- > 0;) {
    if (i >= popups.size()) continue;
    Popup *p = popups[i].get();
    if (!p->hit_test(mouse)) continue;
    if (offer(p, event)) return true;
    hit = int(i);
    break;
  }
  // 14: a press below a popup that closes on outside presses closes it and those above.
  if (type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    const size_t above = size_t(hit + 1);
    if (above < popups.size() && (popups[above]->popup_flags & Popup::CLOSE_ON_OUTSIDE))
      close_popup(popups[above].get());
  }
  // 15.
  if (type == SDL_EVENT_KEY_DOWN && event.key.key == SDLK_ESCAPE && !popups.empty() &&
      (popups.back()->popup_flags & Popup::CLOSE_ON_OUTSIDE)) {
    close_popup(popups.back().get());
    return true;
  }
  // 16-17.
  if (hit >= 0) return false;
  if (root && offer(root.get(), event)) return true;
  // 18.
  if (keys && focused && focused != m_keys_offered) return offer(focused, event);
  return false;
}

}  // namespace vunt
