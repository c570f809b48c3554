/*
 * Drives the develop loupe from two event streams: input_event handles the keys, and a listener on
 * the photo canvas tracks the pointer. Both share the last pointer position, the requested zoom
 * and the latch, and pass their wishes to the workspace through request_zoom. While the latch is
 * set, key releases and pointer motion leave the view alone; the next plain z press or Shift+z
 * takes over from there.
 */
#include "pelmora/plugins/bindings/ZoomBindings.h"

#include "pelmora/application.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/plugins/bindings/UH_ZoomBindings.h"
#include "pelmora/plugins/bindings/keyboard_focus.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"

namespace pelmora::plugins::bindings {

namespace {
constexpr uint32_t k_develop = 2;
}

ZoomBindings::ZoomBindings(Application *app) : Plugin(app, "ZoomBindings") {
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE;
  // The same combination is built once per keyboard style, and each is checked for portability.
  auto shift_z = [](uint32_t style) {
    KeyCombination c{style, SDL_KMOD_SHIFT, KEY_BY_KEYCODE, SDLK_z, {}};
    KeyboardShortcut::warn_if_non_portable(c);
    return c;
  };
  shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      k_develop, "zoom", std::initializer_list<KeyCombination>{shift_z(4), shift_z(1), shift_z(2)},
      [this](Application *) { toggle_latched(); }));
  if (plugins::ui::UsageHints *hints = plugins::ui::UsageHints::of(app))
    hints->m_hints.push_back(std::make_unique<UH_ZoomBindings>(this));
  if (app->main_window)
    m_workspace = dynamic_cast<pelmora::ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get());
  if (m_workspace && m_workspace->m_canvas) {
    m_canvas_size = m_workspace->m_canvas->size;
    m_listener_target = std::make_shared<ZoomBindings *>(this);
    // The lambda holds the shared target rather than `this`, so a canvas event after the plugin's
    // destruction finds null and does nothing.
    m_workspace->m_canvas->add_listener([target = m_listener_target](vunt::Event e) {
      if (*target) (*target)->canvas_event(e);
      return false;
    });
  }
}

ZoomBindings::~ZoomBindings() {
  if (m_listener_target) *m_listener_target = nullptr;
}

void ZoomBindings::request_zoom(vunt::vec2 at, int zoom_in) {
  if (m_workspace) m_workspace->zoom_to_mouse(at.x, at.y, zoom_in, false);
}

// The latch is set in both directions, so the z release that follows Shift+z does not count as the
// end of a hold.
void ZoomBindings::toggle_latched() {
  m_latched = true;
  m_zoomed = m_zoomed ? 0 : 1;
  request_zoom(m_mouse, m_zoomed);
}

bool ZoomBindings::input_event(const SDL_Event &e) {
  // Comes before the shortcuts, so typing a capital Z in a text field does not zoom.
  if (text_field_has_keyboard(app)) return false;
  if (run_keyboard_shortcuts(e)) return true;
  const bool down = e.type == SDL_EVENT_KEY_DOWN;
  if (!down && e.type != SDL_EVENT_KEY_UP) return false;
  // A locked zoom has to survive letting go of z.
  if (!down && m_latched) return false;
  // Auto-repeat would request the same zoom over and over during a hold.
  if (e.key.repeat) return false;
  // Modifiers do not matter: Ctrl+z holds the loupe as z does.
  if (e.key.key == SDLK_z) {
    const bool over_canvas =
        m_mouse.x >= 0 && m_mouse.y >= 0 && m_mouse.x < m_canvas_size.x && m_mouse.y < m_canvas_size.y;
    // The off-canvas position (-1, -1) fails this test, as does a canvas size still at 0.
    if (over_canvas) {
      m_zoomed = down ? 1 : 0;
      request_zoom(m_mouse, m_zoomed);
    } else {
      m_zoomed = 0;
      request_zoom({0, 0}, 0);
    }
    // A plain z press ends the lock, so its release then zooms out as usual.
    m_latched = false;
  } else if (e.key.key == SDLK_LSHIFT && m_zoomed == 1) {
    m_latched = true;
  }
  return false;
}

bool ZoomBindings::canvas_event(const vunt::Event &e) {
  // Refreshed on each canvas event, since the key handler's bounds test relies on it after a
  // resize.
  if (m_workspace) m_canvas_size = m_workspace->m_canvas->size;
  if (m_latched) return false;
  if (e.sdl && e.sdl->type == SDL_EVENT_MOUSE_MOTION) {
    m_mouse = e.local;
    request_zoom(m_mouse, m_zoomed);
  } else if (e.leave) {
    // m_zoomed is left as it is: if z is still held when the pointer returns, the next motion
    // zooms in again.
    m_mouse = {-1, -1};
    request_zoom({0, 0}, 0);
  }
  return false;
}

}  // namespace pelmora::plugins::bindings
