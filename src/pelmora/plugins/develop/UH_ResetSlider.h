// pelmora::plugins::ui::UH_ResetSlider: the hint that a double click resets a slider, grown
// each time the user brings an adjustments-panel slider back to its default by hand.
#pragma once

#include "pelmora/plugins/ui/UsageHint.h"

namespace vunt {
class Slider;
}

namespace pelmora::ui::workspaces {
class DevelopWorkspace;
}

namespace pelmora::plugins::ui {

class UH_ResetSlider : public UsageHint {
 public:
  explicit UH_ResetSlider(pelmora::ui::workspaces::DevelopWorkspace *workspace);

  std::unique_ptr<vunt::Container> build_content(Application *app) override;
  void update_relevance(Application *app, float dt) override;
  void draw_overlay(Application *app, vunt::Popup *popup) override;
  void animate(Application *app, vunt::Popup *popup, float dt) override;

  // A hand-made reset counts when the slider started further than this share of its range
  // from the default and ended nearer than it.
  static constexpr float k_near_default = 0.05f;
  static constexpr float k_step = 0.2f;

  pelmora::ui::workspaces::DevelopWorkspace *workspace;
  vunt::Slider *tracked_slider = nullptr;  // a panel slider, which lives as long as the workspace
  float start_value = 0;
  MouseAnimation mouse;
  bool seen_move = false;
  bool armed = false;

 private:
  bool in_adjustments_panel(const vunt::Slider &slider) const;
};

}  // namespace pelmora::plugins::ui
