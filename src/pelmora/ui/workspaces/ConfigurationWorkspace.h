// pelmora::ui::workspaces::ConfigurationWorkspace: the settings screen: the scrolled list of
// every setting with its editor, and a help pane that describes the setting under the mouse
// (title, category chips, help text, default and possible values).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "pelmora/ui/workspaces/Workspace.h"

namespace vunt {
class Button;
class GridLayout;
class Label;
class Scroller;
}  // namespace vunt

namespace pelmora {
class Setting;
}

namespace pelmora::ui {
class MainWindow;
namespace components {
class SimpleConfigurationPanel;
}
}  // namespace pelmora::ui

namespace pelmora::ui::workspaces {

// The help pane's details text of a setting: its default, and for an enumeration every option.
std::string setting_details(const Setting &setting);

class ConfigurationWorkspace : public Workspace {
 public:
  ConfigurationWorkspace(Application *app, MainWindow *window);
  ~ConfigurationWorkspace() override;

  // Fills the settings list from the registry; once every plugin has registered its settings.
  void rebuild();
  void refresh_setting(const Setting *setting);
  // What the help pane shows for `s` (null: the introduction).
  void describe(Setting *s);

  struct Chip {
    uint8_t tag;
    std::unique_ptr<vunt::Button> held;  // filled while the chip is not shown
    vunt::Button *button;
  };

  Setting *described = nullptr;
  vunt::Label *title_label = nullptr;
  vunt::Label *help_label = nullptr;
  vunt::Label *details_label = nullptr;
  vunt::Scroller *scroller = nullptr;
  components::SimpleConfigurationPanel *panel = nullptr;
  vunt::GridLayout *chip_grid = nullptr;
  vunt::Container *chip_row = nullptr;
  std::array<Chip, 6> chips;  // debug, ui, animation, performance, system, input

 private:
  Chip &chip(uint8_t tag);
  MainWindow *m_window;
};

}  // namespace pelmora::ui::workspaces
