// The gallery draws through the main window without an Application: the window asks for
// none of these services then (it fires no hook and builds no workspace), but its library
// names them.
#include <cstdlib>

#include "pelmora/application_services.h"
#include "pelmora/plugin.h"

namespace pelmora {

namespace {
[[noreturn]] void no_application() {
  std::abort();  // only reached through an Application, which the gallery has not
}
}  // namespace

int current_workspace(const Application *) { return 1; }
ApplicationSettings &application_settings(Application *) { no_application(); }
EventBus *event_bus(Application *) { return nullptr; }
void post_status_message(Application *, std::string) {}
int &animating_plugins(Application *) { no_application(); }
void relayout_after_setting_change(Application *, bool) {}
ui::MainWindow *main_window(Application *) { return nullptr; }
photo::EditSequence *current_sequence(Application *) { return nullptr; }
Exporter *exporter(Application *) { return nullptr; }
corvane::jrs::JobSystem *job_system(Application *) { return nullptr; }
const corvane::jrs::ResRef<Icon, 0> *application_icon(Application *) { return nullptr; }
const std::string &status_text(const Application *) { no_application(); }
uint64_t status_time(const Application *) { return 0; }
std::function<void()> &status_listener(Application *) { no_application(); }
std::vector<std::function<void(Application *)>> &after_render_listeners(Application *) { no_application(); }
const std::vector<std::unique_ptr<Plugin>> &plugin_list(const Application *) { no_application(); }
int for_each_selected_edit(Application *, const std::function<void(const std::shared_ptr<photo::Edit> &)> &) {
  return 0;
}
void develop_edit(Application *, const std::shared_ptr<photo::Edit> &) {}
void open_folder(Application *, const std::filesystem::path &, bool, int) {}
void report_error(Application *, const corvane::Error &, const ReportError &) {}

}  // namespace pelmora
