// pelmora::plugins::photo::WorkspacePriorityUpdater: makes the priority slots of the workspace on
// screen count in full on every photo and edit of the sequence.
#pragma once

#include <cstdint>

#include "pelmora/plugin.h"

namespace pelmora::photo {
class EditSequence;
}

namespace pelmora::plugins::photo {

// The slot mask a workspace kind gives (grid 0xE, develop 0xD, others 0xC); -1 for the
// configuration workspace, which keeps the mask in force.
int32_t workspace_priority_mask(int kind);
// Writes the mask into every edit of the sequence (filtered out or not) and its photo.
void write_priority_mask(pelmora::photo::EditSequence &sequence, uint16_t mask);

class WorkspacePriorityUpdater : public Plugin {
 public:
  explicit WorkspacePriorityUpdater(Application *app);
  void e_workspace_switched(int old_workspace, int new_workspace) override;
};

}  // namespace pelmora::plugins::photo
