// Application::~Application: settings saved, then every part taken down while what it needs still exists.
#include <cstdlib>

#include "corvane/engine.h"
#include "pelmora/application.h"
#include "pelmora/bgfx_callbacks.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/plugin.h"
#include "pelmora/ui/main_window.h"

namespace pelmora {

Application::~Application() {
  settings->save_config(get_app_data_path() + "config.json");  // a failure is logged there

  if (window != nullptr) {
    SDL_StopTextInput(window);
    SDL_HideWindow(window);
  }

  for (Plugin *plugin : plugins) delete plugin;
  plugins.clear();
  user_input_visualizer = nullptr;
  delete event_bus;
  event_bus = nullptr;
  main_window.reset();  // its GPU objects go while the graphics run

  // Runs the last GPU jobs on this thread while it waits, then joins every thread.
  engine->shutdown();
  m_start_up_jobs.clear();
  std::shared_ptr<corvane::jrs::Job> job;
  while (main_thread_queue.try_dequeue(job)) job.reset();
  engine->job_system.cb_job_finished = nullptr;
  engine->job_system.cb_wake_up = nullptr;

  delete engine;
  engine = nullptr;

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
