// vunt::Gui: the root object of the toolkit for one window: the root component, the popup
// stack, theme, animators and cursors; routes window-system events through the tree, lays it
// out and draws it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/sdl/window_system.h"
#include "vunt/Animator.h"
#include "vunt/Component.h"
#include "vunt/DrawContext.h"
#include "vunt/Settings.h"
#include "vunt/Theme.h"

namespace vunt {

class Popup;

struct CursorEntry {
  SDL_Cursor *cursor = nullptr;
  std::atomic<uint8_t> count{0};
};

enum CursorKind : int { CURSOR_EW_RESIZE, CURSOR_NS_RESIZE, CURSOR_NWSE_RESIZE, CURSOR_MOVE, CURSOR_WAIT,
                        CURSOR_POINTER, CURSOR_TEXT, CURSOR_DEFAULT, CURSOR_COUNT };

struct CursorSet {
  CursorEntry entries[CURSOR_COUNT];
  Gui *gui = nullptr;
  CursorEntry &operator[](int kind) { return entries[kind]; }
};

class Gui {
 public:
  explicit Gui(SDL_Window *window, sdl3::WindowSystem &system = sdl3::sdl_window_system());
  virtual ~Gui();
  Gui(const Gui &) = delete;
  Gui &operator=(const Gui &) = delete;

  // True when the event was consumed.
  bool handle_event(const SDL_Event &event);
  void request_redraw() { redraw_pending = true; }
  void request_relayout() { relayout_pending = redraw_pending = true; }
  void animate_for(double seconds);
  void add_animator(Component *component, Animator animator);
  void tick_animators();
  void set_root_size(vec2 size);
  void update_viewport();
  void select_cursor();
  // Hovered, focused and dragged become null when they are c or lie inside c; a drag ends
  // (drop_drag).
  void forget(Component *c);
  // Ends the running drag without a release: `dragged` becomes null and hears of it once
  // (Event::drag_lost), so it gives the pointer back.
  void drop_drag();
  // Makes c the dragged component, a container too: it gets the motion first and the left
  // release wherever the pointer is. A drag already running ends as with drop_drag.
  void start_drag(Component *c);

  void layout(LayoutContext &ctx);
  void draw(DrawContext &ctx);
  void begin_frame(DrawContext &ctx, uint16_t view);
  void end_frame(DrawContext &ctx, uint16_t view);
  void print_tree() const;

  // Replaces the theme; the next layout and draw use the new one's sizes and colours.
  void set_theme(std::unique_ptr<Theme> new_theme);
  // Run once after the next layout, before the callbacks already queued.
  void prepend_post_layout_callback(std::function<void()> callback);

  Popup *add_popup(std::unique_ptr<Popup> popup);
  // The popup's target becomes the mouse position (percent of the root's size).
  void place_at_mouse(Popup &popup);
  // Closes p and every popup above it (all of them when p is not open).
  void close_popup(Popup *p);

  // The component that takes keyboard input while focused (it has KEYS_FIRST).
  bool focused_takes_keyboard() const { return focused && (focused->flags & Component::KEYS_FIRST); }
  sdl3::WindowSystem &window_system() { return *m_system; }
  uint64_t now_ms() { return m_system->ticks_ms(); }

  std::unique_ptr<Component> root;
  Component *focused = nullptr;
  Component *dragged = nullptr;
  Component *hovered = nullptr;
  vec2 mouse;
  SDL_Window *window = nullptr;
  Settings settings;
  std::unique_ptr<Theme> theme;
  uint64_t last_draw_time = 0;
  uint64_t animate_until = 0;
  std::vector<std::unique_ptr<Popup>> popups;
  std::vector<std::function<void()>> post_layout_callbacks;
  std::function<void()> on_layout;
  std::unordered_map<Component *, Animator> animators;
  uint64_t last_tick = 0;
  CursorSet cursors;
  bool relayout_pending = false;
  bool redraw_pending = false;

 private:
  friend class Component;
  friend class Container;
  bool route(const SDL_Event &event);
  bool offer(Component *c, const SDL_Event &event);
  void hover_update(Component *from, Component *to);
  void set_role(Component *&slot, Component *c);
  bool holds_role(const Component *c) const;
  void component_destroyed(Component *c);
  void flush_closed();

  sdl3::WindowSystem *m_system;
  float m_rel_remainder[2] = {0, 0};  // motion below one unit, carried to the next event
  std::vector<std::unique_ptr<Popup>> m_closed;  // deleted once no event is being routed
  int m_routing = 0;
  const Component *m_keys_offered = nullptr;  // got this key event already (keys-first)
  bool m_dying = false;
  bool m_ticking = false;
};

}  // namespace vunt
