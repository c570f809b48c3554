// pelmora::ui::MainWindow: the window-level UI: the vector-graphics context with the UI fonts,
// the draw context, the Gui with its theme, the UI root with the toolbar and the three
// workspaces (one shown at a time), the UI scale and the one plugin popup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pelmora/error_report.h"
#include "platform/gfx/gfx.h"
#include "platform/sdl/sdl3.h"
#include "platform/sdl/window_system.h"
#include "platform/vg/vg.h"
#include "vunt/DrawContext.h"
#include "vunt/Gui.h"

namespace vunt {
class Container;
class Popup;
}  // namespace vunt

namespace pelmora {
class Application;
}

namespace pelmora::ui {

namespace components {
class Toolbar;
}
namespace workspaces {
class ConfigurationWorkspace;
class Workspace;
}  // namespace workspaces

class MainWindow {
 public:
  struct Options {
    std::string res_dir = "res";  // fonts and shaders are looked up here
    sdl3::WindowSystem *window_system = nullptr;  // null: SDL's
    vg::Backend backend = vg::Backend::Gpu;       // Recording: laid out and recorded, not drawn
  };

  // `app` may be null (tools that only draw): then no hook fires. `reset_flags` gives the
  // application's back-buffer reset flags (vertical sync).
  MainWindow(Application *app, SDL_Window *window, std::function<uint32_t()> reset_flags, Options options);
  MainWindow(Application *app, SDL_Window *window, std::function<uint32_t()> reset_flags,
             const std::string &res_dir = "res");
  ~MainWindow();
  MainWindow(const MainWindow &) = delete;
  MainWindow &operator=(const MainWindow &) = delete;

  // The UI root, the toolbar and the workspaces; shows the grid workspace (no hook fires).
  void build_ui();

  // True when the Gui consumed the event.
  bool handle_event(const SDL_Event &event);
  bool needs_redraw() const;
  // Lays out and draws the Gui into `view`; `after_render` runs between drawing and submission.
  void render(bgfx::ViewId view, const std::function<void()> &after_render = nullptr);
  // Reads the window's sizes, sets the display scale and root size, resets the back buffer.
  void on_resize();

  // Shows `ws` and announces the switch; nothing happens when it is shown already.
  void set_workspace(workspaces::Workspace *ws);
  void show_grid_workspace();
  void show_develop_workspace();
  void show_configuration_workspace();
  // The kind of the shown workspace (1 grid until the UI is built).
  int32_t current_kind() const;
  // True when the shown workspace's kind is in `mask`; then also asks for a redraw.
  bool is_workspace_active(int32_t mask);

  // The user's factor (clamped to 0.5 ... 3) on top of the one the display's DPI asks for; a
  // scale that is not a finite number is refused.
  void set_ui_scale(float scale);
  // The Gui's UI scale (the user's factor times the display's) times the display scale.
  float get_ui_scale() const;
  float display_scale() const { return m_display_scale; }
  void request_redraw();

  // Records the one plugin popup, closing the one recorded before; the record clears itself
  // when the popup closes. The caller adds the popup to the Gui afterwards.
  void set_popup(vunt::Popup *popup, void *owner);
  vunt::Popup *popup() const { return m_popup; }
  void *popup_owner() const { return m_popup_owner; }

  // What report_error shows its dialogs through: the error-report dialog on this window's Gui.
  ShowErrorDialog error_dialog();

  vunt::Gui *gui() { return m_gui.get(); }
  vunt::DrawContext *draw_context() { return m_draw_context.get(); }
  vg::Context *vg_context() { return m_vg; }
  SDL_Window *window() { return m_window; }
  Application *app() { return m_app; }

  components::Toolbar *toolbar = nullptr;  // owned by the UI root
  std::unique_ptr<workspaces::Workspace> develop_workspace;
  std::unique_ptr<workspaces::Workspace> grid_workspace;
  std::unique_ptr<workspaces::ConfigurationWorkspace> configuration_workspace;
  workspaces::Workspace *current_workspace = nullptr;
  vunt::Container *ui_root = nullptr;  // "UI Root Container", owned by the Gui

 private:
  void fire_entered(int32_t kind);

  Application *m_app;
  SDL_Window *m_window;
  std::function<uint32_t()> m_reset_flags;
  vg::Context *m_vg = nullptr;
  std::unique_ptr<vunt::DrawContext> m_draw_context;
  std::unique_ptr<vunt::Gui> m_gui;
  vunt::Popup *m_popup = nullptr;
  void *m_popup_owner = nullptr;
  float m_display_scale = 1.0f;  // device pixels per window unit
  float m_dpi = 0;               // of the window's display; 0 when unknown
  float m_user_scale = 1;        // set_ui_scale's
};

}  // namespace pelmora::ui
