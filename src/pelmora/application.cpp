/*
 * Brings the program's core up and gives the rest of the program access to it. The constructor
 * goes from settings through SDL events and video to the engine, its job callbacks, the semaphores
 * and the thumbnail cache, each step using what earlier ones made. Finished jobs pass from the job
 * system into main_thread_queue, and an SDL user event wakes the loop that drains it. Window,
 * plugins and exporter come later, so methods that touch them must cope with null. The free
 * functions at the end forward to the Application's members.
 */
#include "pelmora/application.h"

#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "corvane/engine.h"
#include "corvane/pipeline/fast_pipeline.h"
#include "pelmora/Exporter.h"
#include "pelmora/application_services.h"
#include "pelmora/bgfx_callbacks.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/plugin.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/preferences_folder.h"
#include "pelmora/thumbnail_provider_cache.h"
#include "pelmora/ui/main_window.h"

namespace pelmora {

Application::Application(ApplicationInit *init) : m_timing(SDL_GetPerformanceFrequency()) {
  icon_slot.setup("app_icon", "");
  lensfun_slot.setup("lensfun_db", "");
  settings = std::make_unique<ApplicationSettings>(this);
  settings->debug_rerender_indicator.set(init->frame_counter);

  if (!SDL_Init(SDL_INIT_EVENTS)) {
    log::pm().critical("SDL_Init(EVENTS) failed.");
    throw std::runtime_error("SDL_Init(EVENTS) failed!");
  }

  // Video starts separately from events because the driver hint has to be set before the video
  // subsystem picks its driver.
  SDL_SetHint(SDL_HINT_KEYCODE_OPTIONS, "none");
  if (init->video_driver != nullptr) SDL_SetHint(SDL_HINT_VIDEO_DRIVER, init->video_driver);
  if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
    log::pm().critical("SDL_Init(VIDEO) failed: {}.", SDL_GetError());
    // abort() runs no destructors, so buffered log lines would be lost without this flush.
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger> &l) { l->flush(); });
    std::abort();
  }
  SDL_SetEventEnabled(SDL_EVENT_DROP_FILE, true);

  engine = std::make_unique<corvane::Engine>(*init->memory_pools);
  pipeline = std::make_unique<corvane::pipeline::FastPipeline>();
  engine->set_pipeline(pipeline.get());
  corvane::jrs::JobSystem &js = engine->job_system;
  {
    // The engine's start-up jobs already run: both callbacks go in as early as possible. The
    // scheduler reads the wake-up callback under its lock; until the event type exists the
    // job-finished one only queues.
    corvane::jrs::JobSystem::Lock lock(js);
    // Both callbacks capture `this` and may run on any thread, so the job system must stop before
    // the members they use, such as main_thread_queue, are destroyed.
    js.cb_wake_up = [this] { push_user_event(k_event_wake_up); };
    js.cb_job_finished = [this](std::shared_ptr<corvane::jrs::Job> job, corvane::jrs::Job::Status) {
      on_job_finished(job);
    };
  }

  // A count of 1 lets one holder in at a time; the index members stay at -1 until this has run.
  auto make_semaphore = [&js](const char *name) {
    corvane::Result<uint8_t> idx = js.create_semaphore(1, name);
    CV_ASSERT(idx.has_value(), "Application semaphore could not be created.");
    return int(idx.value());
  };
  thumbdb_semaphore = make_semaphore("semaphore thumbdb");
  ai_semaphore = make_semaphore("semaphore ai");
  // Scans copy the factory; it holds the cache, so a copy outliving this Application stays sound.
  thumbnail_providers = std::make_shared<ThumbnailProviderCache>(engine.get(), thumbdb_semaphore);
  thumbnail_provider_factory = [cache = thumbnail_providers](const std::filesystem::path &folder, int32_t count) {
    return cache->get(folder, count);
  };

  resource_tracker = init->resource_tracker;
  // Marks the constructing thread, the same one `main_thread` records, as the GPU thread, so the
  // Application has to be made on the thread that will drive the graphics.
  js.m_gpu_thread_id.store(std::this_thread::get_id());

  // The option can only switch JPEGs on; without it the setting keeps its value.
  if (init->include_jpeg) settings->photo_include_jpeg.set(true);
}

void Application::push_user_event(int32_t code) {
  // Read once, so that the check and the event use the same value even if the type is registered
  // meanwhile.
  const uint32_t type = user_event_type.load(std::memory_order_acquire);
  if (type == 0) return;  // the loop then collects finished jobs on its own, see run_pass
  SDL_Event event{};
  event.type = type;
  event.user.type = type;
  event.user.code = code;
  SDL_PushEvent(&event);  // a full queue wakes the loop anyway; the job stays queued
}

// The job is queued before the event is pushed: in the other order the loop could wake, find
// nothing and sleep again with the job still waiting.
void Application::on_job_finished(const std::shared_ptr<corvane::jrs::Job> &job) {
  main_thread_queue.enqueue(job);
  push_user_event(k_event_jobs_finished);
}

// The pointers are borrowed from `plugins`, and the vector is a snapshot that does not follow
// later additions.
std::vector<Plugin *> Application::plugin_pointers() const {
  std::vector<Plugin *> out;
  out.reserve(plugins.size());
  for (const std::unique_ptr<Plugin> &plugin : plugins) out.push_back(plugin.get());
  return out;
}

std::string Application::get_app_data_path() { return preferences_folder(); }

uint32_t Application::get_bgfx_reset_flags() const {
  // HIDPI | FLIP_AFTER_RENDER; the graphics layer ignores the flip-order bit.
  uint32_t flags = bgfx::RESET_HIDPI | 0x4000u;
  // Read afresh on each call, so a changed vsync setting reaches the swap chain with the next
  // bgfx::reset, which relayout(true) issues.
  if (settings->graphics_swapchain_vsync.get()) flags |= bgfx::RESET_VSYNC;
  return flags;
}

void Application::post_status_message(std::string text) {
  status_text = std::move(text);
  status_time = SDL_GetTicks();
  // Runs last, so that a listener reading status_text and status_time sees the new message.
  if (status_listener) status_listener();
}

void Application::report_error(const corvane::Error &error, ReportError options) {
  pelmora::report_error(error, std::move(options), main_window ? main_window->error_dialog() : ShowErrorDialog());
}

int Application::current_workspace() const {
  // The grid, where the program starts, until the main window is built.
  return main_window ? main_window->current_kind() : 1;
}

void Application::save_jrs_snapshot() {
  log::pm().error("Cannot save snapshot: Compiled without JRS instrumentation!");
}

void Application::relayout(bool reset_swapchain) {
  // bgfx::reset needs an initialised bgfx, so before that only the redraw is requested. The size
  // is the last one stored; just the flags are worked out anew.
  if (reset_swapchain && m_gfx_running)
    bgfx::reset(m_back_buffer_width, m_back_buffer_height, get_bgfx_reset_flags());
  request_redraw();
}

// The services that plugins, commands and settings reach through application_services.h.
int current_workspace(const Application *app) { return app->current_workspace(); }
ApplicationSettings &application_settings(Application *app) { return *app->settings; }
EventBus *event_bus(Application *app) { return app->event_bus.get(); }
void post_status_message(Application *app, std::string text) { app->post_status_message(std::move(text)); }
// Handed out by reference, so callers change the Application's own counter.
int &animating_plugins(Application *app) { return app->animating_plugins; }
void relayout_after_setting_change(Application *app, bool reset_swapchain) { app->relayout(reset_swapchain); }
ui::MainWindow *main_window(Application *app) { return app->main_window.get(); }
photo::EditSequence *current_sequence(Application *app) { return app->sequence.get(); }
Exporter *exporter(Application *app) { return app->exporter.get(); }
// Null before the engine is made and once it has been reset, so callers must check.
corvane::jrs::JobSystem *job_system(Application *app) { return app->engine ? &app->engine->job_system : nullptr; }
const corvane::jrs::ResRef<Icon, 0> *application_icon(Application *app) { return app->icon ? &app->icon : nullptr; }
// Refers to the live member: the next posted message changes the text behind a kept reference.
const std::string &status_text(const Application *app) { return app->status_text; }
uint64_t status_time(const Application *app) { return app->status_time; }
std::function<void()> &status_listener(Application *app) { return app->status_listener; }
std::vector<std::function<void(Application *)>> &after_render_listeners(Application *app) {
  return app->after_render_listeners;
}
const std::vector<std::unique_ptr<Plugin>> &plugin_list(const Application *app) { return app->plugins; }
void report_error(Application *app, const corvane::Error &error, const ReportError &options) {
  app->report_error(error, options);
}

}  // namespace pelmora
