// The two usage hints that teach modal slider editing: the slider keys in the develop workspace,
// and the same keys on many photos at once in the grid.
#pragma once

#include <memory>

#include "pelmora/plugins/ui/UsageHint.h"

namespace pelmora::plugins::bindings::blender {

class BlenderDevelopBindings;

class UH_BlenderInDevelop : public plugins::ui::UsageHint {
 public:
  explicit UH_BlenderInDevelop(BlenderDevelopBindings *plugin);
  std::unique_ptr<vunt::Container> build_content(Application *app) override;
  // Grows while a slider of the adjustments panel is hovered, falls while editing modally.
  void update_relevance(Application *app, float dt) override;
  void draw_overlay(Application *app, vunt::Popup *popup) override;
  void animate(Application *app, vunt::Popup *popup, float dt) override;

  BlenderDevelopBindings *m_plugin;
  float m_target = 0;
  plugins::ui::SequenceAnimation m_sequence;
};

class UH_BlenderInGrid : public plugins::ui::UsageHint {
 public:
  explicit UH_BlenderInGrid(BlenderDevelopBindings *plugin);
  std::unique_ptr<vunt::Container> build_content(Application *app) override;
  // Grows slowly while editing modally in the develop workspace, fades while editing elsewhere.
  void update_relevance(Application *app, float dt) override;
  void animate(Application *app, vunt::Popup *popup, float dt) override;

  BlenderDevelopBindings *m_plugin;
  plugins::ui::SequenceAnimation m_sequence;
};

}  // namespace pelmora::plugins::bindings::blender
