// pelmora::plugins::ui::Configuration ("SimpleConfigurationPanel"): keeps the configuration
// workspace's editors in step with settings changed from elsewhere.
#pragma once

#include "pelmora/plugin.h"

namespace pelmora::plugins::ui {

class Configuration : public Plugin {
 public:
  explicit Configuration(Application *app);
  void e_app_setting_changed(const Setting *setting) override;
};

}  // namespace pelmora::plugins::ui
