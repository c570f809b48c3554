// pelmora::plugins::photo::EditSaver: writes a photo's sidecar each time something stored in it has settled.
#pragma once

#include <memory>

#include "pelmora/plugin.h"

namespace pelmora::plugins::photo {

// The only writer of sidecars: a committed adjustment, a rating or rejection, leaving an
// edit and new features each rewrite the photo's ".pma" whole.
class EditSaver : public Plugin {
 public:
  explicit EditSaver(Application *app);

  void e_edit_adjusted(EditRef edit, uint64_t changed_groups, bool final) override;
  void e_edit_rating_changed(EditRef edit) override;
  void e_edit_leaving(EditRef edit) override;
  void e_features_changed(PhotoRef photo) override;

  // Failures are reported (log and dialog), not returned; the next hook tries again.
  void save_photo(const std::shared_ptr<pelmora::photo::Photo> &photo) const;
};

}  // namespace pelmora::plugins::photo
