// EventBus: fans every hook out to its group's subscribers and offers input until one consumes it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "pelmora/plugin.h"

namespace pelmora {

class EventBus : public Plugin {
 public:
  explicit EventBus(Application *app);

  // Once, after the last plugin is made: every plugin joins the lists its mask names, in order.
  void set_plugins(std::vector<Plugin *> plugins);
  // `group` must be exactly one of the eleven bits; anything else changes nothing.
  void subscribe(Plugin *plugin, uint64_t group);
  void unsubscribe(Plugin *plugin, uint64_t group);

  // The input-kind bit of an event type.
  static uint64_t input_kind(Uint32 type);

  // Offered to the plugins of input layer 0 (after the UI) ...
  bool input_event(const SDL_Event &event) override;
  // ... and of layer 1 (before it).
  virtual bool input_event_before_ui(const SDL_Event &event);

  void e_edit_adjusted(EditRef edit, uint64_t changed_groups, bool final) override;
  void e_edit_unloaded(EditRef edit) override;
  void e_edit_rating_changed(EditRef edit) override;
  void e_edit_leaving(EditRef edit) override;
  void e_edit_photo_unloaded(PhotoRef photo) override;
  void e_develop_edit_opened(EditRef edit) override;
  void e_develop_preset_hovered(EditRef preview) override;
  void e_develop_strengths_adjusted() override;
  void e_develop_next_photo() override;
  void e_develop_previous_photo() override;
  void e_develop_zoom_adjusted() override;
  void e_develop_image_updated() override;
  void e_grid_selection_about_to_move() override;
  void e_grid_selection_changed(int tile_index) override;
  void e_grid_preset_chosen(int preset_index) override;
  void e_grid_strengths_adjusted() override;
  void e_grid_scrolled() override;
  void e_workspace_layout_changed() override;
  void e_workspace_entered_grid() override;
  void e_workspace_entered_develop() override;
  void e_workspace_entered_configuration() override;
  void e_workspace_switched(int old_workspace, int new_workspace) override;
  void e_features_changing(PhotoRef photo) override;
  void e_features_changed(PhotoRef photo) override;
  void e_jobs_reserved_1(void *p) override;
  void e_jobs_reserved_2(void *p) override;
  void e_jobs_job_finished(const std::shared_ptr<corvane::jrs::Job> &job) override;
  void e_jobs_gpu_batch_done() override;
  void e_app_sequence_unloading() override;
  void e_app_sequence_changed() override;
  void e_app_presets_changed() override;
  void e_app_setting_changed(const Setting *setting) override;
  void e_app_sequence_filter_changed() override;
  void e_app_adjusting_changed() override;
  void e_app_quit_requested() override;

  std::vector<Plugin *> all_plugins;
  // While above zero no hook and no input offer reaches a plugin.
  std::atomic<int32_t> suppress_count{0};
  std::array<std::vector<Plugin *>, 11> subscribers;

 private:
  template <typename F>
  void fan_out(uint64_t group, F &&call);
  bool offer(const SDL_Event &event, uint8_t layer);
};

}  // namespace pelmora
