// pelmora::plugins::ui::SliderHints ("SliderHints"): writes on the adjustments panel's sliders the
// keys and gestures that reach them, from the key table of the Blender-like bindings (following a
// running modal adjustment) or the fixed letters of the fixed-key style.
#pragma once

#include <bitset>
#include <string>

#include "pelmora/plugin.h"
#include "pelmora/plugins/bindings/BlenderKeyTable.h"
#include "pelmora/setting.h"

namespace vunt {
struct DrawContext;
class Label;
}  // namespace vunt
namespace pelmora::ui::components {
class AdjustmentsPanel;
}

namespace pelmora::plugins::ui {

using UsedScancodes = std::bitset<512>;

// The key cap of the key on that physical key, and "/" with the cap of the typed alternative
// when it is another key whose physical key is not in use.
std::string key_cap_for(const bindings::blender::KeySpec &spec, const UsedScancodes &used);
// The label's text with `key_text` in front, replacing a key prefix written before; an empty
// key text takes the prefix away.
void annotate_label(vunt::DrawContext &ctx, vunt::Label &label, const std::string &key_text);

class SliderHints : public Plugin {
 public:
  explicit SliderHints(Application *app);

  void e_workspace_entered_develop() override;
  void e_app_setting_changed(const Setting *setting) override;
  void e_app_adjusting_changed() override;

  void update_slider_hints();

  bool m_built = false;
  BoolSetting ui_slider_hints;

 private:
  void blender_hints();
};

}  // namespace pelmora::plugins::ui
