/*
 * Holds the window's drawing context, its Gui and the three workspaces, and connects them to
 * window events and the application's event bus. Construction prepares drawing with an empty root;
 * build_ui then installs the toolbar and workspaces, and switching has no effect before it. Window
 * size, display density and the user's scale all meet in on_resize, which sets the scales, the
 * root size and the back buffer. For each frame, render lays out, draws and submits the tree.
 */
#include "pelmora/ui/main_window.h"

#include <algorithm>
#include <cmath>

#include "pelmora/application_services.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/ui/components/Toolbar.h"
#include "pelmora/ui/display_scale.h"
#include "pelmora/ui/error_dialog.h"
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "pelmora/ui/workspaces/Workspace.h"
#include "vunt/Container.h"
#include "vunt/Fonts.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/ModernTheme.h"
#include "vunt/Popup.h"

namespace pelmora::ui {

namespace {
// These bound the user's factor alone. The display's own factor, up to 3, is multiplied in
// afterwards, so the Gui's scale can reach 9.
constexpr float k_min_ui_scale = 0.5f;
constexpr float k_max_ui_scale = 3.0f;
}  // namespace

MainWindow::MainWindow(Application *app, SDL_Window *window, std::function<uint32_t()> reset_flags,
                       const std::string &res_dir)
    : MainWindow(app, window, std::move(reset_flags), Options{res_dir, nullptr, vg::Backend::Gpu}) {}

MainWindow::MainWindow(Application *app, SDL_Window *window, std::function<uint32_t()> reset_flags, Options options)
    : m_app(app), m_window(window), m_reset_flags(std::move(reset_flags)) {
  vg::ContextConfig config;
  config.shader_dir = options.res_dir + "/pelmora/shaders/glsl";
  config.backend = options.backend;
  std::string error;
  m_vg = vg::createContext(config, &error);
  if (!m_vg) {
    // The UI is then laid out and handled but not drawn.
    log::pm().error("Vector graphics unavailable: {}", error);
    config.backend = vg::Backend::Recording;
    m_vg = vg::createContext(config);
  }
  const vunt::Fonts fonts = vunt::load_fonts(m_vg, options.res_dir + "/pelmora/font/");
  for (const std::string &e : fonts.errors) log::pm().error("{}", e);

  m_draw_context = std::make_unique<vunt::DrawContext>(m_vg);
  m_draw_context->ui_font = fonts.ui;
  m_draw_context->mono_font = fonts.mono;
  m_gui = options.window_system ? std::make_unique<vunt::Gui>(window, *options.window_system)
                                : std::make_unique<vunt::Gui>(window);
  m_gui->settings.auto_root_size = true;
  m_gui->settings.scale = 1.0f;
  // Read before on_resize below, which derives the scale from it.
  m_dpi = m_gui->window_system().display_dpi(window);
  log::pm().info("Display: {} DPI", m_dpi);
  m_gui->settings.wheel_gain = 1.0f;
  m_gui->on_layout = [this] {
    if (EventBus *bus = m_app ? event_bus(m_app) : nullptr) bus->e_workspace_layout_changed();
  };
  m_gui->theme = std::make_unique<vunt::ModernTheme>();
  // Until build_ui: an empty root, so that tools can draw their own tree.
  m_gui->root = std::make_unique<vunt::Container>();
  m_gui->root->gui = m_gui.get();
  on_resize();
}

MainWindow::~MainWindow() {
  if (m_popup) m_popup->on_close = nullptr;  // the record goes with the window
  m_popup = nullptr;
  // The shown root goes back to its workspace, so that it is destroyed once.
  if (current_workspace && ui_root) current_workspace->detach(*ui_root);
  // Teardown runs from users to what they use: workspaces, Gui, draw context, and last the vector
  // graphics context that the draw context was made from.
  develop_workspace.reset();
  grid_workspace.reset();
  configuration_workspace.reset();
  m_gui.reset();
  m_draw_context.reset();
  vg::destroyContext(m_vg);
}

void MainWindow::build_ui() {
  auto root = std::make_unique<vunt::Container>();
  root->name = "UI Root Container";
  vunt::GridLayoutSpec grid;
  grid.columns = 1;
  grid.rows = 2;
  grid.fill_width = grid.fill_height = true;
  grid.row_weights = {0.0f, 1.0f};
  root->layout_object = vunt::make_grid_layout(grid);
  root->padded = false;
  // A plain pointer is kept because ownership of the root moves to the Gui below.
  ui_root = root.get();

  toolbar = static_cast<components::Toolbar *>(root->add(std::make_unique<components::Toolbar>(m_app, this)));
  develop_workspace = std::make_unique<workspaces::Workspace>(m_app, workspaces::DEVELOP,
                                                              "Develop Workspace Root Container");
  grid_workspace = std::make_unique<workspaces::GridWorkspace>(m_app);
  configuration_workspace = std::make_unique<workspaces::ConfigurationWorkspace>(m_app, this);

  // The first workspace is attached directly, not through set_workspace, so no entered or switched
  // event is fired for it.
  current_workspace = grid_workspace.get();
  current_workspace->attach(*root);
  // The Gui must let go of the old root before the next line destroys it.
  m_gui->forget(m_gui->root.get());
  m_gui->root = std::move(root);
  m_gui->root->gui = m_gui.get();
  m_gui->request_relayout();
  on_resize();
}

// The returned callback captures the Gui, not a copy of it, so it must not be called once this
// window is gone.
ShowErrorDialog MainWindow::error_dialog() {
  vunt::Gui *gui = m_gui.get();
  return [gui](ErrorDialog &&dialog) { show_error_dialog(*gui, std::move(dialog)); };
}

bool MainWindow::handle_event(const SDL_Event &event) {
  // The new DPI must be stored before on_resize uses it. The event still goes on to the Gui
  // afterwards.
  if (event.type == SDL_EVENT_WINDOW_DISPLAY_CHANGED) {
    m_dpi = m_gui->window_system().display_dpi(m_window);
    m_gui->request_relayout();
    on_resize();
  }
  return m_gui->handle_event(event);
}

// The animation's end is compared with the last drawn frame, not with the clock, so one more frame
// is drawn at or after the end. With an end of 10.0, a last draw at 9.98 asks for another; one at
// 10.01 does not.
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
  // A window without a size keeps its last density, root size and back buffer; going on would
  // reset the buffer to zero pixels.
  if (!sized) return;
  m_display_scale = density;
  m_draw_context->scale = density * m_gui->settings.scale;
  m_gui->set_root_size({float(pw) / m_draw_context->scale, float(ph) / m_draw_context->scale});
  const uint32_t flags = m_reset_flags ? m_reset_flags() : 0;
  m_gui->settings.reset_flags = flags;
  bgfx::reset(uint32_t(pw), uint32_t(ph), flags);
  m_gui->request_redraw();  // the reset back buffer holds no frame
}

// Ignores null, the workspace already shown, and calls before build_ui. The new workspace is
// current and attached before the events fire, so handlers see the finished switch; "entered"
// comes before "switched".
void MainWindow::set_workspace(workspaces::Workspace *ws) {
  if (ws == nullptr || ws == current_workspace || ui_root == nullptr) return;
  const int32_t old_kind = current_workspace ? current_workspace->kind : 0;
  if (current_workspace) current_workspace->detach(*ui_root);
  current_workspace = ws;
  ws->attach(*ui_root);
  m_gui->request_relayout();
  fire_entered(ws->kind);
  if (EventBus *bus = m_app ? event_bus(m_app) : nullptr) bus->e_workspace_switched(old_kind, ws->kind);
}

void MainWindow::fire_entered(int32_t kind) {
  EventBus *bus = m_app ? event_bus(m_app) : nullptr;
  if (!bus) return;
  switch (kind) {
    case workspaces::GRID: bus->e_workspace_entered_grid(); break;
    case workspaces::DEVELOP: bus->e_workspace_entered_develop(); break;
    case workspaces::CONFIGURATION: bus->e_workspace_entered_configuration(); break;
    default: break;
  }
}

void MainWindow::show_grid_workspace() { set_workspace(grid_workspace.get()); }
void MainWindow::show_develop_workspace() { set_workspace(develop_workspace.get()); }
void MainWindow::show_configuration_workspace() { set_workspace(configuration_workspace.get()); }

int32_t MainWindow::current_kind() const { return current_workspace ? current_workspace->kind : workspaces::GRID; }

// More than a query: a match also requests a redraw. The mask may combine several kinds, as they
// are tested as bits.
bool MainWindow::is_workspace_active(int32_t mask) {
  if ((current_kind() & mask) == 0) return false;
  m_gui->request_redraw();
  return true;
}

void MainWindow::set_ui_scale(float scale) {
  // This test comes first because clamp would let NaN through. Infinities are refused too, and the
  // old factor stays.
  if (!std::isfinite(scale)) {
    log::pm().warn("UI scale {} refused: not a number", scale);
    return;
  }
  m_user_scale = std::clamp(scale, k_min_ui_scale, k_max_ui_scale);
  m_gui->request_relayout();
  on_resize();
}

// Device pixels per UI unit: the user's factor, the display's factor and the window density
// multiplied together.
float MainWindow::get_ui_scale() const { return m_gui->settings.scale * m_display_scale; }

void MainWindow::request_redraw() { m_gui->request_redraw(); }

void MainWindow::set_popup(vunt::Popup *popup, void *owner) {
  if (m_popup) m_gui->close_popup(m_popup);  // its wrapped callback clears the record
  m_popup = popup;
  m_popup_owner = owner;
  if (!popup) return;
  // The popup's own callback is kept and runs first. It may register another popup, so the record
  // is cleared only if it still names this one.
  popup->on_close = [this, popup, previous = std::move(popup->on_close)] {
    if (previous) previous();
    if (m_popup == popup) {
      m_popup = nullptr;
      m_popup_owner = nullptr;
    }
  };
}

// Layout must precede drawing, which uses the sizes it sets. `after_render` runs before end_frame,
// so it can still add to this frame.
void MainWindow::render(bgfx::ViewId view, const std::function<void()> &after_render) {
  vunt::DrawContext &ctx = *m_draw_context;
  vunt::Gui &gui = *m_gui;
  gui.layout(ctx);
  ctx.begin_frame();
  gui.draw(ctx);
  if (after_render) after_render();
  const vunt::Color bg = gui.theme ? gui.theme->window_background : 0xFF000000u;
  // bgfx takes the clear colour as 0xRRGGBBAA, so the channels are repacked, with alpha forced to
  // opaque.
  const uint32_t rgba = (uint32_t(vg::color_r(bg)) << 24) | (uint32_t(vg::color_g(bg)) << 16) |
                        (uint32_t(vg::color_b(bg)) << 8) | 0xFFu;
  bgfx::setViewName(view, "ui");
  bgfx::setViewClear(view, bgfx::CLEAR_COLOR | bgfx::CLEAR_DEPTH | bgfx::CLEAR_STENCIL, rgba, 1.0f, 0);
  const vunt::vec2 size = gui.root ? gui.root->size : vunt::vec2{0, 0};
  // Converts the root's UI units back to pixels; adding 0.5 rounds, where the cast alone would cut
  // off.
  bgfx::setViewRect(view, 0, 0, uint16_t(size.x * ctx.scale + 0.5f), uint16_t(size.y * ctx.scale + 0.5f));
  // Makes bgfx clear the view even when nothing is drawn into it.
  bgfx::touch(view);
  gui.end_frame(ctx, view);
}

}  // namespace pelmora::ui
