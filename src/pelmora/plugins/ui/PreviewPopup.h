// pelmora::plugins::ui::PreviewPopup: Space in the grid shows the focussed tile's picture large, Space again closes it.
#pragma once

#include <memory>

#include "pelmora/plugin.h"

namespace pelmora {
class TextureToImageHandleSyncer;
}
namespace pelmora::ui::components {
class PreviewPopup;
}

namespace pelmora::plugins::ui {

class PreviewPopup : public Plugin {
 public:
  explicit PreviewPopup(Application *app);
  ~PreviewPopup() override;

  void e_grid_selection_changed(int tile_index) override;
  void e_workspace_switched(int old_workspace, int new_workspace) override;
  void e_jobs_gpu_batch_done() override;

  void toggle();
  // Shows tile m_tile_index's finished picture; keeps the last one while it renders.
  void refresh();
  bool open() const { return m_popup != nullptr; }

  pelmora::ui::components::PreviewPopup *m_popup = nullptr;  // the Gui's
  std::unique_ptr<TextureToImageHandleSyncer> m_image;
  int m_tile_index = -1;
};

}  // namespace pelmora::plugins::ui
