// pelmora::plugins::bindings::GradientsBindings ("GradientsBindings"): adds, shapes and manages the
// gradient masks of the develop edit on the photo canvas, with its overlay toggled by g.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <Eigen/Core>

#include "corvane/adjustments/Gradients.h"
#include "pelmora/plugin.h"
#include "vunt/Event.h"
#include "vunt/PieMenu.h"

namespace pelmora::ui::workspaces {
class DevelopWorkspace;
}

namespace pelmora::plugins::bindings {

// The handle nearest the mouse within 10 canvas units; one index numbers the linear masks, then
// the elliptical ones.
struct GradientHit {
  static constexpr uint16_t k_no_handle = 0xFFFF;
  int gradient = -1;
  uint16_t handle = k_no_handle;
  float distance2 = 0;             // to the nearest handle (infinite without any)
  Eigen::Vector2f offset = Eigen::Vector2f::Zero();  // mouse minus the handle, canvas units
};

// Handles: linear 0 p0, 1 p1; elliptical 0 the centre, 1-4 the control-vector ends, 5 the
// feather knob. `transform` maps mask coordinates to the canvas's top-left frame. Ties go to the
// earlier handle.
GradientHit hit_test_gradient_handles(const std::vector<corvane::LinearGradient> &linear,
                                      const std::vector<corvane::EllipticalGradient> &elliptical,
                                      const Eigen::Matrix4f &transform, Eigen::Vector2f mouse);

class GradientsBindings : public Plugin {
 public:
  enum MenuKind : int { ADD_MENU = 0, CONTEXT_MENU = 1 };

  explicit GradientsBindings(Application *app);
  ~GradientsBindings() override;

  bool input_event(const SDL_Event &event) override;
  void e_workspace_switched(int old_workspace, int new_workspace) override;

  // The mouse in canvas units (top-left frame) and in Gui units.
  void spawn_add_menu(Eigen::Vector2f canvas_mouse, Eigen::Vector2f window_mouse);
  void spawn_right_click_menu(Eigen::Vector2f canvas_mouse, Eigen::Vector2f window_mouse, int gradient);
  // The canvas listener: true consumes the event.
  bool handle_canvas_event(const vunt::Event &event);
  // Later masks move up; the selection goes.
  void delete_gradient(int gradient);

  bool m_overlay_shown = false;
  int m_menu_kind = ADD_MENU;
  pelmora::ui::workspaces::DevelopWorkspace *m_workspace = nullptr;
  // Left or right Shift held; the window system's keyboard state unless a test sets it.
  std::function<bool()> shift_held;

 private:
  // The edit's own lists are the ones the canvas shows (the edit is installed).
  static bool lists_ready_for(const pelmora::ui::workspaces::DevelopWorkspace *ws);
  // Also an image to map the mouse onto, in the develop workspace.
  bool lists_ready() const;
  int mask_count() const;
  void announce(bool commit);
  void redraw();
  void show_overlay(bool shown);
  bool handle_key(const SDL_Event &event, Eigen::Vector2f mouse, Eigen::Vector2f window);
  bool drag(const SDL_Event &event, Eigen::Vector2f mouse, bool shift);
  bool wheel(const SDL_Event &event, bool shift);
  // Commits what the grab moved and lets go.
  void end_grab();
  void close_own_menu();
  // Key-downs that reach the plugin's own open menu act as on the canvas beneath it.
  bool forward_from_menu(const vunt::Event &event);
  void open_menu(std::vector<vunt::PieMenu::Item> items, int kind, Eigen::Vector2f window_mouse);

  // Listeners left on the canvas and on menus read it: null once the plugin is gone.
  std::shared_ptr<GradientsBindings *> m_self;
  bool m_dragging = false;  // a left press on a handle holds the pointer
};

}  // namespace pelmora::plugins::bindings
