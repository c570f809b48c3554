/*
 * Space opens a popup with the focussed grid tile's picture or closes the one that is open.
 * toggle() builds the popup and hands it to the Gui, keeping a plain pointer that on_close clears.
 * refresh() wraps the tile's texture in a syncer of the plugin's own, m_image, and runs again when
 * the selection moves or a batch of GPU jobs ends. Switching the workspace closes the popup.
 */
#include "pelmora/plugins/ui/PreviewPopup.h"

#include "pelmora/application.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/components/PreviewPopup.h"
#include "pelmora/ui/components/TextureToImageHandleSyncer.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "vunt/Gui.h"
#include "vunt/Image.h"

namespace pelmora::plugins::ui {

PreviewPopup::PreviewPopup(Application *app) : Plugin(app, "PreviewPopup") {
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_GROUP_GRID | EVENT_GROUP_WORKSPACE | EVENT_GROUP_JOBS;
  shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      1, "Open preview",
      std::initializer_list<KeyCombination>{{4, 0, KEY_BY_KEYCODE, SDLK_SPACE, {}}, {2, 0, KEY_BY_KEYCODE, SDLK_SPACE, {}}},
      [this](Application *) { toggle(); }));
}

PreviewPopup::~PreviewPopup() {
  // The popup belongs to the Gui and can outlive this plugin, so its callback, which captures
  // this, is removed.
  if (m_popup) m_popup->on_close = nullptr;
}

void PreviewPopup::toggle() {
  pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
  if (!ws || !app->main_window) return;
  const int focussed = ws->focussed_tile_index();
  if (focussed < 0) return;
  if (m_popup) {
    pelmora::ui::components::PreviewPopup *p = m_popup;
    m_popup = nullptr;
    p->close();
  } else {
    auto popup = std::make_unique<pelmora::ui::components::PreviewPopup>();
    popup->on_close = [this] { m_popup = nullptr; };
    m_tile_index = focussed;
    // refresh() returns at once while m_popup is null, so the pointer is set first; it stays valid
    // after the move below, which passes on ownership of the same object.
    m_popup = popup.get();
    refresh();
    app->main_window->gui()->add_popup(std::move(popup));
  }
  app->main_window->request_redraw();
}

void PreviewPopup::refresh() {
  pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
  if (!m_popup || !ws || m_tile_index < 0) return;
  auto *tile = static_cast<pelmora::ui::components::EditTile *>(ws->grid_masonry->tile(size_t(m_tile_index)));
  if (!tile || !tile->syncer || tile->syncer->kind() != TextureToImageHandleSyncer::IMAGE || !tile->syncer->texture())
    return;
  // The same picture (after every batch of GPU jobs) keeps its image.
  if (m_image && m_image->texture() == tile->syncer->texture() && m_popup->image->spec_provider) return;
  auto syncer = std::make_unique<TextureToImageHandleSyncer>(app->main_window->vg_context());
  syncer->set_texture(tile->syncer->texture());
  const vunt::Image::ImageSpec spec = syncer->get_image_spec();
  // The image asks the syncer it shows at every draw, so a replaced syncer leaves no stale handle.
  m_popup->image->spec_provider = syncer->make_spec_provider();
  m_popup->image->set_image(spec, false);
  m_popup->image->size_request = {float(spec.width), float(spec.height)};
  m_popup->image->min_size_request = m_popup->image->size_request;
  // The old syncer dies here, only after the image has taken the new one's spec and provider.
  m_image = std::move(syncer);
  m_popup->request_update(true, true);
}

void PreviewPopup::e_grid_selection_changed(int index) {
  if (!m_popup) return;
  // With index -1 refresh() returns early and the popup keeps its last picture.
  m_tile_index = index;
  refresh();
}

void PreviewPopup::e_workspace_switched(int, int) {
  if (!m_popup) return;
  pelmora::ui::components::PreviewPopup *p = m_popup;
  m_popup = nullptr;
  p->close();
}

void PreviewPopup::e_jobs_gpu_batch_done() {
  if (m_popup) refresh();
}

}  // namespace pelmora::plugins::ui
