// pelmora::plugins::bindings::ZoomBindings: the develop workspace's loupe: while z is held the
// photo zooms to 1:1 about the pointer and follows it; Left Shift during the hold, or Shift+z,
// locks the zoom.
#pragma once

#include <memory>

#include "pelmora/plugin.h"
#include "vunt/Event.h"
#include "vunt/Vec2.h"

namespace pelmora::ui::workspaces {
class DevelopWorkspace;
}

namespace pelmora::plugins::bindings {

class ZoomBindings : public Plugin {
 public:
  explicit ZoomBindings(Application *app);
  ~ZoomBindings() override;

  // Consumes only Shift+z; z and Left Shift go on to the other plugins.
  bool input_event(const SDL_Event &event) override;
  // The photo canvas's events: the pointer's position and its leaving. Never consumes.
  bool canvas_event(const vunt::Event &event);

  bool m_latched = false;  // z releases, motion and leaving the canvas are ignored
  int m_zoomed = 0;        // the zoom last asked of the develop workspace
  vunt::vec2 m_mouse{-1, -1};  // over the canvas, in its coordinates; (-1, -1) off it
  vunt::vec2 m_canvas_size{0, 0};

 private:
  void request_zoom(vunt::vec2 at, int zoom_in);
  void toggle_latched();

  pelmora::ui::workspaces::DevelopWorkspace *m_workspace = nullptr;
  // What the canvas listener calls; cleared here first, as the canvas outlives the plugin.
  std::shared_ptr<ZoomBindings *> m_listener_target;
};

}  // namespace pelmora::plugins::bindings
