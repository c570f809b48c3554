#include "pelmora/settings.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "pelmora/application_services.h"
#include "pelmora/atomic_file.h"
#include "pelmora/event_bus.h"
#include "pelmora/murmur_hash.h"

namespace pelmora {

namespace {
spdlog::logger &logger() { return *spdlog::default_logger_raw(); }

std::string help_hash(const std::string &help) { return fmt::format("{:08x}", murmur_hash3_x86_32(help, 0)); }
}  // namespace

ApplicationSettings::ApplicationSettings(Application *app)
    : m_app(app),
      grid_load_thumbnails_in_background("grid_load_thumbnails_in_background", false),
      bindings_type("bindings_type", BindingsType::BLENDER),
      bindings_global_scroll_multiplier("bindings_global_scroll_multiplier", 1.0f, 0.5f, 10.0f),
      debug_rerender_indicator("debug_rerender_indicator", false),
      debug_rerender_job_events("debug_rerender_job_events", false),
      debug_help_keyboard_debug("debug_help_keyboard_debug", false),
      ui_display_photo_features("ui_display_photo_features", false),
      export_jpeg_quality("export_jpeg_quality", 80, 1, 100),
      photo_include_jpeg("photo_include_jpeg", false),
      thumbdb_enable("thumbdb_enable", true),
      graphics_continuous_rendering("graphics_continuous_rendering", false),
      graphics_swapchain_vsync("graphics_swapchain_vsync", true),
      graphics_swapchain_fps_limit("graphics_swapchain_fps_limit", 60, 15, 144),
      graphics_flip_budget_ms("graphics_flip_budget_ms", 2.0f, 0.0f, 5.0f) {
  m_on_change = [this](const Setting *s) { on_change(s); };

  // Declared but not registered: it takes no part in config.json, the dump or the help file.
  bindings_type.add_option(BindingsType::BLENDER, "blender", "Blender",
                           "[Recommended] Blender-style interface bindings. Left hand on the keyboard, right hand "
                           "on the mouse.",
                           "\U000F00AB");
  bindings_type.m_tags |= TAG_INPUT;
  bindings_type.m_help = "The keyboard and mouse bindings used to navigate Pelmora.";

  register_setting(&bindings_global_scroll_multiplier);
  bindings_global_scroll_multiplier.m_tags |= TAG_INPUT;
  bindings_global_scroll_multiplier.m_help =
      "Global scroll multiplier for when scrolling behaves too slow or too fast.\n\n"
      "See also the ui_additional_scroll_multiplier setting.";
  bindings_global_scroll_multiplier.m_unit = "\u00d7";
  bindings_global_scroll_multiplier.m_default = bindings_global_scroll_multiplier.m_value = 1.0f;
  bindings_global_scroll_multiplier.m_on_change(&bindings_global_scroll_multiplier);

  register_setting(&grid_load_thumbnails_in_background);
  grid_load_thumbnails_in_background.m_tags |= TAG_SYSTEM | TAG_PERFORMANCE;
  grid_load_thumbnails_in_background.m_help =
      "Enables loading of thumbnails for the Grid workspace, even when you are currently not in the Grid "
      "workspace. Enabling this will consume more power initially, but might be beneficial when working on big "
      "albums for longer sessions.";

  register_setting(&debug_rerender_indicator);
  debug_rerender_indicator.m_tags |= TAG_UI | TAG_PERFORMANCE | TAG_DEBUG;
  register_setting(&debug_rerender_job_events);
  debug_rerender_job_events.m_tags |= TAG_UI | TAG_PERFORMANCE | TAG_DEBUG;
  register_setting(&debug_help_keyboard_debug);
  debug_help_keyboard_debug.m_tags |= TAG_UI | TAG_DEBUG;
  debug_help_keyboard_debug.m_help =
      "Wether to include developer and debug commands in the help_keyboard command output.";
  register_setting(&ui_display_photo_features);
  ui_display_photo_features.m_tags |= TAG_UI | TAG_DEBUG;

  register_setting(&export_jpeg_quality);
  export_jpeg_quality.m_tags |= TAG_SYSTEM;
  export_jpeg_quality.m_icon = "\U000F0435";
  export_jpeg_quality.m_help =
      "The quality parameter used for encoding JPEG files. This parameter ranges between 1 and 100. Higher values "
      "will increase the quality of the picture, at the cost of bigger JPEG file sizes. Note that quality 100 is "
      "still lossy (although imperceptible).";

  register_setting(&photo_include_jpeg);
  photo_include_jpeg.m_tags |= TAG_SYSTEM;
  photo_include_jpeg.m_icon = "\U000F1A10";
  photo_include_jpeg.m_help = "Include JPEG when discovering photos in folders.";

  register_setting(&thumbdb_enable);
  thumbdb_enable.m_tags |= TAG_SYSTEM | TAG_PERFORMANCE;
  thumbdb_enable.m_icon = "\U000F01BC";
  thumbdb_enable.m_help = "Store and load thumbnails in a Pelmora thumbnail database per folder.";

  register_setting(&graphics_continuous_rendering);
  graphics_continuous_rendering.m_tags |= TAG_SYSTEM | TAG_PERFORMANCE;
  graphics_continuous_rendering.m_help =
      "Enables continuous rendering of the interface. By default, this is turned off, and the interface only "
      "updates when needed. Recommended to leave this off.";

  register_setting(&graphics_swapchain_vsync);
  graphics_swapchain_vsync.m_tags |= TAG_SYSTEM | TAG_PERFORMANCE;
  graphics_swapchain_vsync.m_icon = "\U000F0DDB";
  graphics_swapchain_vsync.m_help = "Enables VSync. ";

  register_setting(&graphics_swapchain_fps_limit);
  graphics_swapchain_fps_limit.m_tags |= TAG_SYSTEM | TAG_PERFORMANCE;
  graphics_swapchain_fps_limit.m_icon = "\U000F0DDB";
  graphics_swapchain_fps_limit.m_unit = "Hz";
  graphics_swapchain_fps_limit.m_help =
      "Limits the framerate of the rendering loop during animations (or when continuous rendering is enabled). "
      "This option is active regardless of whether VSync is enabled or not. Note that when VSync is enabled and "
      "you pick a frame rate limit below the refresh rate of your monitor, your effective frame rate will drop in "
      "steps to integral fractions of the refresh rate of your monitor(e.g., one half, one third, one fourth, ...).";

  register_setting(&graphics_flip_budget_ms);
  graphics_flip_budget_ms.m_tags |= TAG_SYSTEM | TAG_PERFORMANCE;
  graphics_flip_budget_ms.m_icon = "\U000F051B";
  graphics_flip_budget_ms.m_unit = "ms";
  graphics_flip_budget_ms.m_help =
      "The amount of milliseconds to reserve in the frame time required to present the frame. Ideally, this "
      "option doesn't exist and this time is simply measured, but bgfx doesn't expose this timing information. "
      "Setting this value to 1 to 2 milliseconds should work fine on most systems. If your compositor / computer "
      "is slow, you might want to increase this value to maintain a smooth frame rate.";
  // export_jpeg_quality's slider decoration waits for the UI toolkit's slider.
}

void ApplicationSettings::register_setting(Setting *setting) {
  setting->m_on_change = m_on_change;
  m_settings.push_back(setting);
}

void ApplicationSettings::on_change(const Setting *setting) {
  if (!m_live) return;
  relayout_after_setting_change(m_app, setting == &graphics_swapchain_vsync);
  fire_setting_changed(setting);
}

void ApplicationSettings::fire_setting_changed(const Setting *setting) {
  if (EventBus *bus = event_bus(m_app)) bus->e_app_setting_changed(setting);
}

void ApplicationSettings::dump() const {
  for (const Setting *s : m_settings) logger().debug("{:<35} = {:>30}", s->m_key, s->value_string());
}

corvane::Result<corvane::Empty> ApplicationSettings::save_config(const std::filesystem::path &file) const {
  nlohmann::json object = nlohmann::json::object();
  for (const Setting *s : m_settings) object[s->m_key] = s->value_string();
  const auto written = write_file_atomically(file, object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!written) {
    logger().error("Could not save the settings to {}: {}", file.string(), written.error());
    return written;
  }
  logger().debug("Saved {} settings to {}.", object.size(), file.string());
  return written;
}

void ApplicationSettings::load_config(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
      logger().error("Cannot read configuration file {}: {}. Using defaults.", file.string(),
                     std::strerror(errno));
    else
      logger().warn("No configuration file found. Using defaults.");
    return;
  }
  std::filesystem::path bad = file;
  bad += ".bad";
  // The next save replaces the user's file, so a copy of what could not be used stays.
  auto keep_broken_copy = [&] {
    std::error_code ec;
    std::filesystem::copy_file(file, bad, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
      logger().error("Could not keep a copy of {} as {}: {}", file.string(), bad.string(), ec.message());
    else
      logger().warn("Kept the unusable configuration file as {}.", bad.string());
  };

  nlohmann::json value;
  try {
    in >> value;  // text after the first complete value is ignored
  } catch (const nlohmann::json::exception &e) {
    logger().error("Configuration file {} is not valid JSON ({}). Using defaults.", file.string(), e.what());
    keep_broken_copy();
    return;
  }
  if (!value.is_object()) {
    logger().error("Configuration file {} does not hold a JSON object. Using defaults.", file.string());
    keep_broken_copy();
    return;
  }

  bool wrong_type = false;
  for (Setting *s : m_settings) {
    const auto it = value.find(s->m_key);
    if (it == value.end()) {
      logger().warn("No configuration entry found for {}.", s->m_key);
      continue;
    }
    if (!it->is_string()) {
      logger().error("Cannot set property {} from {}: not a string", s->m_key, it->dump());
      wrong_type = true;
      continue;
    }
    const std::string &text = it->get_ref<const std::string &>();
    if (text == s->value_string()) continue;
    try {
      s->set_from_string(text);
    } catch (const std::invalid_argument &e) {
      logger().warn("Cannot set property {} from string {}: {}", s->m_key, text, e.what());
    } catch (const std::exception &) {
      logger().warn("Cannot set property {} from string {}", s->m_key, text);
    }
    fire_setting_changed(s);
  }
  if (wrong_type) keep_broken_copy();
  logger().debug("Loaded configuration file {} with {} settings.", file.string(), value.size());
}

corvane::Result<corvane::Empty> ApplicationSettings::write_help_file(const std::filesystem::path &file) const {
  nlohmann::json array = nlohmann::json::array();
  for (const Setting *s : m_settings) {
    nlohmann::json entry = {
        {"name", s->m_key}, {"display_name", s->m_display_name}, {"help", s->m_help}, {"hash", help_hash(s->m_help)}};
    if (const auto *e = dynamic_cast<const EnumSettingI *>(s)) {
      nlohmann::json options = nlohmann::json::array();
      for (size_t i = 0; i < e->option_count(); ++i)
        options.push_back({{"name", e->option_name(i)},
                           {"display_name", e->option_label(i)},
                           {"help", e->option_help(i)},
                           {"hash", help_hash(e->option_help(i))}});
      entry["options"] = std::move(options);
    }
    array.push_back(std::move(entry));
  }
  const auto written = write_file_atomically(file, array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!written) logger().error("Could not write the settings help file {}: {}", file.string(), written.error());
  return written;
}

}  // namespace pelmora
