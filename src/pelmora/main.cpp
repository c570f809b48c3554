// The program's entry: process set-up, the command line, the Application's life and the exit code.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <HalideRuntime.h>
#include <cxxopts.hpp>
#include <fmt/core.h>
#include <spdlog/spdlog.h>

#include "corvane/common/lma.h"
#include "base/outside_text.h"
#include "corvane/common/perfrep.h"
#include "corvane/common/resource_tracker.h"
#include "corvane/compute/ComputeApi.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"
#include "pelmora/application_build_info.h"
#include "pelmora/application_command_line.h"
#include "pelmora/application_discover_photos.h"
#include "pelmora/application_display.h"
#include "pelmora/crash_handler.h"
#include "pelmora/crash_report.h"
#include "pelmora/logging.h"
#include "platform/sdl/sdl3.h"

namespace {

using corvane::jrs::Job;

// Where the program was started: relative paths on the command line mean this folder,
// not the executable's, which becomes the working directory.
std::filesystem::path g_start_directory;

// Visits every registered logger. The std::exit path in run needs it, because that exit never
// reaches the spdlog::shutdown() at the end of main.
void flush_all_logs() {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger> &l) { l->flush(); });
}

// SDL wants these properties before it is initialised, so main calls this long before run brings
// up the window system.
void set_app_metadata() {
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_NAME_STRING, "Pelmora");
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_VERSION_STRING, pelmora::build_info().version);
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_IDENTIFIER_STRING, "com.qor.pelmora");
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_CREATOR_STRING, "Brightfold");
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_COPYRIGHT_STRING, "Copyright Brightfold");
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_URL_STRING, "");
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_TYPE_STRING, "application");
}

// The start folder is recorded before chdir, since afterwards the process can no longer tell what
// a relative argument meant. It logs, so logging must be set up first, and run joins paths to
// g_start_directory, so it must come before run. On failure the program carries on in the folder
// it was started from.
void change_to_executable_folder() {
  std::error_code ec;
  g_start_directory = std::filesystem::current_path(ec);
  // The error code is reused: a successful read clears it, so the check below speaks of the link
  // alone.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    spdlog::error("Cannot find the executable's folder: {}; resources are looked up in {}", ec.message(),
                  corvane::outside_text(g_start_directory.string()));
    return;
  }
  const std::string folder = exe.parent_path().string();
  spdlog::debug("Changing directory to: {}", corvane::outside_text(folder));
  if (chdir(folder.c_str()) != 0)
    spdlog::error("Could not change directory to {}: {}; resources are looked up in {}",
                  corvane::outside_text(folder), std::strerror(errno),
                  corvane::outside_text(g_start_directory.string()));
}

// Queues perfrep_init as a Halide job with a fixed priority of 1000000. The caller gets a share of
// the job and must drop it before the Application, whose engine owns the job system.
std::shared_ptr<Job> launch_perfrep_init(corvane::jrs::JobSystem &js) {
  std::shared_ptr<Job> job = js.create_job("perfrep_init");
  job->kind = Job::HALIDE;
  job->cost = 1.0f;
  job->set_fixed_priority(1000000);
  job->set_task([] {
    corvane::perfrep_init();
    return Job::Status::SUCCESS;
  });
  job->launch();
  return job;
}

// Returns the exit code: 0 after help or a normal session, 1 for a refused verbosity or a missing
// display. Those early returns all come before the Application exists, so they have nothing to
// take down. Errors thrown by cxxopts pass through to main, which turns them into 1.
int run(int argc, char **argv, corvane::ResourceTracker *tracker, corvane::EngineMemoryPools &pools) {
  cxxopts::Options options = pelmora::make_command_line_options();
  const cxxopts::ParseResult args = options.parse(argc, argv);

  if (args.count("help")) {
    fmt::print("{}\n", options.help());
    return 0;
  }
  if (args.count("verbosity") && !pelmora::apply_verbosity(args["verbosity"].as<std::string>(), options.help()))
    return 1;

  const corvane::ComputeAPI compute =
      args.count("compute") ? corvane::parse_compute_api(args["compute"].as<std::string>()) : corvane::ComputeAPI::Auto;

  std::filesystem::path path;
  const std::vector<std::string> paths = pelmora::paths_given(args);
  // With no path, or an empty first one, `path` stays empty and no scan is launched further down.
  if (!paths.empty() && !paths.front().empty()) {
    const std::string &text = paths.front();
    // Started in /home/u, "a/b.nef" becomes /home/u/a/b.nef, whatever the working directory is by
    // now.
    path = g_start_directory / text;  // an absolute text replaces the folder
    if (const std::optional<std::string> problem = pelmora::path_problem(path, text)) {
      spdlog::critical("{}", *problem);
      // std::exit runs no destructors of the locals here or in main, and skips main's closing
      // steps, so the message is flushed by hand.
      flush_all_logs();
      std::exit(1);
    }
  }
  // Counts from 1 because paths[0] is the one opened; with "a b c", b and c each get a warning.
  for (size_t i = 1; i < paths.size(); ++i)
    spdlog::warn("Only one file or folder is opened, {}; not opening {}", corvane::outside_text(paths.front()),
                 corvane::outside_text(paths[i]));

  if (const std::optional<std::string> problem = pelmora::missing_display()) {
    spdlog::critical("{}", *problem);
    return 1;
  }

  pelmora::ApplicationInit init;
  init.resource_tracker = tracker;
  init.memory_pools = &pools;
  init.render_thread = args.count("render-thread") > 0;
  init.renderer = pelmora::requested_renderer(args);
  init.fullscreen = args.count("fullscreen") > 0;
  init.frame_counter = args.count("frame-counter") > 0;
  init.ifh = args.count("ifh") > 0;
  init.include_jpeg = args.count("include-jpeg") > 0;

  // The Application comes first because the device worker and the jobs below belong to its engine.
  // The compute API is chosen before the Halide worker starts and before the first Halide job is
  // launched.
  auto app = std::make_unique<pelmora::Application>(&init);
  // Opening an OpenCL context starts the driver's compiler, which puts its signal handlers over ours.
  pelmora::crash::run_keeping_signal_handling("The compute-API choice", [compute] { corvane::select_compute_api(compute); });
  app->engine->job_system.start_halide_device_worker();
  std::shared_ptr<Job> perfrep = launch_perfrep_init(app->engine->job_system);
  // The scan gets this local by address, so it has to outlive the scan. Being declared before
  // `scan`, it is also destroyed after it when an exception unwinds run.
  std::atomic<bool> ui_ready{false};
  pelmora::StartUpScan scan;
  // Launched before the window system comes up; ui_ready stays false until the UI has been
  // initialised, which is how the scan can tell.
  if (!path.empty()) scan = pelmora::launch_discover_photos(*app, path, &ui_ready);

  app->initialize_sdl_and_bgfx_and_ui(&init);
  pelmora::crash::keep_handlers();  // the window system and the GL driver may have put theirs
  ui_ready.store(true);
  app->render_ui(app->engine->next_view_id("ui"));
  app->main_loop();

  perfrep.reset();  // jobs go before their job system
  scan = {};
  // Destroyed before run returns, so that the tracker's list of live resources in main shows what
  // outlived the Application.
  app.reset();
  return 0;
}

}  // namespace

// The order of the steps matters. Crash handlers go in first to cover the rest of the start-up,
// logging is ready before the steps that log, and the working directory changes before run
// resolves paths. The end mirrors this: engine memory goes first, then logging, and the memory
// tracking is deactivated last.
int main(int argc, char **argv) {
  pelmora::crash::install_handlers({pelmora::build_info().version, pelmora::build_info().commit, {}, {}});
  // Linux terminals take the console log's escape sequences as they are.
  set_app_metadata();
  corvane::memory::lma_activate();
  pelmora::setup_logging();
  // Dumps whose reporter could not run when the program crashed before.
  if (const std::string folder = pelmora::crash::report_folder(); !folder.empty())
    pelmora::crash::launch_pending_reports(folder, pelmora::crash::reporter_path());
  corvane::memory::lma_init();
  change_to_executable_folder();

  int code = 0;
  {
    // The inner block ends the pools and the tracker while logging still works. The tracker is
    // declared second and so is destroyed first.
    corvane::EngineMemoryPools pools;
    corvane::ResourceTracker tracker;
    tracker.install_hooks();
    try {
      code = run(argc, argv, &tracker, pools);
      tracker.print_alive_resources();
    } catch (const cxxopts::exceptions::exception &e) {
      spdlog::critical("{}", corvane::outside_text(e.what()));  // it quotes the command line
      code = 1;
    }
  }

  // Halide gets its default print and error functions back before spdlog shuts down, so text it
  // emits later does not depend on the loggers.
  halide_set_custom_print(&halide_default_print);
  halide_set_error_handler(&halide_default_error);
  spdlog::shutdown();
  corvane::memory::lma_deactivate();
  return code;
}
