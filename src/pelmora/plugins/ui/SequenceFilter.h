// pelmora::plugins::ui::SequenceFilter: filters the grid by rating from the keyboard and applies the filter again when it changes.
#pragma once

#include <cstdint>
#include <memory>

#include "pelmora/plugin.h"
#include "pelmora/setting.h"

namespace pelmora::plugins::ui {

class SequenceFilter : public Plugin {
 public:
  explicit SequenceFilter(Application *app);

  void e_edit_rating_changed(EditRef edit) override;
  void e_workspace_switched(int old_workspace, int new_workspace) override;
  void e_app_sequence_filter_changed() override;

  // Rebuilds the filtered list, keeping the grid's focus on the nearest edit that passes.
  void refilter();
  // Ratings from `lowest` to 5 pass; the other filter bits stay.
  static uint32_t rating_mask_from(uint32_t mask, int lowest);
  std::shared_ptr<KeyboardShortcut> rating_filter_shortcut(int lowest);

  bool m_refilter_pending = false;
  BoolSetting m_filter_immediately{"grid_filter_immediately", false};
};

}  // namespace pelmora::plugins::ui
