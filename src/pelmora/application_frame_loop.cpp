// Application::main_loop: frames, GPU jobs within their budget, event waits and dispatch.
#include <algorithm>
#include <exception>

#include "base/outside_text.h"
#include "corvane/engine.h"
#include "pelmora/application.h"
#include "pelmora/application_view_statistics.h"
#include "pelmora/crash_handler.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/plugin.h"
#include "pelmora/ui/main_window.h"

namespace pelmora {

namespace {

// Draws a frame, then repeats passes of GPU jobs, event waiting, input and plugin updates until
// the next frame is due or a quit arrives. Timing ties the parts together: the statistics gathered
// while drawing and during passes decide how long a pass may sleep and when drawing must start.
// GPU jobs share one cost budget and one supply of view ids, and both start afresh when a frame is
// submitted, drawn or flushed. An exception that escapes a pass is logged, and the loop goes on
// with a new frame.
constexpr float k_gpu_budget = 1.1f;
constexpr uint16_t k_max_views_per_frame = 64;
constexpr uint16_t k_max_frame_buffers_before_flush = 32;

int64_t now() { return int64_t(SDL_GetPerformanceCounter()); }

bool is_redraw_event(Uint32 type) {
  switch (type) {
    case SDL_EVENT_WINDOW_SHOWN:
    case SDL_EVENT_WINDOW_EXPOSED:
    case SDL_EVENT_WINDOW_RESIZED:
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
    case SDL_EVENT_WINDOW_MAXIMIZED:
    case SDL_EVENT_WINDOW_RESTORED:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Application::main_loop() {
  log::pm().info("Performance counter frequency: {}, perftss_to_ticks = {}; ticks_to_perftss = {}", m_timing.freq,
                 m_timing.ms_per_count, m_timing.counts_per_ms);
  // Plugin time steps count from here, not from the counter's zero.
  m_timing.last_update = now();
  for (;;) {
    // A library loaded on the way (a driver, a plugin's) must not silently take the crash handler.
    crash::keep_handlers();
    // A failing plugin or service must not end the program from inside a frame.
    try {
      render_frame();
      // Without a pending redraw no pass reports DUE, so an idle program keeps running passes and
      // draws nothing.
      PassEnd end = PassEnd::NOT_DUE;
      while (end == PassEnd::NOT_DUE) end = run_pass();
      if (end == PassEnd::QUIT) return;
    } catch (const std::exception &e) {
      log::pm().error("Frame failed: {}", corvane::outside(e.what()));
    }
  }
}

void Application::render_ui(bgfx::ViewId view) {
  // Until the main window draws the UI here, a frame is the cleared window.
  int width = 0, height = 0;
  // The drawable size is in pixels and can differ from the window size on a high-density display.
  if (m_headless)
    SDL_GetWindowSize(window, &width, &height);
  else
    SDL_GL_GetDrawableSize(window, &width, &height);
  // The new size is stored before the reset, which reads it from these members.
  if (uint32_t(width) != m_back_buffer_width || uint32_t(height) != m_back_buffer_height) {
    m_back_buffer_width = uint32_t(width);
    m_back_buffer_height = uint32_t(height);
    if (main_window)
      main_window->on_resize();
    else
      bgfx::reset(m_back_buffer_width, m_back_buffer_height, get_bgfx_reset_flags());
  }
  if (main_window) {
    main_window->render(view, [this] {
      for (const auto &listener : after_render_listeners) listener(this);
    });
    // Cleared only after drawing has returned: if drawing throws, the request survives and a frame
    // stays wanted.
    m_redraw_requested = false;
    return;
  }
  bgfx::setViewRect(view, 0, 0, uint16_t(m_back_buffer_width), uint16_t(m_back_buffer_height));
  bgfx::setViewClear(view, bgfx::CLEAR_COLOR | bgfx::CLEAR_DEPTH, 0x202020ff, 1.0f, 0);
  bgfx::touch(view);
  for (const auto &listener : after_render_listeners) listener(this);
  m_redraw_requested = false;
}

void Application::render_frame() {
  FrameTiming &t = m_timing;
  t.ui_time.restart(now());
  // Read on each frame, so a changed setting takes effect without a restart.
  t.set_fps_limit(settings->graphics_swapchain_fps_limit.get());

  render_ui(engine->next_view_id("ui"));
  if (main_window) main_window->gui()->tick_animators();
  t.ui_time.add_until(now());
  t.ui_time.feed();
  // One line per frame drawn, for scripts that time the UI.
  log::pm().trace("Frame {}: UI {:.3f} ms", last_frame_number + 1, double(t.ui_time.accumulated) * t.ms_per_count);

  if (m_capture_next) log::pm().info("Capture next frame.");
  // The statistics then hold this frame plus the flushes that follow it, up to the next drawn
  // frame.
  view_statistics().clear();
  last_frame_number = int(bgfx::frame(m_capture_next ? bgfx::FRAME_DEBUG_CAPTURE : bgfx::FRAME_NONE));
  const bgfx::Stats *stats = bgfx::getStats();
  view_statistics().append(*stats);

  // The period until the next frame is measured from this moment, so it is taken after bgfx::frame
  // returns.
  t.submitted = now();
  // Benchmarks time what reaches the screen from this line.
  log::pm().trace("Frame {} submitted", last_frame_number);
  engine->reset_view_ids();
  // Converts bgfx's timer counts to the loop's ticks: 2,000 counts at 1 MHz become 20,000 ticks at
  // 10 MHz. A frequency of zero would divide by zero, so that sample is skipped.
  if (stats->cpuTimerFreq > 0)
    t.render_time.statistic.add(
        float(double(stats->cpuTimeEnd - stats->cpuTimeBegin) * double(t.freq) / double(stats->cpuTimerFreq)));

  t.main_time.restart(now());
  m_budget_used = 0.0f;
  m_capture_next = false;
}

// Also refreshes the remaining time, which is why some callers ignore the result. With a redraw
// pending at 60 fps, 5 ms after submission, means of 2 ms render, 3 ms UI and 1 ms main, no
// deviation and a 1 ms flip budget, about 4.7 ms remain: not due.
bool Application::due() {
  return m_timing.due(now(), needs_redraw(), settings->graphics_flip_budget_ms.get());
}

// Returns true only when jobs are waiting but none ran within what is left of the budget; the
// caller then flushes. After batches costing 0.5 and 0.4, the next may use 0.2.
bool Application::run_gpu_jobs(uint16_t view_limit) {
  corvane::jrs::JobSystem &js = engine->job_system;
  while (engine->view_counter < view_limit) {
    // Books the main-thread time so far; moving the mark after the batch keeps the GPU jobs' own
    // time out of it.
    m_timing.main_time.add_until(now());
    const corvane::jrs::JobSystem::GpuRunResult r = js.run_gpu_thread_jobs(k_gpu_budget - m_budget_used);
    m_timing.main_time.mark = now();
    if (r.jobs_run == 0) return r.more_waiting;
    if (event_bus != nullptr) event_bus->e_jobs_gpu_batch_done();
    m_budget_used += r.cost_used;
    if (due()) return false;
  }
  return false;
}

void Application::wait_for_events() {
  // Sleeping now would hold up GPU jobs that are already queued.
  if (engine->job_system.list_sizes().gpu > 0) return;
  // The GPU jobs took time, so the remaining time is worked out again before the wait is planned.
  due();
  // Without an event type of our own, finished jobs cannot wake the loop: never wait unbounded.
  const bool cannot_be_woken = user_event_type.load() == 0;
  const bool bounded = needs_redraw() || animating_plugins != 0 || cannot_be_woken;
  switch (m_timing.plan_wait(now(), settings->graphics_continuous_rendering.get(), bounded)) {
    case FrameTiming::Wait::NONE:
      return;  // the mark stays: this span is main-thread time
    case FrameTiming::Wait::TIMED:
      // A null event leaves the arrived event in the queue for the poll loop in run_pass. With
      // plugins animating and no redraw pending, the wait is a quarter period: 4 ms at 60 fps.
      SDL_WaitEventTimeout(nullptr, m_timing.wait_timeout_ms());
      break;
    case FrameTiming::Wait::UNBOUNDED:
      SDL_WaitEvent(nullptr);
      break;
  }
  m_timing.waited(now());
}

void Application::drain_main_thread_queue() {
  std::shared_ptr<corvane::jrs::Job> job;
  while (main_thread_queue.try_dequeue(job)) {
    if (event_bus != nullptr) event_bus->e_jobs_job_finished(job);
    job.reset();
  }
}

bool Application::handle_event(SDL_Event &event) {
  const uint32_t own_type = user_event_type.load();
  // Zero means no type was registered, so it must not match an event.
  if (own_type != 0 && event.type == own_type) {
    if (event.user.code == k_event_jobs_finished) drain_main_thread_queue();
    return false;
  }
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
      if ((event.key.mod & SDL_KMOD_ALT) != 0 && event.key.scancode == SDL_SCANCODE_F11) {
        log::pm().info("Capture next frame shortcut detected (Alt-F11)");
        m_capture_next = true;
        return false;
      }
      break;
    case SDL_EVENT_DROP_FILE:
      log::pm().info("Dropped file: {} from: {}", corvane::outside_text(event.drop.data != nullptr ? event.drop.data : ""),
                     event.drop.source != nullptr ? corvane::outside_text(event.drop.source) : "<unknown>");
      if (event.drop.data != nullptr) open_path(event.drop.data);
      return false;
    case SDL_EVENT_MOUSE_WHEEL: {
      const float multiplier = settings->bindings_global_scroll_multiplier.get();
      // Scaled in place, so all later receivers see the same adjusted values.
      event.wheel.x *= multiplier;
      event.wheel.y *= multiplier;
      break;
    }
    default:
      break;
  }

  // A receiver that throws must not end the frame, nor swallow a quit.
  try {
    if (user_input_visualizer != nullptr) user_input_visualizer->input_event(event);
    // The window needs a new frame whoever takes the event.
    if (is_redraw_event(event.type)) request_redraw();
    // Each receiver runs only if the one before it did not consume the event.
    bool consumed = event_bus != nullptr && event_bus->input_event_before_ui(event);
    if (!consumed && main_window) consumed = main_window->handle_event(event);
    if (!consumed && event_bus != nullptr) event_bus->input_event(event);
  } catch (const std::exception &e) {
    log::pm().error("Input event {:#x} failed: {}", event.type, corvane::outside(e.what()));
  }

  if (event.type == SDL_EVENT_QUIT) {
    try {
      if (event_bus != nullptr) event_bus->e_app_quit_requested();
    } catch (const std::exception &e) {
      log::pm().error("Quit hook failed: {}", corvane::outside(e.what()));
    }
    return true;
  }
  return false;
}

// Submits the collected GPU work without drawing the UI, and leaves a requested capture for the
// next drawn frame.
void Application::flush_frame() {
  bgfx::frame(bgfx::FRAME_NO_FLIP);
  view_statistics().append(*bgfx::getStats());
  engine->reset_view_ids();
  m_budget_used = 0.0f;
}

bool Application::needs_redraw() const {
  return m_redraw_requested || (main_window && main_window->needs_redraw());
}

void Application::update_plugins() {
  // Taken before the early return, so time spent typing does not pile up into the next step.
  const float dt = m_timing.take_update_step(now());
  // While a text field holds the keyboard, typing must not reach the plugins' updates.
  if (main_window && main_window->gui()->focused_takes_keyboard()) return;
  for (const std::unique_ptr<Plugin> &plugin : plugins) plugin->update(dt);
}

Application::PassEnd Application::run_pass() {
  const uint16_t view_limit = uint16_t(std::min<uint32_t>(bgfx::getCaps()->limits.maxViews, k_max_views_per_frame));
  due();
  const bool over_budget = run_gpu_jobs(view_limit);
  wait_for_events();

  SDL_PumpEvents();
  SDL_Event event;
  // A quit leaves the loop at once, with later events still queued.
  while (SDL_PollEvent(&event))
    if (handle_event(event)) return PassEnd::QUIT;
  // A job whose event could not be pushed still reaches the bus.
  drain_main_thread_queue();

  // Without this flush, waiting GPU jobs could stay over budget while no frame is due, and the
  // loop would spin because it does not sleep while they wait.
  if (engine->view_counter >= view_limit || bgfx::getStats()->numFrameBuffers > k_max_frame_buffers_before_flush ||
      over_budget)
    flush_frame();

  update_plugins();
  if (settings->graphics_continuous_rendering.get()) request_redraw();

  // Only a drawn frame restarts the sum, so passes of 1 ms and 2 ms feed 1 and then 3.
  m_timing.main_time.add_until(now());
  m_timing.main_time.feed();
  return due() ? PassEnd::DUE : PassEnd::NOT_DUE;
}

}  // namespace pelmora
