// pelmora::plugins::ui::Develop ("DevelopUI"): keeps the develop workspace's picture up to date:
// one render chain at a time, an owed render when requests arrive meanwhile, the view's
// animations and the texture's installation into the canvas and the histogram. It also
// registers the workspace's usage hints and counts the switches the Tab hint weighs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "corvane/gpu/GpuHistogram.h"
#include "pelmora/Handles.h"
#include "pelmora/plugin.h"
#include "pelmora/plugins/develop/DevelopRenderService.h"
#include "pelmora/plugins/develop/TextureImage.h"
#include "pelmora/setting.h"

namespace pelmora::ui::workspaces {
class DevelopWorkspace;
}

namespace pelmora::plugins::ui {

class UH_TabToSwitch;

class Develop : public Plugin {
 public:
  // `service` renders for the plugin; empty: the Application's.
  Develop(Application *app, pelmora::ui::workspaces::DevelopWorkspace *workspace,
          std::unique_ptr<DevelopRenderService> service = nullptr);
  ~Develop() override;

  void update(float dt) override;
  void e_edit_adjusted(EditRef edit, uint64_t changed_groups, bool final) override;
  void e_edit_unloaded(EditRef edit) override;
  void e_edit_rating_changed(EditRef edit) override;
  void e_develop_edit_opened(EditRef edit) override;
  void e_features_changed(PhotoRef photo) override;
  void e_develop_preset_hovered(EditRef preview) override;
  void e_develop_strengths_adjusted() override;
  void e_develop_next_photo() override;
  void e_develop_previous_photo() override;
  void e_develop_zoom_adjusted() override;
  void e_workspace_layout_changed() override;
  void e_workspace_entered_develop() override;
  void e_workspace_switched(int old_workspace, int new_workspace) override;
  void e_app_setting_changed(const Setting *setting) override;
  void e_app_quit_requested() override;

  // Starts a render of the current edit with `source_edit`'s adjustments, or owes one.
  bool fire_render(const std::shared_ptr<photo::Edit> &source_edit, bool with_restart);
  void update_image_in_ui();

  // The view written into the engine frame (the render's scale and box).
  struct View {
    double scale = 1;
    double box_width = 0, box_height = 0;
    double supersampling = 1;
  };
  View write_view(corvane::EngineFrame &frame);

  pelmora::ui::workspaces::DevelopWorkspace *m_workspace;
  std::unique_ptr<DevelopRenderService> m_service;
  bool m_dirty = true;
  uint32_t m_last_texture_frame = 0xFFFFFFFFu;
  std::atomic<bool> m_rendering{false};
  TextureImage m_develop_image;
  std::shared_ptr<corvane::jrs::Job> m_restart_job;
  std::shared_ptr<corvane::jrs::Job> m_update_job;  // the last "update develop image"
  // Bits 0-14 of the hovered preset's groups: the panel sections it would change.
  uint64_t m_highlighted_groups = 0;
  std::shared_ptr<photo::Edit> m_current_edit;
  std::shared_ptr<photo::Edit> m_pending_source;
  EditPrepareHandle m_prepare_handle;
  EditRenderHandle m_render_handle;
  std::shared_ptr<corvane::jrs::SemaphoreToken> m_photo_token;
  float m_fit_size[2] = {0, 0};
  bool m_animating = false;
  std::unique_ptr<corvane::gpu::GpuHistogram> m_histogram;
  std::unique_ptr<corvane::gpu::GpuHistogramState> m_histogram_state;
  std::shared_ptr<corvane::gpu::Texture> m_histogram_texture;
  TextureImage m_histogram_image;
  UH_TabToSwitch *m_tab_hint = nullptr;  // owned by the UsageHints plugin; null without it
  FloatSetting m_resolution_multiplier{"develop_resolution_multiplier", 1.0f, 0.5f, 2.0f};
  BoolSetting m_approximate_animation{"develop_approximate_animation", false};

 private:
  void step_photo(int direction);
  uint32_t frame_number() const;
};

}  // namespace pelmora::plugins::ui
