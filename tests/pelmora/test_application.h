// Test stand-in for the Application's services.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelmora/plugin.h"
#include "base/result.h"
#include "pelmora/settings.h"

namespace pelmora {
class EventBus;
class Exporter;
namespace photo {
class EditSequence;
}
namespace ui {
class MainWindow;
}
}  // namespace pelmora

namespace pelmora_test {

struct TestApplication {
  TestApplication() : settings(app()) {}

  pelmora::Application *app() { return reinterpret_cast<pelmora::Application *>(this); }

  int workspace = 1;
  pelmora::EventBus *bus = nullptr;
  std::vector<std::string> statuses;
  std::string status_text;
  uint64_t status_time = 0;
  uint64_t now_ms = 0;  // the time a posted status message gets
  std::function<void()> status_listener;
  int animating = 0;
  std::vector<bool> relayouts;  // one entry per relayout: whether the swap chain was reset
  pelmora::ApplicationSettings settings;
  pelmora::ui::MainWindow *main_window = nullptr;
  pelmora::photo::EditSequence *sequence = nullptr;
  pelmora::Exporter *exporter = nullptr;
  std::vector<std::function<void(pelmora::Application *)>> after_render;
  std::vector<std::unique_ptr<pelmora::Plugin>> plugins;
  std::vector<corvane::Error> errors;  // reported, in order
};

}  // namespace pelmora_test
