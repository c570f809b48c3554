/*
 * Forwards changed settings to the configuration workspace through refresh_setting. A change is
 * dropped while there is no main window or no such workspace to refresh.
 */
#include "pelmora/plugins/ui/Configuration.h"

#include "pelmora/application_services.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"

namespace pelmora::plugins::ui {

Configuration::Configuration(Application *app) : Plugin(app, "SimpleConfigurationPanel") {
  event_mask = EVENT_GROUP_APP;
}

void Configuration::e_app_setting_changed(const Setting *setting) {
  pelmora::ui::MainWindow *window = main_window(app);
  if (window && window->configuration_workspace) window->configuration_workspace->refresh_setting(setting);
}

}  // namespace pelmora::plugins::ui
