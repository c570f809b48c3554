// The few services of the Application that plugins, commands and settings call; the
// Application defines them, so these parts compile and test without its class.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

class Application;
class ApplicationSettings;
class EventBus;
class Setting;

// Id of the workspace on screen: 1 grid, 2 develop, 4 configuration.
int current_workspace(const Application *app);
ApplicationSettings &application_settings(Application *app);
// Null until the Application has made its bus.
EventBus *event_bus(Application *app);
void post_status_message(Application *app, std::string text);
// Plugins that asked for continuous updates; the frame loop does not sleep while above 0.
int &animating_plugins(Application *app);
// After a live setting change: lay the UI out again, and with `reset_swapchain` also reset
// the swap chain so that a new vertical-sync choice applies.
void relayout_after_setting_change(Application *app, bool reset_swapchain);

}  // namespace pelmora
