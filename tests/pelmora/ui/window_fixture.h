// A main window over a fake window system and the recording vector layer, with the test
// Application, its event bus and a plugin that writes down the workspace hooks it gets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pelmora/event_bus.h"
#include "pelmora/plugin.h"
#include "pelmora/ui/main_window.h"
#include "support/fake_window_system.h"
#include "test_application.h"

namespace pelmora_test {

class HookRecorder : public pelmora::Plugin {
 public:
  explicit HookRecorder(pelmora::Application *app) : Plugin(app, "HookRecorder") {
    event_mask = pelmora::EVENT_GROUP_WORKSPACE | pelmora::EVENT_GROUP_APP;
  }
  void e_workspace_entered_grid() override { hooks.push_back("entered grid"); }
  void e_workspace_entered_develop() override { hooks.push_back("entered develop"); }
  void e_workspace_entered_configuration() override { hooks.push_back("entered configuration"); }
  void e_workspace_switched(int from, int to) override {
    hooks.push_back("switched " + std::to_string(from) + " " + std::to_string(to));
  }
  void e_workspace_layout_changed() override { ++layouts; }
  void e_app_sequence_filter_changed() override { ++filter_changes; }
  void e_app_setting_changed(const pelmora::Setting *) override { ++setting_changes; }

  std::vector<std::string> hooks;  // the switching hooks, in order
  int layouts = 0;
  int filter_changes = 0;
  int setting_changes = 0;
};

struct WindowFixture {
  explicit WindowFixture(int width = 1200, int height = 800, int pixel_width = 1200, int pixel_height = 800) {
    system.width = width;
    system.height = height;
    system.pixel_width = pixel_width;
    system.pixel_height = pixel_height;
    test_app.bus = &bus;
    bus.set_plugins({&recorder});
    pelmora::ui::MainWindow::Options options;
    options.res_dir = std::string(PM_SOURCE_DIR) + "/res";
    options.window_system = &system;
    options.backend = vg::Backend::Recording;
    window = std::make_unique<pelmora::ui::MainWindow>(app(), nullptr, [] { return 0u; }, options);
    test_app.main_window = window.get();
    window->build_ui();
  }
  ~WindowFixture() { test_app.main_window = nullptr; }

  pelmora::Application *app() { return test_app.app(); }
  vunt::Gui &gui() { return *window->gui(); }
  // One frame: layout and draw into the recording layer.
  void frame() { window->render(0); }

  test_support::FakeWindowSystem system;
  TestApplication test_app;
  pelmora::EventBus bus{test_app.app()};
  HookRecorder recorder{test_app.app()};
  std::unique_ptr<pelmora::ui::MainWindow> window;
};

}  // namespace pelmora_test
