// The Application's answers to the command plugins.
#include <memory>

#include "corvane/engine.h"
#include "corvane/engine_data_frame.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"
#include "pelmora/application_build_info.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "pelmora/ui/workspaces/Workspace.h"

namespace pelmora {

namespace {

// Holds nothing but a raw Application pointer, so the Application must outlive it. The window, the
// exporter and the workspaces are looked up on each call, and one that is null at that moment
// gives null or false as the answer.
class ApplicationCommandHost : public plugins::commands::CommandHost {
 public:
  explicit ApplicationCommandHost(Application *app) : m_app(app) {}

  std::vector<Plugin *> plugins() override { return m_app->plugin_pointers(); }
  vunt::Gui *gui() override { return m_app->main_window ? m_app->main_window->gui() : nullptr; }
  vunt::DrawContext *draw_context() override {
    return m_app->main_window ? m_app->main_window->draw_context() : nullptr;
  }

  // Develop's photo, or the grid's selection in tile order.
  int for_each_selected_edit(const EditVisitor &visit) override { return m_app->for_each_selected_edit(visit); }
  std::shared_ptr<photo::Edit> focused_edit() override { return m_app->get_focused_edit(); }
  std::shared_ptr<photo::Edit> develop_edit() override {
    ui::MainWindow *mw = m_app->main_window.get();
    // The cast gives null both for an empty pointer and for a workspace of another type, so either
    // case ends as "no edit". The edit itself may be null too.
    auto *develop = mw ? dynamic_cast<ui::workspaces::DevelopWorkspace *>(mw->develop_workspace.get()) : nullptr;
    return develop ? develop->m_edit : nullptr;
  }
  std::shared_ptr<photo::EditSequence> sequence() override { return m_app->sequence; }

  // True means only that an exporter was there to take the request. What its own queue_export
  // returns is dropped, so a caller learns nothing here about how the export went.
  bool queue_export(const std::shared_ptr<photo::Edit> &edit, std::filesystem::path path,
                    const ExportSettings &settings) override {
    if (!m_app->exporter) return false;
    (void)m_app->exporter->queue_export(edit, std::move(path), settings);
    return true;
  }
  // False leaves the shown workspace as it is: there is no window, the workspace does not exist,
  // or the number is not one of the cases. Kind 3, for example, falls through to the default.
  bool show_workspace(int kind) override {
    ui::MainWindow *mw = m_app->main_window.get();
    if (!mw) return false;
    switch (kind) {
      case 1:
        if (!mw->grid_workspace) return false;
        mw->show_grid_workspace();
        return true;
      case 2:
        if (!mw->develop_workspace) return false;
        mw->show_develop_workspace();
        return true;
      case 4:
        if (!mw->configuration_workspace) return false;
        mw->show_configuration_workspace();
        return true;
      default:
        return false;
    }
  }
  bool open_export_album_ui() override {
    ui::workspaces::GridWorkspace *ws = m_app->grid_workspace();
    ui::MainWindow *mw = m_app->main_window.get();
    if (!ws || !mw) return false;
    // After the next layout: the command bar that asked is closed by then, and the popup
    // takes its place on top.
    mw->gui()->prepend_post_layout_callback([ws] { ws->open_export_album_ui(); });
    // The callback waits for a layout, so one is requested here; otherwise the popup would stay
    // away until something else caused one. The callback holds `ws` as a raw pointer, so the grid
    // workspace has to live until then.
    mw->gui()->request_relayout();
    return true;
  }
  // Only queues the event and returns, so the command that asked can finish before the event loop
  // gets to the quit.
  void request_quit() override {
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
  }
  void toggle_fullscreen() override {
    SDL_Window *w = m_app->window;
    if (!w) return;
    // The state is read from the window instead of being remembered here, so a change made by
    // other means, such as the window manager, is toggled from correctly.
    const bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!SDL_SetWindowFullscreen(w, !full)) log::pm().error("Could not toggle full screen: {}", SDL_GetError());
  }
  void close_sequence() override { m_app->close_sequence(); }
  corvane::Result<corvane::Empty> rescan_sequence() override { return m_app->rescan_sequence(); }

  void print_job_status() override { m_app->engine->job_system.print_status(); }
  corvane::ResourceTracker *resource_tracker() override { return m_app->resource_tracker; }
  void save_jrs_snapshot() override { m_app->save_jrs_snapshot(); }
  corvane::Result<corvane::Empty> reload_shaders() override {
    // Metal, OpenGL ES, OpenGL and Vulkan load shader files; the others have none to reload.
    const bgfx::RendererType::Enum r = bgfx::getRendererType();
    // The test uses the renderer bgfx is running with, not the one asked for on the command line.
    // With Direct3D the error goes back before the effects renderer is touched.
    if (r != bgfx::RendererType::Metal && r != bgfx::RendererType::OpenGLES && r != bgfx::RendererType::OpenGL &&
        r != bgfx::RendererType::Vulkan)
      return corvane::Error("gpu", plugins::commands::k_not_available);
    corvane::Result<void> loaded = m_app->engine->effects_renderer.init();
    if (!loaded) return std::move(loaded.error());
    return corvane::Empty{};
  }
  void log_denoisers() override {
    if (!m_app->sequence) return;
    for (const std::shared_ptr<photo::Photo> &p : m_app->sequence->photos) {
      std::shared_ptr<corvane::EngineDataFrame> edf;
      {
        // The two mutexes are taken one after the other, never nested, and each only for as long
        // as it takes to turn a weak pointer into a shared one. The logging below runs with
        // neither held.
        std::lock_guard<std::mutex> lock(p->mutex);
        edf = p->engine_data_frame.lock();
      }
      if (!edf) continue;
      std::shared_ptr<corvane::pipeline::TiledMultiscaleDenoiser> msd;
      {
        std::lock_guard<std::mutex> lock(edf->denoiser_mutex);
        msd = edf->denoiser.lock();
      }
      // `msd` is itself one of the counted users, so one is taken off: a count of 3 is logged as
      // 2. A denoiser that is gone is logged as a null pointer with -1.
      log::pm().info(" EDF {} has MSD={} (use_count={})", static_cast<const void *>(edf.get()),
                     static_cast<const void *>(msd.get()), msd ? long(msd.use_count()) - 1 : -1L);
    }
  }
  std::string version() override {
    const BuildInfo &info = build_info();
    // The precision cuts the commit to its first seven characters: "0.1.0" and "0123abcdef..."
    // give "0.1.0 (0123abc)".
    return fmt::format("{} ({:.7})", info.version, info.commit);
  }
  void add_after_render_listener(std::function<void(Application *)> listener) override {
    m_app->after_render_listeners.push_back(std::move(listener));
  }

 private:
  Application *m_app;
};

}  // namespace

// The class is local to this source, so callers get to it only through this function and the
// interface it returns.
std::unique_ptr<plugins::commands::CommandHost> make_command_host(Application *app) {
  return std::make_unique<ApplicationCommandHost>(app);
}

namespace plugins::commands {
// Precondition: `command_host` has been set on the Application, as it is dereferenced without a
// test.
CommandHost &command_host(Application *app) { return *app->command_host; }
}  // namespace plugins::commands

}  // namespace pelmora
