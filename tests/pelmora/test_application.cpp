/*
 * Defines the pelmora service functions on top of TestApplication, so that code calling them runs
 * without a real Application. Each function that needs state turns the opaque pointer back into
 * the TestApplication behind it and reads or records there; the rest do nothing or return an empty
 * result.
 */
#include "test_application.h"

#include "pelmora/application_services.h"
#include "pelmora/plugin.h"

namespace pelmora {

namespace {
// Reverses the cast made by TestApplication::app(), so the pointer must come from there; a real
// Application would be misread.
pelmora_test::TestApplication &test_app(const Application *app) {
  return *reinterpret_cast<pelmora_test::TestApplication *>(const_cast<Application *>(app));
}
}  // namespace

int current_workspace(const Application *app) { return test_app(app).workspace; }
ApplicationSettings &application_settings(Application *app) { return test_app(app).settings; }
EventBus *event_bus(Application *app) { return test_app(app).bus; }
void post_status_message(Application *app, std::string text) {
  pelmora_test::TestApplication &t = test_app(app);
  t.statuses.push_back(text);
  t.status_text = std::move(text);
  t.status_time = t.now_ms;
  // Runs last, so a listener already sees the new text and time.
  if (t.status_listener) t.status_listener();
}
// Returned by reference, so callers can change the count in place.
int &animating_plugins(Application *app) { return test_app(app).animating; }
void relayout_after_setting_change(Application *app, bool reset_swapchain) {
  test_app(app).relayouts.push_back(reset_swapchain);
}
ui::MainWindow *main_window(Application *app) { return test_app(app).main_window; }
photo::EditSequence *current_sequence(Application *app) { return test_app(app).sequence; }
Exporter *exporter(Application *app) { return test_app(app).exporter; }
// There is no job system here, so callers must cope with null.
corvane::jrs::JobSystem *job_system(Application *) { return nullptr; }
const corvane::jrs::ResRef<Icon, 0> *application_icon(Application *) { return nullptr; }
const std::string &status_text(const Application *app) { return test_app(app).status_text; }
uint64_t status_time(const Application *app) { return test_app(app).status_time; }
std::function<void()> &status_listener(Application *app) { return test_app(app).status_listener; }
std::vector<std::function<void(Application *)>> &after_render_listeners(Application *app) {
  return test_app(app).after_render;
}
const std::vector<std::unique_ptr<Plugin>> &plugin_list(const Application *app) { return test_app(app).plugins; }
// Behaves as if nothing were selected: the callback is never run and the count is 0.
int for_each_selected_edit(Application *, const std::function<void(const std::shared_ptr<photo::Edit> &)> &) {
  return 0;
}
void open_folder(Application *, const std::filesystem::path &, bool, int) {}
void develop_edit(Application *, const std::shared_ptr<photo::Edit> &) {}
// Keeps the errors for tests to inspect; the reporting options are ignored.
void report_error(Application *app, const corvane::Error &error, const ReportError &) {
  test_app(app).errors.push_back(error);
}

}  // namespace pelmora
