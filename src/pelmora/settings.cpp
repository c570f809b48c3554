/*
 * Keeps the application's settings as a list of pointers and moves their values to and from a JSON
 * file. The constructor describes the built-in settings and passes them to register_setting, which
 * gives each the shared change callback; the other methods then walk that list. A change reaches
 * on_change, which relayouts and sends an event once m_live is set. load_config and save_config
 * share m_kept_config: a file that could not be used at load is remembered there, and a later save
 * over it is refused, so the load has to come first.
 */
#include "pelmora/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "base/outside_text.h"
#include "pelmora/application_services.h"
#include "pelmora/atomic_file.h"
#include "pelmora/event_bus.h"
#include "pelmora/murmur_hash.h"
#include "vunt/Slider.h"

namespace pelmora {

namespace {
using corvane::outside_text;

spdlog::logger &logger() { return *spdlog::default_logger_raw(); }

// MISSING and UNREADABLE are kept apart because load_config lets a later save create a missing
// file but bars it from replacing one that could not be read.
enum class ReadStatus { READ, MISSING, UNREADABLE };

// Only a file that is not there is missing; one that is there and cannot be read (no
// permission, a folder, a loop of links, a folder on the way that cannot be searched) is not.
ReadStatus read_whole_file(const std::filesystem::path &file, std::string &text, std::string &why) {
  // Opening a folder for reading succeeds here; it is the first read that fails, so a folder ends
  // as UNREADABLE through the second error path.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::MISSING;
    why = std::strerror(errno);
    return ReadStatus::UNREADABLE;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is taken before close, which may overwrite errno.
      why = std::strerror(errno);
      ::close(fd);
      return ReadStatus::UNREADABLE;
    }
    if (n == 0) break;
    text.append(buffer, size_t(n));
  }
  ::close(fd);
  return ReadStatus::READ;
}

// Eight hex digits padded with zeros: a hash of 0x1a2b gives "00001a2b". With the fixed seed,
// equal help texts give equal hashes in each run.
std::string help_hash(const std::string &help) { return fmt::format("{:08x}", murmur_hash3_x86_32(help, 0)); }
}  // namespace

// The order of the register_setting calls below is the order of the dump and the help file. m_live
// is false throughout, so change callbacks that run here cause no relayout and no event.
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
  // Set before the first register_setting call, which copies it into the setting. The lambda holds
  // this, so a setting must not report a change after this object is gone.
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
  // Assigns both values directly and then runs the callback by hand, which works because
  // register_setting has already filled it in.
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
  export_jpeg_quality.m_slider_setup = [](vunt::Slider *slider) {
    slider->left_text = "\U000F0A0C";
    slider->right_text = "\U000F0435";
  };
}

// The list keeps the bare pointer and does not own the setting, which must therefore outlive the
// use of this object. A callback the setting already had is overwritten. A setting registered
// twice is listed twice, though save_config still writes one entry per key.
void ApplicationSettings::register_setting(Setting *setting) {
  setting->m_on_change = m_on_change;
  m_settings.push_back(setting);
}

void ApplicationSettings::on_change(const Setting *setting) {
  if (!m_live) return;
  // The flag is true for the VSync setting alone, recognised by address and not by key. The
  // relayout is asked for before listeners hear of the change.
  relayout_after_setting_change(m_app, setting == &graphics_swapchain_vsync);
  fire_setting_changed(setting);
}

// Without an event bus the change goes unannounced, which is no error. load_config calls this
// directly, so listeners hear of loaded values even while m_live is false.
void ApplicationSettings::fire_setting_changed(const Setting *setting) {
  if (EventBus *bus = event_bus(m_app)) bus->e_app_setting_changed(setting);
}

void ApplicationSettings::dump() const {
  // String settings may hold whatever config.json or a command gave them.
  for (const Setting *s : m_settings) logger().debug("{:<35} = {:>30}", s->m_key, outside_text(s->value_string()));
}

corvane::Result<corvane::Empty> ApplicationSettings::save_config(const std::filesystem::path &file) const {
  // Compares normalised path text without asking the file system: "cfg/./config.json" matches a
  // kept "cfg/config.json", while a save under another name goes ahead. An empty m_kept_config
  // means that no load has refused a file.
  if (!m_kept_config.empty() && file.lexically_normal() == m_kept_config) {
    logger().error("Not saving the settings over {}: it could not be used at start and is left as it was.",
                   outside_text(file.string()));
    return corvane::Error("settings", "configuration file left as it was: " + file.string());
  }
  nlohmann::json object = nlohmann::json::object();
  // Numbers and switches are written as strings too, so a quality of 80 becomes "80"; load_config
  // accepts nothing but strings. nlohmann::json sorts object keys by default, so the file is in
  // key order, not registration order.
  for (const Setting *s : m_settings) object[s->m_key] = s->value_string();
  // The replace handler puts U+FFFD where a value holds invalid UTF-8; the default handler would
  // throw and nothing would be saved.
  const auto written = write_file_atomically(file, object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!written) {
    logger().error("Could not save the settings to {}: {}", outside_text(file.string()),
                   outside_text(written.error().to_string()));
    return written;
  }
  logger().debug("Saved {} settings to {}.", object.size(), outside_text(file.string()));
  return written;
}

// Reads and parses the file as a whole first, then applies it entry by entry, so one bad entry
// does not cost the others.
void ApplicationSettings::load_config(const std::filesystem::path &file) {
  const std::string shown = outside_text(file.string());
  std::string text;
  std::string why;
  switch (read_whole_file(file, text, why)) {
    // m_kept_config is not set here, so the next save may create the file.
    case ReadStatus::MISSING:
      logger().warn("No configuration file found. Using defaults.");
      return;
    case ReadStatus::UNREADABLE:
      // Saving at exit would put defaults in place of values we never saw.
      logger().error("Cannot read configuration file {}: {}. Using defaults; the file is left as it was.", shown,
                     why);
      m_kept_config = file.lexically_normal();
      return;
    case ReadStatus::READ:
      break;
  }

  // These four characters are JSON's own white space. Without this test the parser would reject
  // the blank text and later saves would be refused; as it is, the next save may replace the file.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    logger().error("Configuration file {} is empty. Using defaults.", shown);
    return;  // nothing in it to keep
  }
  nlohmann::json value;
  try {
    std::istringstream in(text);
    in >> value;  // text after the first complete value is ignored
  } catch (const nlohmann::json::exception &e) {
    logger().error("Configuration file {} is not valid JSON ({}). Using defaults; the file is left as it was.", shown,
                   outside_text(e.what()));
    m_kept_config = file.lexically_normal();
    return;
  }
  if (!value.is_object()) {
    // It has no entries; each setting says so below. The user's text stays where it is.
    logger().error("Configuration file {} does not hold a JSON object; it is left as it was.", shown);
    m_kept_config = file.lexically_normal();
  }

  bool wrong_type = false;
  // Walks the settings, not the file: a key that no registered setting claims is passed over
  // without a message, and the next save leaves it out. A setting has to be registered before this
  // call to receive its value.
  for (Setting *s : m_settings) {
    const auto it = value.is_object() ? value.find(s->m_key) : value.end();
    if (it == value.end()) {
      logger().warn("No configuration entry found for {}.", s->m_key);
      continue;
    }
    // A bare number is refused: {"export_jpeg_quality": 90} leaves the quality as it is, while
    // "90" in quotes is passed on.
    if (!it->is_string()) {
      logger().error("Cannot set property {} from {}: not a string", s->m_key, outside_text(it->dump()));
      // A string that set_from_string rejects does not set this flag, so it leads to no copy of
      // the file.
      wrong_type = true;
      continue;
    }
    const std::string &entry = it->get_ref<const std::string &>();
    // An entry equal to the present value, such as "80" for a quality still at 80, is skipped, so
    // no event is sent for it.
    if (entry == s->value_string()) continue;
    try {
      s->set_from_string(entry);
    } catch (const std::invalid_argument &e) {
      logger().warn("Cannot set property {} from string {}: {}", s->m_key, outside_text(entry), outside_text(e.what()));
    } catch (const std::exception &) {
      logger().warn("Cannot set property {} from string {}", s->m_key, outside_text(entry));
    }
    fire_setting_changed(s);
  }
  if (wrong_type) {
    // The next save drops what could not be used, so a copy of the user's file stays.
    std::filesystem::path bad = file;
    // += appends without a separator, so config.json becomes config.json.bad in the same folder.
    // What is written is the text as read, not the parsed value, and a failure here does not undo
    // the load.
    bad += ".bad";
    if (corvane::Result<corvane::Empty> kept = write_file_atomically(bad, text); !kept)
      logger().error("Could not keep a copy of {} as {}: {}", shown, outside_text(bad.string()),
                     outside_text(kept.error().to_string()));
    else
      logger().warn("Kept the unusable configuration file as {}.", outside_text(bad.string()));
  }
  logger().debug("Loaded configuration file {} with {} settings.", shown, value.size());
}

corvane::Result<corvane::Empty> ApplicationSettings::write_help_file(const std::filesystem::path &file) const {
  nlohmann::json array = nlohmann::json::array();
  for (const Setting *s : m_settings) {
    // A braced list of pairs that each start with a string becomes a JSON object. The hash covers
    // the help text alone, so a new display name leaves it as it was.
    nlohmann::json entry = {
        {"name", s->m_key}, {"display_name", s->m_display_name}, {"help", s->m_help}, {"hash", help_hash(s->m_help)}};
    // Casting to the common interface lists the options whatever the enum type is; other settings
    // get no "options" key at all.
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
  if (!written)
    logger().error("Could not write the settings help file {}: {}", outside_text(file.string()),
                   outside_text(written.error().to_string()));
  return written;
}

}  // namespace pelmora
