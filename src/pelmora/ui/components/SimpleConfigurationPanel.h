// pelmora::ui::components::SimpleConfigurationPanel: the settings list of the configuration
// workspace: one row per registered setting (icon, key, editor, default button), sorted by key
// and grouped under a header per first word of the key.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pelmora/ui/components/SettingEditors.h"
#include "vunt/Container.h"

namespace vunt {
class Button;
class Label;
}  // namespace vunt

namespace pelmora {
class Application;
class Setting;
}  // namespace pelmora

namespace pelmora::ui::components {

// The group of a key: its text up to the first "_", or the whole key.
std::string setting_group(const std::string &key);

class SimpleConfigurationPanel : public vunt::Container {
 public:
  struct Row {
    Setting *setting = nullptr;
    vunt::Label *key_label = nullptr;
    vunt::Label *icon_label = nullptr;  // null when the setting has no icon
    vunt::Component *editor = nullptr;
    vunt::Button *default_button = nullptr;
    Refresh refresh;
  };

  explicit SimpleConfigurationPanel(Application *app);
  ~SimpleConfigurationPanel() override;

  // One row per setting of the registry, replacing what was built before.
  void build();
  void build(std::vector<Setting *> settings);
  // Reads the setting into its editor; highlights the key while the value is not the
  // default. A setting registered after build has no row and is ignored.
  void refresh_setting(const Setting *setting);
  bool handle_event(vunt::Event event) override;

  // Called with the setting under the mouse, and with null when the mouse leaves the panel.
  std::function<void(Setting *)> on_hover;
  std::map<const Setting *, Row> rows;
  std::vector<std::string> groups;  // in the order of their header rows
  int header_rows = 0;

 private:
  Application *m_app;
  Setting *m_reported = nullptr;
};

}  // namespace pelmora::ui::components
