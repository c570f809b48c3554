// pelmora::Application: the running program: settings, engine, window, graphics, plugins and the frame loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <concurrentqueue.h>

#include "corvane/jrs/JRS.h"
#include "pelmora/Handles.h"
#include "pelmora/ai/FeatureExtractorSuite.h"
#include "pelmora/application_frame_timing.h"
#include "pelmora/application_init.h"
#include "pelmora/application_startup_jobs.h"
#include "pelmora/error_report.h"
#include "pelmora/exif/LensFunDatabaseJob.h"
#include "pelmora/photo/DirectoryScanResult.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Intent.h"
#include "pelmora/photo/Presets.h"
#include "pelmora/settings.h"
#include "platform/gfx/gfx.h"
#include "platform/sdl/sdl3.h"

namespace corvane {
class AdjustmentsModel;
class Engine;
class ResourceTracker;
namespace pipeline {
class FastPipeline;
}
}  // namespace corvane

namespace pelmora {

class EventBus;
class Exporter;
class ThumbnailProviderCache;
class Plugin;
class PelmoraBGFXCallbacks;
namespace plugins::commands {
class CommandHost;
}
class TextureToImageHandleSyncer;
namespace ui {
class MainWindow;
namespace components {
struct EditTile;
class Masonry;
}  // namespace components
namespace workspaces {
class GridWorkspace;
}
}  // namespace ui

class Application {
 public:
  // Codes of the Application's SDL user event.
  static constexpr int32_t k_event_jobs_finished = 0;
  static constexpr int32_t k_event_wake_up = 1;

  // Settings, SDL events and video, the Engine with its job system. Throws
  // std::runtime_error when SDL's event subsystem does not start.
  explicit Application(ApplicationInit *init);
  // Saves "config.json", then takes everything down in dependency order.
  ~Application();
  Application(const Application &) = delete;
  Application &operator=(const Application &) = delete;

  // Window, graphics, event bus and plugins, settings. Main thread, once.
  void initialize_sdl_and_bgfx_and_ui(ApplicationInit *init);

  // Until the quit event.
  void main_loop();

  // The steps of the loop, public so that the loop can be driven step by step.
  void render_frame();
  enum class PassEnd { NOT_DUE, DUE, QUIT };
  PassEnd run_pass();
  // Dispatch of one event; true for the quit event, after it was routed.
  bool handle_event(SDL_Event &event);
  void drain_main_thread_queue();

  // Draws the UI into `view`. Until the main window exists, that is a cleared window.
  void render_ui(bgfx::ViewId view);
  bool needs_redraw() const;
  void request_redraw() { m_redraw_requested = true; }

  // The per-user preferences folder, with a trailing separator.
  static std::string get_app_data_path();
  uint32_t get_bgfx_reset_flags() const;
  void post_status_message(std::string text);
  // Logs the error; once the main window exists, also shows it in the error-report dialog.
  void report_error(const corvane::Error &error, ReportError options);
  // 1 grid, 2 develop, 4 configuration.
  int current_workspace() const;
  bool in_grid_workspace() const { return current_workspace() == 1; }
  bool in_develop_workspace() const { return current_workspace() == 2; }
  bool in_configuration_workspace() const { return current_workspace() == 4; }
  void save_jrs_snapshot();
  // After a live setting change: a new layout, and with `reset_swapchain` a swap-chain reset.
  void relayout(bool reset_swapchain);

  // The engine's develop pipeline; it outlives the engine, which only points to it.
  std::unique_ptr<corvane::pipeline::FastPipeline> pipeline;
  // Destroyed explicitly by the destructor, in the shutdown order.
  std::unique_ptr<corvane::Engine> engine;
  int thumbdb_semaphore = -1;
  int ai_semaphore = -1;
  // The detectors and statistics; made first with the window, dropped after the sequence.
  ai::SuiteRef feature_extractors;
  std::unique_ptr<EventBus> event_bus;
  corvane::jrs::ResRef<Icon> icon;
  LensFunDatabaseRef lensfun_db;  // READY with an error when the database could not be loaded
  int last_frame_number = -1;
  const std::thread::id main_thread = std::this_thread::get_id();  // the one that made the Application
  std::vector<std::unique_ptr<Plugin>> plugins;  // in creation order
  // The plugins as the event bus and the key-binding check take them.
  std::vector<Plugin *> plugin_pointers() const;
  // Makes every plugin in the fixed order in which they get input and hooks; once, after the
  // main window's UI is built.
  void create_plugins();
  // The edit the shown workspace works on: the develop workspace's, the grid's focussed
  // tile's; empty in the configuration.
  std::shared_ptr<photo::Edit> get_focused_edit() const;
  std::vector<std::function<void(Application *)>> after_render_listeners;
  corvane::ResourceTracker *resource_tracker = nullptr;
  std::string status_text;
  uint64_t status_time = 0;
  std::function<void()> status_listener;  // run after every posted status message
  std::unique_ptr<ApplicationSettings> settings;
  // Read by the job system's callbacks on any thread; 0 until registered or when SDL had none left.
  std::atomic<uint32_t> user_event_type{0};
  corvane::jrs::ResSlot<Icon> icon_slot;
  corvane::jrs::ResSlot<std::unique_ptr<LensFunDatabase>> lensfun_slot;
  moodycamel::ConcurrentQueue<std::shared_ptr<corvane::jrs::Job>> main_thread_queue{1024};
  Plugin *user_input_visualizer = nullptr;  // not owned: it is also in `plugins`
  // What the command plugins reach the program through.
  std::unique_ptr<plugins::commands::CommandHost> command_host;
  int animating_plugins = 0;

  SDL_Window *window = nullptr;  // owned until a main window takes it over
  std::unique_ptr<ui::MainWindow> main_window;  // the UI; null until the graphics run
  bgfx::RendererType::Enum renderer = bgfx::RendererType::Noop;

  // The photo library. The sequence on show (empty when none); the per-folder
  // thumbnail-provider factory over the cache of live providers (made with the engine and
  // "semaphore thumbdb"); the presets store, read from the preferences folder's "presets".
  std::shared_ptr<photo::EditSequence> sequence;
  std::shared_ptr<ThumbnailProviderCache> thumbnail_providers;
  photo::EditSequence::thumbnail_provider_provider_t thumbnail_provider_factory;
  photo::Presets presets;
  // The export queue; made with the main window, deleted before it.
  std::unique_ptr<Exporter> exporter;

  // Render services. They start jobs and return at once; an empty token means the photo's.
  // The photo's data frame, made on first use; the first edit's denoiser settings applied.
  std::shared_ptr<corvane::EngineDataFrame> get_or_create_engine_data_frame(const std::shared_ptr<photo::Photo> &photo);
  void apply_edit_denoiser_settings(photo::Edit *edit, corvane::EngineDataFrame *data_frame);
  // Levels 0 to 9 (EXIF requested as well), or 3 to 9 for thumbnails.
  EngineDataFrameHandle get_engine_data_frame(const std::shared_ptr<photo::Photo> &photo,
                                              std::shared_ptr<corvane::jrs::SemaphoreToken> token);
  EngineDataFrameHandle get_thumbnail_data_frame(const std::shared_ptr<photo::Photo> &photo,
                                                 std::shared_ptr<corvane::jrs::SemaphoreToken> token);
  // One cached engine frame per edit and intent, prepared with `flags`.
  EditPrepareHandle prepare_edit(const std::shared_ptr<photo::Edit> &edit, photo::Intent intent, uint8_t flags,
                                 std::shared_ptr<corvane::jrs::SemaphoreToken> token);
  // Renders `adjustments` of the edit into the edit's texture of that intent once the
  // photo's EXIF record and colour information exist; `signal` tells when it is recorded.
  EditRenderHandle render_edit(const std::shared_ptr<photo::Edit> &edit,
                               const std::shared_ptr<corvane::AdjustmentsModel> &adjustments, photo::Intent intent,
                               bool restart, std::shared_ptr<corvane::jrs::SemaphoreToken> token);

  // The photo's features, extracted once per loaded photo by the job "feature_extraction"
  // (at most one at a time, under "semaphore ai"), which also stores the photo's predictions.
  // Features read from the sidecar are not extracted again; they get their predictions.
  // Never waits; main thread.
  corvane::jrs::ResRef<ai::PhotoFeatures> extract_features(const std::shared_ptr<photo::Photo> &photo,
                                      std::shared_ptr<corvane::jrs::SemaphoreToken> token);

  // Opening and switching sequences, main thread. A dropped file or folder: its folder
  // becomes the sequence; a folder without photos is opened empty, with a warning.
  void open_path(const std::filesystem::path &path);
  // The sequence afterwards (empty when the scan failed); the open folder is not scanned again.
  std::shared_ptr<photo::EditSequence> open_folder(std::filesystem::path folder, bool recursive, bool reveal);
  // The command line's scan, arriving through "populate_with_photos"; a failure is reported.
  void install_scan_result(photo::DirectoryScanResult result);
  // Requests every photo's EXIF ahead of need, fires unloading while the old sequence is
  // still current, makes the new one current (the old one goes with its last holder) and
  // fires filter-changed and changed.
  void set_sequence(std::shared_ptr<photo::EditSequence> next);
  // Rescans the open folder: the photos that went are announced and then let go. A folder
  // that cannot be walked closes the sequence and gives its error.
  corvane::Result<corvane::Empty> rescan_sequence();
  // Every photo and edit is announced as unloaded, then the sequence goes.
  void close_sequence();
  // Outside the grid, unless thumbnails load in the background, photos nobody asked for wait.
  void update_thumbnail_pausing();

  // The grid. Null until the main window has its workspaces.
  ui::workspaces::GridWorkspace *grid_workspace() const;
  // With every hook muted: the masonry's tiles become one per edit, each with its syncer, and
  // with `render` each gets its thumbnail render; tile 0 is focussed silently.
  void populate_masonry_with_edits(const std::vector<std::shared_ptr<photo::Edit>> &edits,
                                   ui::components::Masonry *masonry, bool render,
                                   std::function<void(ui::components::EditTile *, bool)> on_done);
  // The selected edits of the grid in ascending tile order (the develop workspace's edit
  // there); the number of calls.
  int for_each_selected_edit(const std::function<void(const std::shared_ptr<photo::Edit> &)> &fn);

 private:
  void predict_stored_features(const std::shared_ptr<photo::Photo> &photo,
                               const corvane::jrs::ResRef<ai::PhotoFeatures> &features);
  void on_job_finished(const std::shared_ptr<corvane::jrs::Job> &job);
  void push_user_event(int32_t code);
  void setup_graphics(ApplicationInit *init);
  void create_window(ApplicationInit *init);
  // GPU jobs of one pass; true when one was left waiting for budget.
  bool run_gpu_jobs(uint16_t view_limit);
  void wait_for_events();
  void flush_frame();
  void update_plugins();
  bool due();

  std::unique_ptr<PelmoraBGFXCallbacks> m_bgfx_callbacks;
  std::vector<std::shared_ptr<corvane::jrs::Job>> m_start_up_jobs;  // jobs without products need an owner
  bool m_headless = false;      // a video driver without windows on screen: render off screen
  bool m_gfx_running = false;
  bool m_redraw_requested = true;
  bool m_capture_next = false;
  float m_budget_used = 0.0f;
  FrameTiming m_timing;
  uint32_t m_back_buffer_width = 0;
  uint32_t m_back_buffer_height = 0;
};

}  // namespace pelmora
