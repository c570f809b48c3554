// pelmora::ui::MainWindow: the window-level UI: the vector-graphics context with the UI fonts,
// the draw context and the Gui with its theme and root, drawn into one view each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pelmora/error_report.h"
#include "platform/gfx/gfx.h"
#include "platform/sdl/sdl3.h"
#include "platform/vg/vg.h"
#include "vunt/DrawContext.h"
#include "vunt/Gui.h"

namespace pelmora::ui {

class MainWindow {
 public:
  // `reset_flags` gives the application's back-buffer reset flags (vertical sync). The
  // resources (fonts, shaders) are looked up under `res_dir`.
  MainWindow(SDL_Window *window, std::function<uint32_t()> reset_flags, const std::string &res_dir = "res");
  ~MainWindow();
  MainWindow(const MainWindow &) = delete;
  MainWindow &operator=(const MainWindow &) = delete;

  // True when the Gui consumed the event.
  bool handle_event(const SDL_Event &event);
  bool needs_redraw() const;
  // Lays out and draws the Gui into `view`; `after_render` runs between drawing and submission.
  void render(bgfx::ViewId view, const std::function<void()> &after_render = nullptr);
  // Reads the window's sizes, sets the display scale and root size, resets the back buffer.
  void on_resize();
  // The user's factor (clamped to 0.5 ... 3) on top of the one the display's DPI asks for.
  void set_ui_scale(float scale);
  // What report_error shows its dialogs through: the error-report dialog on this window's Gui.
  ShowErrorDialog error_dialog();

  vunt::Gui *gui() { return m_gui.get(); }
  vunt::DrawContext *draw_context() { return m_draw_context.get(); }
  vg::Context *vg_context() { return m_vg; }

 private:
  SDL_Window *m_window;
  std::function<uint32_t()> m_reset_flags;
  vg::Context *m_vg = nullptr;
  std::unique_ptr<vunt::DrawContext> m_draw_context;
  std::unique_ptr<vunt::Gui> m_gui;
  float m_dpi = 0;         // of the window's display; 0 when unknown
  float m_user_scale = 1;  // set_ui_scale's
};

}  // namespace pelmora::ui
