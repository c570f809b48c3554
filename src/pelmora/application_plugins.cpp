// The plugins of the program, in the order in which they are offered input and hooks.
#include <memory>

#include "pelmora/application.h"
#include "pelmora/plugins/ui/Configuration.h"
#include "pelmora/plugins/ui/Toolbar.h"
#include "pelmora/plugins/ui/UISettings.h"

namespace pelmora {

void Application::create_plugins() {
  namespace ui = ::pelmora::plugins::ui;
  plugins.push_back(std::make_unique<ui::Toolbar>(this));
  plugins.push_back(std::make_unique<ui::Configuration>(this));
  plugins.push_back(std::make_unique<ui::UISettings>(this));
}

}  // namespace pelmora
