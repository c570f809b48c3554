/*
 * Registers the developers' shortcuts, most of which double as commands, and installs a listener
 * that draws the debug overlay after rendering. The shortcuts mainly flip shared state: the
 * process-wide application bits, the shader bits, and this plugin's two render flags. They then
 * request a redraw, and the listener reads that state afresh on its next run. Job events cause
 * redraws only once a change of the matching setting has led to the subscription, and only while
 * that setting is on.
 */
#include "pelmora/plugins/commands/DebugCommands.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "corvane/common/resource_tracker.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/ShaderDebugBits.h"
#include "corvane/gpu/Texture.h"
#include "pelmora/application_services.h"
#include "pelmora/command.h"
#include "pelmora/event_bus.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/plugins/commands/DebugOverlay.h"
#include "pelmora/settings.h"
#include "platform/stacktrace/stacktrace.h"
#include "vunt/Gui.h"

namespace pelmora::plugins::commands {

namespace {

constexpr uint32_t k_all = 0xFFFFFFFFu;
// Contexts are bit masks over the workspace kinds: 2 is the develop kind of
// CommandHost::show_workspace, and k_all has each bit set.
constexpr uint32_t k_develop = 2;

KeyCombination key(SDL_Scancode scancode, uint32_t modifiers = 0) { return {k_all, modifiers, scancode, 0, {}}; }

// Does nothing before the main window exists, as the Gui is null until then.
void redraw(Application *app) {
  if (vunt::Gui *gui = command_host(app).gui()) gui->request_redraw();
}

// Captures bare addresses first and resolves them in a second step. The trace goes to stderr as
// well as into the command's answer.
CommandResult stacktrace_command(const std::string &, Application *) {
  const std::vector<uintptr_t> raw = platform::capture_raw_stacktrace(1);
  const platform::StackTrace trace = platform::resolve_stacktrace(raw);
  const std::string text = trace.to_string(false);
  std::fprintf(stderr, "%s\n", trace.to_string(true).c_str());
  return {0, text, false};
}

CommandResult reload_dir_command(const std::string &, Application *app) {
  CommandHost &host = command_host(app);
  if (!host.sequence()) return {0, "No directory opened", false};
  // The rescan announces the change (sequence unloading, then changed) itself.
  corvane::Result<corvane::Empty> r = host.rescan_sequence();
  if (!r) return {1, r.error().to_string(), false};
  return {0, "Reloaded", false};
}

}  // namespace

// Returns a reference so that callers can change the bits in place, as the digit shortcuts do with
// ^=.
uint32_t &app_debug_bits() {
  static uint32_t bits = 0;
  return bits;
}

// Linux lists the tracer's process id in this file, 0 when there is none. From "TracerPid:", a tab
// and 4711, substr(10) drops the ten characters of the name, stol skips the tab and yields 4711,
// so the answer is true. If the file cannot be read, the answer is false.
bool debugger_attached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  return false;
}

DebugCommands::DebugCommands(Application *app_, bool crash_commands) : Plugin(app_, "DebugCommands") {
  // Job events are left out here; e_app_setting_changed subscribes to them later.
  event_mask = EVENT_GROUP_APP | EVENT_INPUT_KEYBOARD;
  // Each shortcut except the digit ones also becomes a command of the same name.
  auto add = [this](uint32_t context, const char *description, std::initializer_list<KeyCombination> keys,
                    std::function<void(Application *)> action, bool command = true) {
    auto s = std::make_shared<KeyboardShortcut>(context, description, keys, std::move(action));
    shortcuts.push_back(s);
    if (command) commands.push_back(std::shared_ptr<Command>(s->create_simple_command()));
  };

  if (crash_commands)
    add(k_develop, "trap", {key(SDL_SCANCODE_PAUSE)}, [](Application *) {
      // Without a tracer the default action of SIGTRAP would end the process, so the command only
      // warns.
      if (!debugger_attached()) {
        spdlog::default_logger_raw()->warn("trap: no debugger attached, going on.");
        return;
      }
      std::raise(SIGTRAP);
    });
  static constexpr SDL_Scancode k_digits[10] = {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3,
                                                SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7,
                                                SDL_SCANCODE_8, SDL_SCANCODE_9};
  for (int n = 0; n < 10; ++n) {
    const std::string description = "toggle debug bit " + std::to_string(n);
    add(k_all, description.c_str(), {key(k_digits[n], SDL_KMOD_CTRL | SDL_KMOD_SHIFT)},
        [n](Application *app) {
          // Flips a single bit: for n = 3 the mask is 8, and a second press clears it again.
          app_debug_bits() ^= 1u << n;
          redraw(app);
        },
        false);
    add(k_all, description.c_str(), {key(k_digits[n], SDL_KMOD_CTRL | SDL_KMOD_SHIFT | SDL_KMOD_ALT)},
        [n](Application *app) {
          // The shader bits are 64 wide, hence the cast before the shift.
          corvane::gpu::set_shader_debug_bits(corvane::gpu::get_shader_debug_bits() ^ (uint64_t(1) << n));
          // These bits act on the shaders, so the focused edit is announced as adjusted in
          // addition to the redraw of the window.
          if (EventBus *bus = event_bus(app)) bus->e_edit_adjusted(command_host(app).focused_edit(), 0xffffff, true);
          redraw(app);
        },
        false);
  }
  add(k_all, "print ui tree", {key(SDL_SCANCODE_F1)}, [](Application *app) {
    vunt::Gui *gui = command_host(app).gui();
    if (!gui) return;
    std::fputs("\n", stdout);
    gui->print_tree();
    std::fputs("\n", stdout);
    std::fflush(stdout);
  });
  add(k_all, "render ui tree", {key(SDL_SCANCODE_F1, SDL_KMOD_ALT)}, [](Application *app) {
    vunt::Gui *gui = command_host(app).gui();
    if (!gui) return;
    // Steps through 0, 1, 2 and back to 0.
    gui->settings.debug_draw = (gui->settings.debug_draw + 1) % 3;
    // Steps through the even values 0, 2, 4 and back to 0: from 2, 2 / 2 + 1 is 2, and doubled
    // that is 4; from 4, 3 % 3 gives 0.
    gui->settings.debug_layout = ((gui->settings.debug_layout / 2 + 1) % 3) * 2;
    gui->request_redraw();
  });
  add(k_develop, "reload shader", {key(SDL_SCANCODE_F5)}, [](Application *app) {
    CommandHost &host = command_host(app);
    corvane::Result<corvane::Empty> r = host.reload_shaders();
    if (!r) {
      spdlog::default_logger_raw()->error("Shaders not reloaded: {}", r.error());
      return;
    }
    // Reached only after a successful reload; a failed one has already returned without touching
    // the edit.
    if (EventBus *bus = event_bus(app)) bus->e_edit_adjusted(host.develop_edit(), 0xffffff, true);
  });
  // Lowers the log level to trace for this one report, so that no line of it is filtered out, and
  // then restores the previous level.
  auto print_jobs = [](Application *app) {
    spdlog::logger *log = spdlog::default_logger_raw();
    const spdlog::level::level_enum level = log->level();
    log->set_level(spdlog::level::trace);
    command_host(app).print_job_status();
    log->set_level(level);
  };
  add(k_all, "print jobs", {key(SDL_SCANCODE_F6)}, print_jobs);
  add(k_all, "print jobs (debug info)", {key(SDL_SCANCODE_F6, SDL_KMOD_SHIFT)}, print_jobs);
  // The flag lives in this plugin, so the plugin must outlive the shortcut's action. Flipping it
  // draws nothing by itself; the redraw brings the listener below to run.
  add(k_all, "render jobs", {key(SDL_SCANCODE_F6, SDL_KMOD_ALT)}, [this](Application *app) {
    render_jobs = !render_jobs;
    redraw(app);
  });
  add(k_all, "print alive resources by name", {key(SDL_SCANCODE_F7)}, [](Application *app) {
    if (corvane::ResourceTracker *t = command_host(app).resource_tracker()) t->print_grouped_by_name();
  });
  add(k_all, "print alive resources", {key(SDL_SCANCODE_F7, SDL_KMOD_SHIFT)}, [](Application *app) {
    if (corvane::ResourceTracker *t = command_host(app).resource_tracker()) t->print_alive_resources();
  });
  add(k_all, "print dead resources", {key(SDL_SCANCODE_F7, SDL_KMOD_CTRL | SDL_KMOD_SHIFT)}, [](Application *app) {
    if (corvane::ResourceTracker *t = command_host(app).resource_tracker()) t->print_dead_resources();
  });
  add(k_all, "render resources", {key(SDL_SCANCODE_F7, SDL_KMOD_ALT)}, [this](Application *app) {
    render_resources = !render_resources;
    redraw(app);
  });
  add(k_all, "snapshot dot", {key(SDL_SCANCODE_F8)}, [](Application *app) { command_host(app).save_jrs_snapshot(); });
  add(k_all, "debug msd", {key(SDL_SCANCODE_F9)}, [](Application *app) { command_host(app).log_denoisers(); });

  auto stacktrace = std::make_shared<FunctionCommand>(-1, std::initializer_list<std::string>{"stacktrace", "backtrace", "bt"});
  stacktrace->set_callback(stacktrace_command);
  commands.push_back(std::move(stacktrace));
  auto reload_dir = std::make_shared<FunctionCommand>(-1, std::initializer_list<std::string>{"reload_dir", "refresh_dir"});
  reload_dir->set_callback(reload_dir_command);
  commands.push_back(std::move(reload_dir));
  if (crash_commands) {
    auto segfault = std::make_shared<FunctionCommand>(-1, "segfault");
    segfault->set_callback([](const std::string &, Application *) -> CommandResult {
      spdlog::default_logger_raw()->critical("Crashing the app on purpose...");
      // The signal below normally ends the process, and log lines still buffered would be lost
      // with it.
      spdlog::default_logger_raw()->flush();
      std::raise(SIGSEGV);
      return {0, "ok", true};
    });
    commands.push_back(std::move(segfault));
  }

  // Captures `this`, so the plugin has to stay alive for as long as the host may call the
  // listener.
  command_host(app).add_after_render_listener([this](Application *a) {
    CommandHost &host = command_host(a);
    OverlayInputs in;
    in.app_bits = app_debug_bits();
    in.shader_bits = corvane::gpu::get_shader_debug_bits();
    in.resources = render_resources;
    in.jobs = render_jobs;
    // With everything switched off, the frame costs no more than these reads; no statistics are
    // gathered.
    if (in.app_bits == 0 && in.shader_bits == 0 && !in.resources && !in.jobs) return;
    // The tracker's report is built only when the resources part is on and a tracker exists;
    // otherwise it stays empty.
    if (in.resources)
      if (corvane::ResourceTracker *t = host.resource_tracker()) in.tracker_report = t->print_report();
    in.stats = bgfx::getStats();
    in.caps = bgfx::getCaps();
    in.live_textures = corvane::gpu::Texture::live_instances();
    in.live_frame_buffers = corvane::gpu::FrameBuffer::live_instances();
    if (vunt::DrawContext *ctx = host.draw_context()) draw_debug_overlay(*ctx, debug_overlay_text(in));
  });
}

// The setting is read at each event, so switching it off stops the redraws although the
// subscription remains.
void DebugCommands::redraw_on_job_event() {
  if (application_settings(app).debug_rerender_job_events.get()) redraw(app);
}

void DebugCommands::e_jobs_reserved_1(void *) { redraw_on_job_event(); }
void DebugCommands::e_jobs_reserved_2(void *) { redraw_on_job_event(); }
void DebugCommands::e_jobs_job_finished(const std::shared_ptr<corvane::jrs::Job> &) { redraw_on_job_event(); }

void DebugCommands::e_app_setting_changed(const Setting *setting) {
  // Settings are told apart by address, not by key. The flag keeps later changes from subscribing
  // a second time. The new value does not matter here, since redraw_on_job_event checks it.
  if (setting != &application_settings(app).debug_rerender_job_events || subscribed_to_jobs) return;
  if (EventBus *bus = event_bus(app)) bus->subscribe(this, EVENT_GROUP_JOBS);
  subscribed_to_jobs = true;
}

}  // namespace pelmora::plugins::commands
