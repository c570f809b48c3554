// Application::~Application: settings saved, then every part taken down while what it needs still exists.
#include <cstdlib>

#include "corvane/engine.h"
#include "corvane/pipeline/fast_pipeline.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"
#include "pelmora/bgfx_callbacks.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/plugin.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/ui/main_window.h"

namespace pelmora {

Application::~Application() {
  // save_config says why; here only what it means for the user.
  if (!settings->save_config(get_app_data_path() + "config.json"))
    log::pm().error("The settings of this session are not saved.");

  if (window != nullptr) {
    SDL_StopTextInput(window);
    SDL_HideWindow(window);
  }

  // Plugins first, in creation order, while the bus and the engine they use still exist; the
  // listeners they installed go before them.
  after_render_listeners.clear();
  for (std::unique_ptr<Plugin> &plugin : plugins) plugin.reset();
  plugins.clear();
  user_input_visualizer = nullptr;
  event_bus.reset();
  // Every photo drops its edits, so that holders elsewhere cannot keep the Photo-Edit cycles.
  if (sequence) photo::release_photos(sequence->photos);
  sequence.reset();
  feature_extractors.reset();
  // Its pending results go unreported; the jobs of exports that have not started are cancelled.
  exporter.reset();
  main_window.reset();  // its GPU objects go while the graphics run

  // Runs the last GPU jobs on this thread while it waits, then joins every thread.
  engine->shutdown();
  m_start_up_jobs.clear();
  std::shared_ptr<corvane::jrs::Job> job;
  while (main_thread_queue.try_dequeue(job)) job.reset();
  engine->job_system.cb_job_finished = nullptr;
  engine->job_system.cb_wake_up = nullptr;

  engine.reset();

  if (m_gfx_running && renderer != bgfx::RendererType::Metal) bgfx::shutdown();
  m_gfx_running = false;
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;

  if (icon && icon.state() == corvane::jrs::ResourceState::READY) {
    corvane::Result<const Icon *> produced = icon.get();
    if (produced.has_value()) free(produced.value()->pixels);
  }
}

}  // namespace pelmora
