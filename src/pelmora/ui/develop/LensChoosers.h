// The lens section of the adjustments panel filled from the lens database: the Mount / Maker /
// Model browser, the suggested candidates of a photo with their gauges, and the camera label.
#pragma once

#include <string>

#include "pelmora/exif/LensFunDatabase.h"
#include "pelmora/exif/LensLookup.h"
#include "pelmora/ui/develop/AdjustmentsPanel.h"

namespace pelmora::ui::components {

// Selects the entry with that user id; false (selection unchanged) when none has it.
bool select_user_id(vunt::Combobox &box, uint64_t user_id);

// "[All Mounts]" and every mount of the database; empty but for the first without one.
void fill_mount_chooser(AdjustmentsPanel &panel, const LensFunDatabase *db);
// Rebuilds the maker list (unless kept) and the model list under the chosen mount and maker.
// True when the lens chosen before is no longer listed (the caller applies the new choice).
bool populate_lens_choosers(AdjustmentsPanel &panel, const LensFunDatabase *db, bool keep_makers);

// The lens the photo's stored names name, or null.
const LensFunLens *find_stored_lens(const LensFunDatabase &db, const std::string &maker, const std::string &model);
// q = 1 / (1 + 0.005 x²), x the distance plus 100 without a mount match.
float lens_gauge(const LensCandidate &candidate);
// The lens section's camera label; `known` false when there is no camera (shown muted).
std::string camera_label_text(const LensFunDatabase &db, const LensFunCamera *camera);

// The install job's lens steps: the candidates as rows, "Show all lenses" by whether the
// stored lens is among them, mount, maker and model selected. A stored lens outside the
// chosen mount's list stays unchosen (logged); nothing throws.
void show_lens_lookup(AdjustmentsPanel &panel, const LensFunDatabase &db, const LensLookup &lookup,
                      const LensFunLens *stored);

// The lens the visible chooser names, or null.
const LensFunLens *chosen_lens(const AdjustmentsPanel &panel);

}  // namespace pelmora::ui::components
