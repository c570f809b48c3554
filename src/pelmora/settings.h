// ApplicationSettings: the registry of every setting, with "config.json" and the settings help file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "pelmora/setting.h"

namespace pelmora {

class Application;

class ApplicationSettings {
 public:
  explicit ApplicationSettings(Application *app);
  ApplicationSettings(const ApplicationSettings &) = delete;
  ApplicationSettings &operator=(const ApplicationSettings &) = delete;

  // Gives the setting the common change callback and lists it; plugins call it once per setting.
  void register_setting(Setting *setting);

  // "pelmora_settings_help.json": every registered setting documented, in registration order.
  corvane::Result<corvane::Empty> write_help_file(const std::filesystem::path &file) const;
  // Reads "config.json" into the registered settings. A file that is there but cannot be
  // used as a whole (it cannot be read, is not JSON, or is not a JSON object) is reported,
  // the settings keep their values, and save_config will not replace it. A file with a
  // value that is not a string is used otherwise and kept beside it as "config.json.bad".
  void load_config(const std::filesystem::path &file);
  void dump() const;
  // Writes every registered setting; replaces the file atomically and reports a failure.
  // Refuses, with an Error, to replace the file that load_config left as it was.
  corvane::Result<corvane::Empty> save_config(const std::filesystem::path &file) const;

  const std::vector<Setting *> &settings() const { return m_settings; }

  Application *m_app;
  std::vector<Setting *> m_settings;
  std::function<void(const Setting *)> m_on_change;
  bool m_live = false;

  BoolSetting grid_load_thumbnails_in_background;
  EnumSettingT<BindingsType> bindings_type;
  FloatSetting bindings_global_scroll_multiplier;
  BoolSetting debug_rerender_indicator;
  BoolSetting debug_rerender_job_events;
  BoolSetting debug_help_keyboard_debug;
  BoolSetting ui_display_photo_features;
  IntSetting export_jpeg_quality;
  BoolSetting photo_include_jpeg;
  BoolSetting thumbdb_enable;
  BoolSetting graphics_continuous_rendering;
  BoolSetting graphics_swapchain_vsync;
  IntSetting graphics_swapchain_fps_limit;
  FloatSetting graphics_flip_budget_ms;

 private:
  void on_change(const Setting *setting);

  std::filesystem::path m_kept_config;  // the file load_config could not use
  void fire_setting_changed(const Setting *setting);
};

}  // namespace pelmora
