// The plugins of the program, in the order in which they are offered input and hooks.
#include <memory>

#include "pelmora/application.h"
#include "pelmora/plugins/commands/ApplicationCommands.h"
#include "pelmora/plugins/commands/ApplicationSettingsCommands.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/plugins/bindings/BeforeAfterToggler.h"
#include "pelmora/plugins/bindings/BlenderDevelopBindings.h"
#include "pelmora/plugins/bindings/BlenderGridBindings.h"
#include "pelmora/plugins/bindings/DevelopBindings.h"
#include "pelmora/plugins/bindings/GameControllerDevelopBindings.h"
#include "pelmora/plugins/bindings/GradientsBindings.h"
#include "pelmora/plugins/bindings/GridBindings.h"
#include "pelmora/plugins/bindings/RatingBindings.h"
#include "pelmora/plugins/bindings/ZoomBindings.h"
#include "pelmora/plugins/commands/DebugCommands.h"
#include "pelmora/plugins/commands/DevelopCommands.h"
#include "pelmora/plugins/commands/ExportCommand.h"
#include "pelmora/plugins/commands/HelpCommands.h"
#include "pelmora/plugins/develop/Develop.h"
#include "pelmora/plugins/photo/AdjustmentYanker.h"
#include "pelmora/plugins/photo/AutoExporter.h"
#include "pelmora/plugins/photo/BaseSequenceThumbnailKeepAliver.h"
#include "pelmora/plugins/photo/EditSaver.h"
#include "pelmora/plugins/photo/GridSelectedPhotoGuard.h"
#include "pelmora/plugins/photo/PhotoCacher.h"
#include "pelmora/plugins/photo/PhotoPreloader.h"
#include "pelmora/plugins/photo/WorkspacePriorityUpdater.h"
#include "pelmora/plugins/ui/ChangeTheme.h"
#include "pelmora/plugins/ui/CommandBar.h"
#include "pelmora/plugins/ui/Configuration.h"
#include "pelmora/plugins/ui/Grid.h"
#include "pelmora/plugins/ui/GridPhotoPrioritizer.h"
#include "pelmora/plugins/ui/GridThumbnailManager.h"
#include "pelmora/plugins/ui/PresetSidebar.h"
#include "pelmora/plugins/ui/PreviewPopup.h"
#include "pelmora/plugins/ui/SequenceFilter.h"
#include "pelmora/plugins/ui/SliderHints.h"
#include "pelmora/plugins/ui/Toolbar.h"
#include "pelmora/plugins/ui/UISettings.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/plugins/ui/UserInputVisualizer.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"

namespace pelmora {

// Builds the command host and then the whole plugin list, wiring a few plugins to the workspaces
// and to the Application as it goes. The list owns the plugins, and its order is behaviour: the
// frame loop updates them from front to back, and some entries rely on others having been built
// before them. Where other code needs a particular plugin, it keeps a plain pointer or a callback
// to it, valid only while the list holds that plugin.
std::unique_ptr<plugins::commands::CommandHost> make_command_host(Application *app);

// The main window must exist, as it is dereferenced at once. Plugins are appended, so a second
// call would add a second set. Each one receives this Application's pointer, so the Application
// must outlive them.
void Application::create_plugins() {
  namespace ui = ::pelmora::plugins::ui;
  namespace photo = ::pelmora::plugins::photo;
  namespace cmd = ::pelmora::plugins::commands;
  // Unchecked cast: the develop workspace must be a DevelopWorkspace or null. A null passes
  // through and is skipped in the loop below, but the Develop plugin receives it as it is.
  auto *develop = static_cast<::pelmora::ui::workspaces::DevelopWorkspace *>(main_window->develop_workspace.get());
  // Set before the first plugin is built, so a constructor that reads it through the Application
  // finds it in place.
  command_host = make_command_host(this);
  // First: the frame loop hands it every event before anybody else.
  plugins.push_back(std::make_unique<ui::UserInputVisualizer>(this));
  // A plain pointer that does not own the plugin. It stays valid as the list grows, because the
  // vector moves the unique_ptrs and not the objects they point to. Removing the plugin from the
  // list would require resetting it.
  user_input_visualizer = plugins.back().get();
  // Second, so that every later plugin can register its hints.
  plugins.push_back(std::make_unique<ui::UsageHints>(this));
  plugins.push_back(std::make_unique<cmd::ApplicationCommands>(this));
  plugins.push_back(std::make_unique<cmd::ApplicationSettingsCommands>(this));
  plugins.push_back(std::make_unique<cmd::DevelopCommands>(this));
  plugins.push_back(std::make_unique<cmd::DebugCommands>(this));
  plugins.push_back(std::make_unique<cmd::ExportCommand>(this));
  plugins.push_back(std::make_unique<cmd::HelpCommands>(this));
  plugins.push_back(std::make_unique<photo::AutoExporter>(this));
  namespace bindings = ::pelmora::plugins::bindings;
  // Kept in a local variable first, because the callbacks below need the concrete type, which the
  // list's Plugin pointers do not offer.
  auto develop_bindings = std::make_unique<bindings::DevelopBindings>(this);
  // The right-click menus' automatic edit is the develop bindings', which own its learned table.
  for (::pelmora::ui::workspaces::Workspace *ws :
       {main_window->grid_workspace.get(), static_cast<::pelmora::ui::workspaces::Workspace *>(develop)}) {
    // A workspace the window does not have gets no callbacks.
    if (!ws) continue;
    // Captures the raw pointer, not the local unique_ptr, which is empty after the move below. The
    // object itself stays where it is, so the callback works until the plugin is destroyed and
    // must not be called after that.
    ws->auto_edit = [b = develop_bindings.get()] { b->auto_edit_selected(); };
    ws->learn_auto_edit = [b = develop_bindings.get()] { b->learn_from_selected(); };
  }
  // Only ownership moves here. The position matters too: these bindings come ahead of the other
  // bindings in the list.
  plugins.push_back(std::move(develop_bindings));
  plugins.push_back(std::make_unique<bindings::ZoomBindings>(this));
  plugins.push_back(std::make_unique<bindings::BeforeAfterToggler>(this));
  plugins.push_back(std::make_unique<bindings::blender::BlenderDevelopBindings>(this));
  plugins.push_back(std::make_unique<bindings::GameControllerDevelopBindings>(this));
  plugins.push_back(std::make_unique<bindings::RatingBindings>(this));
  plugins.push_back(std::make_unique<bindings::GridBindings>(this));
  plugins.push_back(std::make_unique<bindings::BlenderGridBindings>(this));
  plugins.push_back(std::make_unique<bindings::GradientsBindings>(this));
  plugins.push_back(std::make_unique<ui::Toolbar>(this));
  // Takes the workspace directly, as well as the Application.
  plugins.push_back(std::make_unique<ui::Develop>(this, develop));
  plugins.push_back(std::make_unique<ui::Grid>(this));
  plugins.push_back(std::make_unique<ui::Configuration>(this));
  plugins.push_back(std::make_unique<ui::GridPhotoPrioritizer>(this));
  plugins.push_back(std::make_unique<ui::GridThumbnailManager>(this));
  plugins.push_back(std::make_unique<ui::ChangeTheme>(this));
  plugins.push_back(std::make_unique<ui::UISettings>(this));
  plugins.push_back(std::make_unique<ui::SliderHints>(this));
  plugins.push_back(std::make_unique<ui::SequenceFilter>(this));
  plugins.push_back(std::make_unique<ui::PresetSidebar>(this));
  plugins.push_back(std::make_unique<ui::PreviewPopup>(this));
  auto preloader = std::make_unique<photo::PhotoPreloader>(this);
  // Asks at the time of the call, so the answer follows the focus between grid and develop
  // workspace. It is null when nothing is focused.
  preloader->focused_edit = [](Application *app) { return app->get_focused_edit(); };
  // Added only after its callback is set, while the concrete type is still at hand.
  plugins.push_back(std::move(preloader));
  plugins.push_back(std::make_unique<photo::PhotoCacher>(this));
  plugins.push_back(std::make_unique<photo::GridSelectedPhotoGuard>(this));
  plugins.push_back(std::make_unique<photo::BaseSequenceThumbnailKeepAliver>(this));
  plugins.push_back(std::make_unique<photo::EditSaver>(this));
  plugins.push_back(std::make_unique<photo::AdjustmentYanker>(this));
  plugins.push_back(std::make_unique<photo::WorkspacePriorityUpdater>(this));
  // Last: it takes the commands of every plugin before it.
  plugins.push_back(std::make_unique<ui::CommandBar>(this));
}

}  // namespace pelmora
