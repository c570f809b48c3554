// pelmora::plugins::bindings::UH_BeforeAfter: the usage hint that teaches holding Escape to see
// the photo before its edit.
#pragma once

#include <memory>

#include "pelmora/plugins/ui/UsageHint.h"

namespace pelmora::plugins::bindings {

class BeforeAfterToggler;

class UH_BeforeAfter : public ui::UsageHint {
 public:
  explicit UH_BeforeAfter(BeforeAfterToggler *toggler);

  std::unique_ptr<vunt::Container> build_content(Application *app) override;
  // Slowly grows while the user edits in develop; once the before view was held for more
  // than a second in all it keeps falling.
  void update_relevance(Application *app, float dt) override;
  void animate(Application *app, vunt::Popup *popup, float dt) override;

  BeforeAfterToggler *m_toggler;
  ui::KeyAnimation m_key;
  float m_used_time = 0;
};

}  // namespace pelmora::plugins::bindings
