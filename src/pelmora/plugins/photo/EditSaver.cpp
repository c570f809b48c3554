/*
 * Funnels the edit and feature events into save_photo, which writes the sidecar on the spot and
 * keeps no state between calls.
 */
#include "pelmora/plugins/photo/EditSaver.h"

#include "pelmora/application_services.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Sidecar.h"

namespace pelmora::plugins::photo {

EditSaver::EditSaver(Application *app) : Plugin(app, "EditSaver") { event_mask = EVENT_GROUP_EDIT | EVENT_GROUP_FEATURES; }

void EditSaver::e_edit_adjusted(EditRef edit, uint64_t, bool final) {
  // An adjustment that is not yet final writes nothing; the event that carries final = true saves
  // the result.
  if (final && edit) save_photo(edit->photo);
}

void EditSaver::e_edit_rating_changed(EditRef edit) {
  if (edit) save_photo(edit->photo);
}

void EditSaver::e_edit_leaving(EditRef edit) {
  if (edit) save_photo(edit->photo);
}

void EditSaver::e_features_changed(PhotoRef photo) { save_photo(photo); }

void EditSaver::save_photo(const std::shared_ptr<pelmora::photo::Photo> &photo) const {
  // Catches an edit without a photo for the handlers, which check the edit but pass its photo on
  // unchecked.
  if (!photo) return;
  // The atomic write leaves the old or the new sidecar whole, never a torn one.
  const corvane::Result<void> saved = pelmora::photo::save_sidecar(*photo);
  if (!saved) report_error(app, saved.error(), ReportError{});
}

}  // namespace pelmora::plugins::photo
