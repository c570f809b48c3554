/*
 * Builds a window of prepared neighbours around the edit open in the develop workspace. Opening an
 * edit or entering the workspace sets m_current_edit and runs launch, which withdraws the old
 * priorities, raises those of the new neighbours and swaps in their handles. A later image update
 * prepares the adjacent photos once more. m_raised records whose priorities were changed, so that
 * withdraw can undo them on the next launch or on leaving the workspace.
 */
#include "pelmora/plugins/photo/PhotoPreloader.h"

#include "pelmora/application.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::plugins::photo {

using pelmora::photo::Intent;
using pelmora::photo::PrioritySlot;

namespace {

// The edit and its photo take separate values because they can differ, as in the forward loop of
// launch.
void set_preload(pelmora::photo::Edit &edit, int32_t edit_value, int32_t photo_value) {
  edit.priorities[PrioritySlot::PRELOAD] = edit_value;
  if (edit.photo) edit.photo->priorities[PrioritySlot::PRELOAD] = photo_value;
}

}  // namespace

PhotoPreloader::PhotoPreloader(Application *app_) : Plugin(app_, "PhotoPreloader") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE | EVENT_GROUP_DEVELOP;
  const char *ahead =
      "Set the number of photos to load and keep ready beyond the current photo in the photo sequence. The current "
      "photo is the one in the Develop module. Setting this number higher will consume (a considerable) amount of "
      "additional memory (RAM), but Pelmora will be more responsive when quickly going forward in the photo "
      "sequence.\n\nIt's recommended to keep this at least at 1.";
  const char *behind =
      "Set the number of photos to load and keep ready before the current photo in the photo sequence. The current "
      "photo is the one in the Develop module. Setting this number higher will consume (a considerable) amount of "
      "additional memory (RAM), but Pelmora will be more responsive when quickly going forward in the photo "
      "sequence.\n\nIt's recommended to keep this at least at 1.";
  m_num_next.m_help = ahead;
  m_num_next.m_icon = "\U000F0D75";
  m_num_previous.m_help = behind;
  m_num_previous.m_icon = "\U000F006D";
  for (IntSetting *s : {&m_num_next, &m_num_previous}) {
    s->m_tags |= TAG_PERFORMANCE;
    app->settings->register_setting(s);
  }
}

// m_raised shares ownership of its edits, so one that has since been filtered out of the list is
// still reached here.
void PhotoPreloader::withdraw() {
  for (const auto &edit : m_raised) set_preload(*edit, pelmora::photo::k_no_priority, pelmora::photo::k_no_priority);
  m_raised.clear();
}

void PhotoPreloader::launch() {
  // Arms e_develop_image_updated for one more refresh.
  m_handles_refreshed = false;
  if (!m_current_edit) {
    e_app_sequence_changed();
    return;
  }
  if (!app->sequence) {
    m_preload_next.clear();
    m_preload_previous.clear();
    m_current_handle = EditPrepareHandle();
    return;
  }
  const std::vector<std::shared_ptr<pelmora::photo::Edit>> &list = app->sequence->filtered;
  m_current_index = app->sequence->index_of(m_current_edit);
  // Kept in a local until the end, while m_current_handle still holds the handle of the previous
  // launch.
  EditPrepareHandle current = app->prepare_edit(m_current_edit, Intent::DEVELOP, 0, nullptr);
  // Has to come before the loops: an edit that is a neighbour in both the old and the new window
  // would otherwise lose the priority just given to it.
  withdraw();

  std::vector<EditPrepareHandle> previous, next;
  // With current index 5 and one photo behind, this takes list[4] at priority 40000; with two
  // ahead, the next loop takes list[6] at 40010 and list[7] at 40000. At index 0 there is nothing
  // behind and the loop does not run.
  for (int i = 0; i < m_num_previous.get() && i < m_current_index; ++i) {
    log::pm().debug("Launch preload previous: {}", m_current_index);
    const auto &target = list[size_t(m_current_index - 1 - i)];
    const int32_t p = previous_preload_priority(i + 1);
    set_preload(*target, p, p);
    previous.push_back(app->prepare_edit(target, Intent::DEVELOP, 0, nullptr));
    m_raised.push_back(target);
  }
  // The window shrinks near the end of the list: index 8 of 10 photos gives list[9] alone, even
  // with two ahead.
  for (int j = 0; j < m_num_next.get() && size_t(m_current_index + j + 1) < list.size(); ++j) {
    log::pm().debug("Launch preload next: {}", m_current_index);
    const auto &target = list[size_t(m_current_index + 1 + j)];
    // The photo takes the edit's whole priority once the edit's slot is set.
    target->priorities[PrioritySlot::PRELOAD] = next_preload_priority(j + 1);
    set_preload(*target, next_preload_priority(j + 1), target->get_priority());
    next.push_back(app->prepare_edit(target, Intent::DEVELOP, 0, nullptr));
    m_raised.push_back(target);
  }
  // Swapped only now: a photo that stays in range is never let go in between.
  m_preload_next.swap(next);
  m_preload_previous.swap(previous);
  m_current_handle = std::move(current);
  app->update_thumbnail_pausing();
}

void PhotoPreloader::e_develop_edit_opened(EditRef edit) {
  // Opening the edit already at the centre leaves the window as it is.
  if (edit == m_current_edit || !app->in_develop_workspace()) return;
  m_current_edit = edit;
  launch();
}

// Prepares adjacent photos again, passing 10 where launch passed 0, and replaces the front
// handles, since the lists run nearest first. The flag set at the end makes later image updates do
// nothing until launch clears it.
void PhotoPreloader::e_develop_image_updated() {
  if (!app->sequence || m_handles_refreshed || (m_preload_next.empty() && m_preload_previous.empty())) return;
  const auto &list = app->sequence->filtered;
  // A direction set to 0 has an empty list and nothing to refresh.
  if (m_current_index + 1 < int32_t(list.size()) && !m_preload_next.empty())
    m_preload_next.front() = app->prepare_edit(list[size_t(m_current_index + 1)], Intent::DEVELOP, 10, nullptr);
  if (m_current_index >= 2 && !m_preload_previous.empty())
    m_preload_previous.front() = app->prepare_edit(list[size_t(m_current_index - 1)], Intent::DEVELOP, 10, nullptr);
  m_handles_refreshed = true;
}

void PhotoPreloader::e_workspace_switched(int old_workspace, int new_workspace) {
  // Forgetting the edit lets the same one launch again on return, which the equality tests would
  // otherwise skip. The handle lists are left as they are.
  if (old_workspace == 2) {
    withdraw();
    m_current_edit.reset();
    return;
  }
  // focused_edit is tested because calling an empty std::function throws.
  if (new_workspace == 2 && focused_edit) {
    std::shared_ptr<pelmora::photo::Edit> edit = focused_edit(app);
    if (edit != m_current_edit) {
      m_current_edit = std::move(edit);
      launch();
    }
  }
}

// Also called by launch when there is no current edit.
void PhotoPreloader::e_app_sequence_changed() {
  m_preload_next.clear();
  m_preload_previous.clear();
  m_raised.clear();
  m_current_edit.reset();
}

}  // namespace pelmora::plugins::photo
