/*
 * Writes a number made of place, rating and selection into the GRID priority slot of the edits and
 * their photos. update_priorities rewrites the slots after a layout, filter or sequence change, on
 * entering the grid and after enough scrolling. A new selection only shifts the selected bonus by
 * adding and subtracting. Both paths rely on m_selected, since a rewrite has to add the bonus
 * again.
 */
#include "pelmora/plugins/ui/GridPhotoPrioritizer.h"

#include <cmath>

#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "vunt/Scroller.h"

namespace pelmora::plugins::ui {

namespace {
constexpr float k_scroll_threshold = 50;

void set_grid_slot(pelmora::photo::Edit &edit, int32_t value) {
  edit.priorities[pelmora::photo::GRID] = value;
  edit.photo->priorities[pelmora::photo::GRID] = value;
}

void add_grid_slot(pelmora::photo::Edit &edit, int32_t delta) {
  edit.priorities[pelmora::photo::GRID] += delta;
  edit.photo->priorities[pelmora::photo::GRID] += delta;
}
}  // namespace

GridPhotoPrioritizer::GridPhotoPrioritizer(Application *app) : Plugin(app, "GridPhotoPrioritizer") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE | EVENT_GROUP_GRID;
}

// With tiles 10 to 19 visible, tile 10 gets 1000, tile 19 gets 910, and tiles 9 and 20 get -10
// each.
int32_t GridPhotoPrioritizer::band_priority(int i, int first, int last) {
  // The visible rows themselves carry the bonus, the top one highest.
  if (i < first) return k_step * (i - first);
  if (i <= last) return k_visible_bonus + k_step * (first - i);
  return k_step * (last - i);
}

void GridPhotoPrioritizer::update_priorities() {
  pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
  pelmora::photo::EditSequence *seq = app->sequence.get();
  if (!ws || !seq) return;
  // The loop over the filtered edits below does not reach the hidden ones, so their old values are
  // cleared here.
  if (seq->filtered.size() < seq->edits.size() && !seq->edits.empty())
    for (const std::shared_ptr<pelmora::photo::Edit> &e : seq->edits) set_grid_slot(*e, 0);
  auto [first, last] = ws->grid_masonry->visible_tile_range();
  // An empty visible range makes the whole filtered list count as visible.
  if (first > last) {
    first = 0;
    last = int(seq->filtered.size()) - 1;
  }
  for (size_t i = 0; i < seq->filtered.size(); ++i) {
    pelmora::photo::Edit &e = *seq->filtered[i];
    // A place value of 910 with a rating of 3 gives 1510, and 21510 once selected.
    int32_t v = band_priority(int(i), first, last) + k_per_star * int32_t(e.rating);
    if (m_selected.get() == &e) v += k_selected_bonus;
    set_grid_slot(e, v);
  }
  m_last_scroll = ws->grid_scroller->content_offset();
}

void GridPhotoPrioritizer::e_grid_selection_changed(int index) {
  pelmora::photo::EditSequence *seq = app->sequence.get();
  // An index of -1 ends here, so the bonus stays with the photo selected last.
  if (index < 0 || !seq || index >= int(seq->filtered.size())) return;
  const std::shared_ptr<pelmora::photo::Edit> &edit = seq->filtered[size_t(index)];
  if (edit == m_selected) return;
  add_grid_slot(*edit, k_selected_bonus);
  if (m_selected) add_grid_slot(*m_selected, -k_selected_bonus);
  m_selected = edit;
}

void GridPhotoPrioritizer::e_grid_scrolled() {
  pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
  if (ws && std::abs(ws->grid_scroller->content_offset().y - m_last_scroll.y) > k_scroll_threshold)
    update_priorities();
}

void GridPhotoPrioritizer::e_workspace_layout_changed() { update_priorities(); }
void GridPhotoPrioritizer::e_workspace_entered_grid() { update_priorities(); }
void GridPhotoPrioritizer::e_app_sequence_changed() {
  // A photo of another sequence keeps no bonus here.
  if (m_selected && (!app->sequence || app->sequence->index_of(m_selected) < 0)) m_selected.reset();
  update_priorities();
}
void GridPhotoPrioritizer::e_app_sequence_filter_changed() { update_priorities(); }

}  // namespace pelmora::plugins::ui
