#include "test_application.h"

#include "pelmora/application_services.h"

namespace pelmora {

namespace {
pelmora_test::TestApplication &test_app(const Application *app) {
  return *reinterpret_cast<pelmora_test::TestApplication *>(const_cast<Application *>(app));
}
}  // namespace

int current_workspace(const Application *app) { return test_app(app).workspace; }
ApplicationSettings &application_settings(Application *app) { return test_app(app).settings; }
EventBus *event_bus(Application *app) { return test_app(app).bus; }
void post_status_message(Application *app, std::string text) { test_app(app).statuses.push_back(std::move(text)); }
int &animating_plugins(Application *app) { return test_app(app).animating; }
void relayout_after_setting_change(Application *app, bool reset_swapchain) {
  test_app(app).relayouts.push_back(reset_swapchain);
}

}  // namespace pelmora
