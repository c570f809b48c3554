// pelmora::ui::workspaces::DevelopWorkspace: the editing screen: the photo canvas between the
// shot information and presets on the left and the histogram and adjustments on the right.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <Eigen/Core>

#include "corvane/color/ColorInfo.h"
#include "corvane/jrs/Job.h"
#include "pelmora/EditStrengths.h"
#include "pelmora/Handles.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ui/components/AIPanel.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/components/Masonry.h"
#include "pelmora/ui/develop/AdjustmentsPanel.h"
#include "pelmora/ui/develop/PhotoCanvas.h"
#include "pelmora/ui/develop/ShotInfo.h"
#include "pelmora/ui/workspaces/Workspace.h"
#include "vunt/Button.h"
#include "vunt/Image.h"
#include "vunt/PopoverSplitPane.h"
#include "vunt/Scroller.h"

namespace pelmora {
struct ExifData;
namespace photo {
class Edit;
class Photo;
}  // namespace photo
}  // namespace pelmora

namespace pelmora::ui::workspaces {

// A value the develop view moves toward its target each frame, snapping within `epsilon`.
struct SmoothedValue {
  float current, target, epsilon;
  // True when it moved.
  bool step(float dt);
};

// A transition between two levels, eased by the develop view as progress runs to 1.
struct AnimatedLevel {
  float progress = 1, from = 0, to = 0;
  void retarget(float v);
  // from + (to - from) × (1 - (1 - progress)²).
  double eased() const;
};

class DevelopWorkspace : public Workspace {
 public:
  explicit DevelopWorkspace(Application *app);
  ~DevelopWorkspace() override;

  // Installs an edit (or, empty, clears the workspace) and returns at once; the panels are
  // filled by the job "install photo in develop".
  void set_edit(std::shared_ptr<photo::Edit> edit);
  void zoom_to_mouse(float x, float y, int zoom_in, bool immediate);
  void set_view(float pan_x, float pan_y, float zoom, bool immediate);
  void rotate_left();
  void rotate_right();
  void reset_all();
  void copy_adjustments_from_previous();
  void export_current_edit();
  void spawn_right_click_menu();
  void open_create_preset_popup();
  void set_left_panel_shown(bool shown);
  void set_right_panel_shown(bool shown);
  bool is_left_panel_shown() const;
  bool is_right_panel_shown() const;
  // The AI panel and the canvas show `features` (none: cleared; the caller keeps them alive);
  // the AI panel also shows the photo's prediction set when it holds one.
  void show_edit_in_panels(const ai::PhotoFeatures *features, photo::Photo *photo);
  // The same with the photo's own features when they are ready (none: null photo).
  void show_analysis_of(photo::Photo *photo);
  // The preset list: a right click opens the preset menu, a click chooses, hovering previews.
  void on_preset_event(const components::MasonryEvent &event);

  // The binding between the panel and the current edit's model.
  void on_panel_change(bool final, uint64_t groups);
  void apply_adjustments_panel();
  void sync_adjustments_panel(const corvane::AdjustmentsModel &model);
  void update_section_opacity();
  // Lens choice.
  void clear_shot_info();
  void show_shot_info(const ExifData &exif);
  void populate_lens_choosers(bool keep_makers);
  void apply_lens_choice();
  // The lens choosers once the lens database resource is settled (never waited for).
  void fill_lens_choosers_when_ready();

  // The fitted view's fit scale of the current photo and canvas; 0 without an image size.
  double fit_scale() const;

  std::shared_ptr<photo::Edit> m_edit;
  EditPrepareHandle m_prepare_handle;
  Eigen::Vector2f m_image_size = Eigen::Vector2f::Zero();
  std::shared_ptr<corvane::jrs::Job> m_install_job;
  std::shared_ptr<corvane::jrs::Job> m_lens_job;
  std::shared_ptr<corvane::jrs::Job> m_denoise_job;  // applies a strength set before the banks loaded
  bool m_adjusting = false;
  SmoothedValue m_pan_x{0, 0, 0.1f}, m_pan_y{0, 0, 0.1f}, m_zoom{1, 1, 0.0004f};
  AnimatedLevel m_crop_editing_level, m_gradient_overlay_level;
  // The before/after mix of the canvas.
  AnimatedLevel m_before_after;
  EditStrengths m_strengths;
  // The camera's as-shot white of the installed photo, shown when a model has none.
  std::optional<Eigen::Vector2d> m_camera_white;

  components::EditTileType m_preset_tile_type{true};
  components::AdjustmentsPanel *m_adjustments = nullptr;
  components::PhotoCanvas *m_canvas = nullptr;
  vunt::Scroller *m_preset_scroller = nullptr, *m_adjustments_scroller = nullptr;
  components::Masonry *m_presets = nullptr;  // the preset list
  vunt::PopoverSplitPane *m_outer_pane = nullptr, *m_inner_pane = nullptr;
  vunt::Button *m_create_preset_button = nullptr;
  vunt::Image *m_histogram = nullptr;
  components::ShotInfoBox *m_shot_info = nullptr;
  components::AIPanel *m_ai_panel = nullptr;
  // What the AI panel shows, held: the photo replaces its prediction set whole from any thread.
  photo::FeaturesRef m_shown_features;
  std::shared_ptr<const ai::PredictionSet> m_shown_predictions;
  components::ShotInfoStrip *m_shot_strip_right = nullptr;

 private:
  void build();
  // The install job's body, for the edit it was made for.
  void install(const std::shared_ptr<photo::Edit> &edit, const corvane::Result<const std::unique_ptr<ExifData> *> &exif,
               const corvane::ds::ColorInfo &info);
  void announce_adjusted(uint64_t groups, bool final);
};

}  // namespace pelmora::ui::workspaces
