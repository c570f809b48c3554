// The few services of the Application that plugins, commands, settings and the UI call; the
// Application defines them, so these parts compile and test without its class.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelmora/error_report.h"

namespace corvane::jrs {
class JobSystem;
template <typename T, uint8_t F>
class ResRef;
}  // namespace corvane::jrs

namespace pelmora {

class Application;
class ApplicationSettings;
class EventBus;
class Exporter;
class Plugin;
class Setting;
struct Icon;
namespace photo {
class Edit;
class EditSequence;
}  // namespace photo
namespace ui {
class MainWindow;
}

// Id of the workspace on screen: 1 grid, 2 develop, 4 configuration.
int current_workspace(const Application *app);
ApplicationSettings &application_settings(Application *app);
// Null until the Application has made its bus.
EventBus *event_bus(Application *app);
// Stores the text with the current tick and tells the status listener at once.
void post_status_message(Application *app, std::string text);
// Plugins that asked for continuous updates; the frame loop does not sleep while above 0.
int &animating_plugins(Application *app);
// After a live setting change: lay the UI out again, and with `reset_swapchain` also reset
// the swap chain so that a new vertical-sync choice applies.
void relayout_after_setting_change(Application *app, bool reset_swapchain);
// The selected edits in ascending tile order (the develop workspace's own while it is shown);
// the number of calls.
int for_each_selected_edit(Application *app, const std::function<void(const std::shared_ptr<photo::Edit> &)> &fn);
// Shows the edit in the develop workspace.
void develop_edit(Application *app, const std::shared_ptr<photo::Edit> &edit);
// Opens the folder as the sequence; the one already open stays.
void open_folder(Application *app, const std::filesystem::path &folder, bool recursive, int reveal);
// Logs the error and, once the main window exists, shows it in a dialog.
void report_error(Application *app, const corvane::Error &error, const ReportError &options);

// What the window, its workspaces and the interface plugins read of the Application.
// Null until the graphics run.
ui::MainWindow *main_window(Application *app);
// Null while no folder is open.
photo::EditSequence *current_sequence(Application *app);
// Null before the main window exists.
Exporter *exporter(Application *app);
// Null when the Application has no engine (tests).
corvane::jrs::JobSystem *job_system(Application *app);
// The decoded logo; null when there is none to wait for.
const corvane::jrs::ResRef<Icon, 0> *application_icon(Application *app);
const std::string &status_text(const Application *app);
// SDL ticks (ms) when the status text was posted; 0 when none was.
uint64_t status_time(const Application *app);
// Run after every posted status message (the toolbar plugin shows it at once).
std::function<void()> &status_listener(Application *app);
// Called in order by the main window after the UI is drawn each frame.
std::vector<std::function<void(Application *)>> &after_render_listeners(Application *app);
// In creation order.
const std::vector<std::unique_ptr<Plugin>> &plugin_list(const Application *app);

}  // namespace pelmora
