// pelmora::plugins::bindings::UH_ZoomBindings: the usage hint that teaches the z loupe.
#pragma once

#include <memory>

#include "pelmora/plugins/ui/UsageHint.h"

namespace pelmora::plugins::bindings {

class ZoomBindings;

class UH_ZoomBindings : public ui::UsageHint {
 public:
  explicit UH_ZoomBindings(ZoomBindings *owner);

  // Opening the hint takes the user to the develop workspace.
  std::unique_ptr<vunt::Container> build_content(Application *app) override;
  // Grows while the user edits without zooming, fades while zoomed, and is silenced after ten
  // seconds of zooming in all.
  void update_relevance(Application *app, float dt) override;
  void animate(Application *app, vunt::Popup *popup, float dt) override;

  ui::KeyAnimation m_key;
  float m_zoomed_time = 0;
  ZoomBindings *m_zoom_bindings;
};

}  // namespace pelmora::plugins::bindings
