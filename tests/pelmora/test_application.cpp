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

namespace pelmora_test {

LogCapture::LogCapture() : m_previous(spdlog::default_logger()) {
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_stream);
  sink->set_pattern("%l %v");
  auto logger = std::make_shared<spdlog::logger>("capture", sink);
  logger->set_level(spdlog::level::trace);
  spdlog::set_default_logger(logger);
}

LogCapture::~LogCapture() { spdlog::set_default_logger(m_previous); }

size_t LogCapture::count(const std::string &needle) const {
  const std::string s = text();
  size_t n = 0;
  for (size_t pos = s.find(needle); pos != std::string::npos; pos = s.find(needle, pos + needle.size())) ++n;
  return n;
}

}  // namespace pelmora_test
