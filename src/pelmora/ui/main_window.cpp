#include "pelmora/ui/main_window.h"

#include <algorithm>
#include <cmath>

#include "pelmora/logging.h"
#include "pelmora/ui/display_scale.h"
#include "pelmora/ui/error_dialog.h"
#include "vunt/Container.h"
#include "vunt/Fonts.h"
#include "vunt/ModernTheme.h"

namespace pelmora::ui {

MainWindow::MainWindow(SDL_Window *window, std::function<uint32_t()> reset_flags, const std::string &res_dir)
    : m_window(window), m_reset_flags(std::move(reset_flags)) {
  vg::ContextConfig config;
  config.shader_dir = res_dir + "/pelmora/shaders/glsl";
  std::string error;
  m_vg = vg::createContext(config, &error);
  if (!m_vg) {
    // The UI is then laid out and handled but not drawn.
    log::pm().error("Vector graphics unavailable: {}", error);
    config.backend = vg::Backend::Recording;
    m_vg = vg::createContext(config);
  }
  const vunt::Fonts fonts = vunt::load_fonts(m_vg, res_dir + "/pelmora/font/");
  for (const std::string &e : fonts.errors) log::pm().error("{}", e);

  m_draw_context = std::make_unique<vunt::DrawContext>(m_vg);
  m_draw_context->ui_font = fonts.ui;
  m_draw_context->mono_font = fonts.mono;
  m_gui = std::make_unique<vunt::Gui>(window);
  m_gui->settings.auto_root_size = true;
  m_gui->settings.scale = 1.0f;
  m_dpi = m_gui->window_system().display_dpi(window);
  log::pm().info("Display: {} DPI", m_dpi);
  m_gui->settings.wheel_gain = 1.0f;
  m_gui->theme = std::make_unique<vunt::ModernTheme>();
  // The workspaces come into this root with the main window's own issue.
  m_gui->root = std::make_unique<vunt::Container>();
  m_gui->root->gui = m_gui.get();
  on_resize();
}

MainWindow::~MainWindow() {
  m_gui.reset();
  m_draw_context.reset();
  vg::destroyContext(m_vg);
}

ShowErrorDialog MainWindow::error_dialog() {
  vunt::Gui *gui = m_gui.get();
  return [gui](ErrorDialog &&dialog) { show_error_dialog(*gui, std::move(dialog)); };
}

bool MainWindow::handle_event(const SDL_Event &event) {
  if (event.type == SDL_EVENT_WINDOW_DISPLAY_CHANGED) {
    m_dpi = m_gui->window_system().display_dpi(m_window);
    m_gui->request_relayout();
    on_resize();
  }
  return m_gui->handle_event(event);
}

bool MainWindow::needs_redraw() const {
  return m_gui->redraw_pending || m_gui->last_draw_time < m_gui->animate_until;
}

void MainWindow::on_resize() {
  int w = 0, h = 0, pw = 0, ph = 0;
  sdl3::WindowSystem &ws = m_gui->window_system();
  ws.window_size(m_window, &w, &h);
  ws.window_size_in_pixels(m_window, &pw, &ph);
  log::pm().trace("Resize: {} {} Drawable: {} {}", w, h, pw, ph);
  const bool sized = w > 0 && h > 0 && pw > 0 && ph > 0;
  const float density = sized ? float(std::max(double(pw) / w, double(ph) / h)) : 1.0f;
  // The Gui's scale turns window units into UI units: the user's factor times what the display
  // asks for beyond the window system's own density.
  m_gui->settings.scale = m_user_scale * display_ui_scale(m_dpi, density);
  if (!sized) return;
  m_draw_context->scale = density * m_gui->settings.scale;
  m_gui->set_root_size({float(pw) / m_draw_context->scale, float(ph) / m_draw_context->scale});
  const uint32_t flags = m_reset_flags ? m_reset_flags() : 0;
  m_gui->settings.reset_flags = flags;
  bgfx::reset(uint32_t(pw), uint32_t(ph), flags);
  m_gui->request_redraw();  // the reset back buffer holds no frame
}

void MainWindow::set_ui_scale(float scale) {
  m_user_scale = std::isfinite(scale) ? std::clamp(scale, 0.5f, 3.0f) : 1.0f;
  m_gui->request_relayout();
  on_resize();
}

void MainWindow::render(bgfx::ViewId view, const std::function<void()> &after_render) {
  vunt::DrawContext &ctx = *m_draw_context;
  vunt::Gui &gui = *m_gui;
  gui.layout(ctx);
  ctx.begin_frame();
  gui.draw(ctx);
  if (after_render) after_render();
  const vunt::Color bg = gui.theme ? gui.theme->window_background : 0xFF000000u;
  const uint32_t rgba = (uint32_t(vg::color_r(bg)) << 24) | (uint32_t(vg::color_g(bg)) << 16) |
                        (uint32_t(vg::color_b(bg)) << 8) | 0xFFu;
  bgfx::setViewName(view, "ui");
  bgfx::setViewClear(view, bgfx::CLEAR_COLOR | bgfx::CLEAR_DEPTH | bgfx::CLEAR_STENCIL, rgba, 1.0f, 0);
  const vunt::vec2 size = gui.root ? gui.root->size : vunt::vec2{0, 0};
  bgfx::setViewRect(view, 0, 0, uint16_t(size.x * ctx.scale + 0.5f), uint16_t(size.y * ctx.scale + 0.5f));
  bgfx::touch(view);
  gui.end_frame(ctx, view);
}

}  // namespace pelmora::ui
