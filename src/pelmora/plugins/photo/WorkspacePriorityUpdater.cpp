/*
 * Turns a switch of workspace into a bit mask of priority slots and stamps it on the whole
 * sequence.
 */
#include "pelmora/plugins/photo/WorkspacePriorityUpdater.h"

#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::plugins::photo {

using pelmora::photo::PrioritySlot;

int32_t workspace_priority_mask(int kind) {
  // These two slots are bits 2 and 3, together 0xC; the grid adds bit 1 (0xE) and develop adds bit
  // 0 (0xD).
  int32_t mask = (1 << PrioritySlot::PRELOAD) | (1 << PrioritySlot::SPARE);
  if (kind == 1) mask |= 1 << PrioritySlot::GRID;
  if (kind == 2) mask |= 1 << PrioritySlot::DEVELOP;
  if (kind == 4) return -1;
  return mask;
}

void write_priority_mask(pelmora::photo::EditSequence &sequence, uint16_t mask) {
  for (const auto &edit : sequence.edits) {
    edit->priority_mask = mask;
    if (edit->photo) edit->photo->priority_mask = mask;
  }
}

WorkspacePriorityUpdater::WorkspacePriorityUpdater(Application *app_) : Plugin(app_, "WorkspacePriorityUpdater") {
  event_mask = EVENT_GROUP_WORKSPACE;
}

void WorkspacePriorityUpdater::e_workspace_switched(int, int new_workspace) {
  const int32_t mask = workspace_priority_mask(new_workspace);
  // The sign has to be tested before the cast: -1 as uint16_t would be 0xFFFF and switch on all
  // sixteen bits.
  if (mask < 0 || !app->sequence) return;
  write_priority_mask(*app->sequence, uint16_t(mask));
}

}  // namespace pelmora::plugins::photo
