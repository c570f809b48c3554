// Plugin: the base of every feature module, with its input handling, per-frame update and event hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sdl/sdl3.h"

namespace corvane::jrs {
class Job;
}

namespace pelmora {

class Application;
class Command;
class KeyboardShortcut;
class Setting;

namespace photo {
class Edit;
class Photo;
}  // namespace photo

// Bits of `Plugin::event_mask`: hook groups, then input kinds.
enum EventGroup : uint64_t {
  EVENT_GROUP_APP = 0x1,
  EVENT_GROUP_JOBS = 0x2,
  EVENT_GROUP_WORKSPACE = 0x4,
  EVENT_GROUP_EDIT = 0x8,
  EVENT_GROUP_DEVELOP = 0x10,
  EVENT_GROUP_GRID = 0x20,
  EVENT_GROUP_FEATURES = 0x40,
  EVENT_INPUT_KEYBOARD = 0x1000,
  EVENT_INPUT_MOUSE = 0x2000,
  EVENT_INPUT_GAMEPAD = 0x4000,
  EVENT_INPUT_OTHER = 0x8000,
};

class Plugin {
 public:
  using EditRef = const std::shared_ptr<photo::Edit> &;
  using PhotoRef = const std::shared_ptr<photo::Photo> &;

  Plugin(Application *app, const char *name);
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;
  virtual ~Plugin();

  // True when the plugin consumed the event; the base runs the plugin's shortcuts.
  virtual bool input_event(const SDL_Event &event);
  virtual void update(float dt);

  virtual void e_edit_adjusted(EditRef edit, uint64_t changed_groups, bool final) {}
  virtual void e_edit_unloaded(EditRef edit) {}
  virtual void e_edit_rating_changed(EditRef edit) {}
  virtual void e_edit_leaving(EditRef edit) {}
  virtual void e_edit_photo_unloaded(PhotoRef photo) {}
  virtual void e_develop_edit_opened(EditRef edit) {}
  virtual void e_develop_preset_hovered(EditRef preview) {}
  virtual void e_develop_strengths_adjusted() {}
  virtual void e_develop_next_photo() {}
  virtual void e_develop_previous_photo() {}
  virtual void e_develop_zoom_adjusted() {}
  virtual void e_develop_image_updated() {}
  virtual void e_grid_selection_about_to_move() {}
  virtual void e_grid_selection_changed(int tile_index) {}
  virtual void e_grid_preset_chosen(int preset_index) {}
  virtual void e_grid_strengths_adjusted() {}
  virtual void e_grid_scrolled() {}
  virtual void e_workspace_layout_changed() {}
  virtual void e_workspace_entered_grid() {}
  virtual void e_workspace_entered_develop() {}
  virtual void e_workspace_entered_configuration() {}
  virtual void e_workspace_switched(int old_workspace, int new_workspace) {}
  virtual void e_features_changing(PhotoRef photo) {}
  virtual void e_features_changed(PhotoRef photo) {}
  virtual void e_jobs_reserved_1(void *) {}
  virtual void e_jobs_reserved_2(void *) {}
  virtual void e_jobs_job_finished(const std::shared_ptr<corvane::jrs::Job> &job) {}
  virtual void e_jobs_gpu_batch_done() {}
  virtual void e_app_sequence_unloading() {}
  virtual void e_app_sequence_changed() {}
  virtual void e_app_presets_changed() {}
  virtual void e_app_setting_changed(const Setting *setting) {}
  virtual void e_app_sequence_filter_changed() {}
  virtual void e_app_adjusting_changed() {}
  virtual void e_app_quit_requested() {}

  // True when this call switched continuous updates on.
  bool request_continuous_updates();
  // The previous state.
  bool end_continuous_updates();
  // Key-down and text-input events only: the first matching shortcut runs and consumes it.
  bool run_keyboard_shortcuts(const SDL_Event &event);

  Application *app;
  const char *name;
  uint64_t event_mask = 0;
  std::vector<std::shared_ptr<Command>> commands;
  std::vector<std::shared_ptr<KeyboardShortcut>> shortcuts;
  uint8_t input_layer = 0;  // 0: offered input after the UI, 1: before it
  uint8_t continuous_updates = 0;
};

}  // namespace pelmora
