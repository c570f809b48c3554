// Application::initialize_sdl_and_bgfx_and_ui: window, graphics, event bus, plugins and settings.
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "corvane/common/assert.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/engine.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"
#include "pelmora/application_build_info.h"
#include "pelmora/bgfx_callbacks.h"
#include "pelmora/crash_handler.h"
#include "pelmora/event_bus.h"
#include "pelmora/keybinding_conflicts.h"
#include "pelmora/logging.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"

namespace pelmora {

namespace {

// std::abort runs no destructors or exit handlers, so log lines still buffered, the reason for the
// stop among them, would be lost without the flush. It never returns, so code after a check that
// calls it can rely on the check having passed.
[[noreturn]] void abort_after_flush() {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger> &l) { l->flush(); });
  std::abort();
}

// Never returns null: the Noop backend and unknown types end the program here, so a bgfx that fell
// back to Noop does not get past setup_graphics.
const char *renderer_name(bgfx::RendererType::Enum type) {
  switch (type) {
    case bgfx::RendererType::Direct3D11: return "D3D11";
    case bgfx::RendererType::Direct3D12: return "D3D12";
    case bgfx::RendererType::Gnm: return "Gnm";
    case bgfx::RendererType::Metal: return "Metal";
    case bgfx::RendererType::OpenGLES: return "OpenGL ES";
    case bgfx::RendererType::OpenGL: return "OpenGL";
    case bgfx::RendererType::Vulkan: return "Vulkan";
    case bgfx::RendererType::Noop:
      log::pm().critical("Noop Render backend is not good.");
      abort_after_flush();
    default:
      log::pm().critical("Unknown BGFX RendererType: {}", uint32_t(type));
      abort_after_flush();
  }
}

const char *gpu_vendor_name(uint16_t vendor) {
  switch (vendor) {
    case 0x0001: return "Software Rasterizer";
    case 0x1002: return "AMD";
    case 0x106B: return "Apple";
    case 0x10DE: return "NVIDIA";
    case 0x1414: return "Microsoft";
    case 0x8086: return "Intel";
    default: return "Unknown";
  }
}

// Drivers whose windows are never on a screen: the graphics layer renders off screen there.
bool is_headless_driver(const char *driver) {
  // The null test comes first because SDL returns a null name when no video driver runs, and
  // strcmp must not be given one.
  return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool is_window_system_driver(const char *driver) {
  return driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

}  // namespace

void Application::create_window(ApplicationInit *init) {
  m_headless = is_headless_driver(SDL_GetCurrentVideoDriver());
  SDL_WindowFlags64 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (!m_headless) flags |= SDL_WINDOW_OPENGL;  // the graphics layer draws with a GL context on it
  window = SDL_CreateWindow("Pelmora", 1200, 800, flags);
  if (window == nullptr) {
    log::pm().error("Failed to create a Window: {}", SDL_GetError());
    abort_after_flush();
  }
  log::pm().trace("Window created.");
  // SDL3 sends text events only to a window where text input was started; the destructor stops it
  // again.
  SDL_StartTextInput(window);
}

// Needs the window from create_window, and must finish before the engine's init_gpu and the main
// window. Failing to get a backend ends the program.
void Application::setup_graphics(ApplicationInit *init) {
  spdlog::logger &log = log::bgfx();
  log.trace("Setup BGFX");

  bgfx::Init desc;
  SDL_version linked{};
  SDL_GetVersion(&linked);
  const char *driver = SDL_GetCurrentVideoDriver();
  log.info("SDL version [compiled]: {}", SDL_COMPILEDVERSION);
  log.info("SDL version [linked  ]: {}", SDL_VERSIONNUM(linked.major, linked.minor, linked.patch));
  log.info("Window System: {}", driver != nullptr ? driver : "");
  // A null driver is in neither group, so it stops here just as a name such as "windows" does.
  if (!is_window_system_driver(driver) && !is_headless_driver(driver)) {
    log.critical("Unknown Window System.");
    abort_after_flush();
  }
  desc.platformData.ndt = nullptr;
  desc.platformData.nwh = m_headless ? nullptr : window;

  if (init->render_thread) {
    // The graphics layer has no render thread of its own; the main thread renders either way.
    log.warn("Creating a dedicated render thread. This is not fully supported. Expect frame stutters.");
  } else {
    // bgfx takes a renderFrame call made before init as the sign not to start a render thread, so
    // this must stay ahead of bgfx::init.
    bgfx::renderFrame();
  }

  int width = 0, height = 0;
  // The back buffer is measured in pixels: on a display with scale 2, a 1200 by 800 window has a
  // 2400 by 1600 drawable. A headless window is made without the GL flag, so there the window size
  // is used.
  if (m_headless)
    SDL_GetWindowSize(window, &width, &height);
  else
    SDL_GL_GetDrawableSize(window, &width, &height);
  m_back_buffer_width = uint32_t(width);
  m_back_buffer_height = uint32_t(height);

  desc.type = init->renderer;
  desc.resolution.width = m_back_buffer_width;
  desc.resolution.height = m_back_buffer_height;
  desc.resolution.format = bgfx::TextureFormat::BGRA8;
  desc.resolution.reset = bgfx::RESET_HIDPI;
  // Start-up loads config.json only after this; a saved choice off the default is announced as a
  // setting change at the end.
  if (settings->graphics_swapchain_vsync.get()) desc.resolution.reset |= bgfx::RESET_VSYNC;
  desc.debug = true;
  desc.profile = true;
  desc.limits.transientIbSize = 40000000;
  // A member, because bgfx keeps using the callbacks until bgfx::shutdown, long after `desc` is
  // gone.
  m_bgfx_callbacks = std::make_unique<PelmoraBGFXCallbacks>(&log);
  desc.callback = m_bgfx_callbacks.get();

  if (!bgfx::init(desc)) {
    log.critical("bgfx::init() failed!");
    abort_after_flush();
  }
  // Set only after a successful init: the destructor reads it to decide whether bgfx::shutdown may
  // be called.
  m_gfx_running = true;
  log.trace("BGFX initialized");
  bgfx::setDebug(bgfx::DEBUG_PROFILER | (init->ifh ? bgfx::DEBUG_IFH : 0u));

  // bgfx may pick another backend than the one asked for. RendererType::Count asks for no
  // particular one, so it brings no warning.
  renderer = bgfx::getRendererType();
  const char *name = renderer_name(renderer);
  if (init->renderer != bgfx::RendererType::Count && init->renderer != renderer)
    log.warn("Could not initialize BGFX with requested renderer. Selected {} instead.", name);

  SDL_SetWindowTitle(window, fmt::format("Pelmora [{}] ({})", name, build_info().version).c_str());
  const bgfx::Caps *caps = bgfx::getCaps();
  log.info("bgfx backend: {}", name);
  log.debug("max fb attachements: {}", caps->limits.maxFBAttachments);
  log.debug("max view: {}", caps->limits.maxViews);
  log.debug("max textures: {}", caps->limits.maxTextures);
  log.info("GPU: {:04x} ({}) {:04x}", caps->vendorId, gpu_vendor_name(caps->vendorId), caps->deviceId);
  const corvane::sysinfo::GpuInfo gpu{caps->vendorName, caps->deviceName, caps->driverVersion, driver ? driver : ""};
  log.info("GPU: {} {}, driver {}", gpu.vendor, gpu.name, gpu.driver_version);
  corvane::sysinfo::set_gpus({gpu});
  crash::set_graphics_description(gpu);
}

// Order matters: window, graphics, the engine's GPU side, main window, exporter, event bus,
// plugins, then the saved settings. Later steps use what earlier ones made.
void Application::initialize_sdl_and_bgfx_and_ui(ApplicationInit *init) {
  corvane::jrs::JobSystem &js = engine->job_system;
  // The detector's build depends on the compute API, which a test may never choose.
  feature_extractors =
      ai::make_feature_extractors(js, corvane::compute_api_selected() ? corvane::selected_compute_api() : 0);

  if (!SDL_Init(SDL_INIT_GAMEPAD | SDL_INIT_EVENTS)) {
    log::pm().critical("SDL_Init() failed: {}.", SDL_GetError());
    abort_after_flush();
  }

  if (SDL_IOStream *io = SDL_IOFromFile("res/pelmora/gamecontrollerdb.txt", "rb")) {
    // `false` leaves the stream open for the SDL_CloseIO below; with true it would be closed
    // twice. Without the file the program goes on with the mappings SDL already has.
    const int added = SDL_AddGamepadMappingsFromIO(io, false);
    SDL_CloseIO(io);
    log::pm().info("Num added gamecontroller mappings: {}", added);
  } else {
    log::pm().info("Game controller database not loaded: {}", SDL_GetError());
  }

  user_event_type.store(SDL_RegisterEvents(1), std::memory_order_release);
  if (user_event_type.load() == 0)
    log::pm().error("No SDL event type left for the application; finished jobs are collected every frame period.");

  {
    // CREATED makes this caller responsible for producing the resource, which is why the loading
    // job is launched right after it. The reference moves to a member so that it outlives this
    // block.
    auto [ref, op] = icon_slot.acquire(&js, true);
    CV_ASSERT(op == corvane::jrs::AcquireOp::CREATED, "Expected resource to be created.");
    icon = std::move(ref);
    launch_load_icon(js, icon);
  }
  {
    auto [ref, op] = lensfun_slot.acquire(&js, true);
    CV_ASSERT(op == corvane::jrs::AcquireOp::CREATED, "Expected resource to be created.");
    lensfun_db = std::move(ref);
    launch_load_lensfun_database(js, lensfun_db);
  }

  create_window(init);
  // The job is kept in a member; the destructor drops it after the engine has shut down and before
  // the window it uses is destroyed.
  m_start_up_jobs.push_back(launch_set_icon(js, icon, window));

  presets.folder = std::filesystem::path(get_app_data_path()) / "presets";
  presets.load_presets(&js);

  if (init->fullscreen && !SDL_SetWindowFullscreen(window, true))
    log::pm().error("Could not fullscreen: {}.", SDL_GetError());

  log::pm().trace("First SDL_PumpEvents");
  // Lets SDL take in pending window events, such as the size change of going fullscreen, before
  // setup_graphics reads the drawable size.
  SDL_PumpEvents();

  setup_graphics(init);
  engine->init_gpu();
  ui::MainWindow::Options window_options;
  window_options.window_system = init->window_system;
  main_window = std::make_unique<ui::MainWindow>(this, window, [this] { return get_bgfx_reset_flags(); }, window_options);
  main_window->build_ui();
  // The editing screen needs the Application's render services, so it is made here.
  main_window->develop_workspace = std::make_unique<ui::workspaces::DevelopWorkspace>(this);
  exporter = std::make_unique<Exporter>(this);

  event_bus = std::make_unique<EventBus>(this);
  // The bus exists before the plugins are made and gets their list afterwards; the conflict check
  // needs all of them.
  create_plugins();
  event_bus->set_plugins(plugin_pointers());
  check_keybinding_conflicts(plugin_pointers());
  // Every plugin has registered its settings.
  main_window->configuration_workspace->rebuild();

  // The help file only documents the settings; the program runs without it.
  if (!settings->write_help_file("pelmora_settings_help.json"))
    log::pm().warn("Going on without an up-to-date settings help file.");
  // Comes after the plugins have registered their settings, and before m_live is set, so that
  // loading does not count as a live change.
  settings->load_config(get_app_data_path() + "config.json");
  settings->dump();
  settings->m_live = true;
  // config.json's values reached the settings before they were live: announce those off
  // their default once, so that the settings screen shows them and the plugins that follow a
  // setting (the UI scale, the re-render indicator) apply them.
  for (const Setting *s : settings->settings())
    if (!s->is_default()) event_bus->e_app_setting_changed(s);
}

}  // namespace pelmora
