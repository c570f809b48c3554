// pelmora::plugins::ui::UH_TabToSwitch: the hint that Tab (or the command bar) switches
// workspaces, offered when the user mostly goes to the grid through the toolbar's Grid tab.
#pragma once

#include "pelmora/plugins/ui/UsageHint.h"

namespace pelmora::plugins::ui {

class UH_TabToSwitch : public UsageHint {
 public:
  // Counts the clicks on the toolbar's Grid tab from now on.
  explicit UH_TabToSwitch(Application *app);

  std::unique_ptr<vunt::Container> build_content(Application *app) override;
  void update_relevance(Application *app, float dt) override;
  void draw_overlay(Application *app, vunt::Popup *popup) override;
  void animate(Application *app, vunt::Popup *popup, float dt) override;

  int mouse_switches = 0;
  int develop_to_grid_switches = 0;  // counted by the develop view
  KeyAnimation key;
};

}  // namespace pelmora::plugins::ui
