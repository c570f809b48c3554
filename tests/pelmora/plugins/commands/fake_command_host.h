// A CommandHost for the command plugins' tests: selections, exports, workspaces and calls are
// what the test sets and reads; hooks go through a real event bus to a recording plugin.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pelmora/ExportSettings.h"
#include "pelmora/command.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "test_application.h"

namespace pm_test {

// Records the hooks it hears as text.
struct HookLog : pelmora::Plugin {
  explicit HookLog(pelmora::Application *app) : Plugin(app, "HookLog") {
    event_mask = pelmora::EVENT_GROUP_APP | pelmora::EVENT_GROUP_EDIT | pelmora::EVENT_GROUP_DEVELOP;
  }
  void e_edit_adjusted(EditRef edit, uint64_t groups, bool final) override;
  void e_edit_leaving(EditRef edit) override;
  void e_develop_next_photo() override { log.push_back("next"); }
  void e_develop_previous_photo() override { log.push_back("previous"); }
  void e_app_sequence_unloading() override { log.push_back("unloading"); }
  void e_app_sequence_changed() override { log.push_back("changed"); }
  void e_app_setting_changed(const pelmora::Setting *s) override { log.push_back("setting " + s->m_key); }
  std::vector<std::string> log;
};

struct FakeCommandHost : pelmora::plugins::commands::CommandHost {
  struct Queued {
    std::shared_ptr<pelmora::photo::Edit> edit;
    std::filesystem::path path;
    pelmora::ExportSettings settings;
  };

  FakeCommandHost();
  ~FakeCommandHost() override;

  pelmora::Application *app() { return test_app.app(); }
  // Every command plugin in the program's order, the crash commands included, added.
  void add_command_plugins();
  // Makes the bus after the plugins the test adds, with the hook log first.
  void start_bus();
  // A photo file (16 bytes) in `folder` with one edit, added to the sequence when there is one.
  std::shared_ptr<pelmora::photo::Edit> add_photo(const std::filesystem::path &folder, const std::string &name);

  std::vector<pelmora::Plugin *> plugins() override;
  vunt::Gui *gui() override { return gui_ptr; }
  vunt::DrawContext *draw_context() override { return nullptr; }
  int for_each_selected_edit(const EditVisitor &visit) override;
  std::shared_ptr<pelmora::photo::Edit> focused_edit() override { return focused; }
  std::shared_ptr<pelmora::photo::Edit> develop_edit() override { return developed; }
  std::shared_ptr<pelmora::photo::EditSequence> sequence() override { return seq; }
  bool queue_export(const std::shared_ptr<pelmora::photo::Edit> &edit, std::filesystem::path path,
                    const pelmora::ExportSettings &settings) override;
  bool show_workspace(int kind) override;
  bool open_export_album_ui() override;
  void request_quit() override { calls.push_back("quit"); }
  void toggle_fullscreen() override { calls.push_back("fullscreen"); }
  void close_sequence() override;
  corvane::Result<corvane::Empty> rescan_sequence() override;
  void print_job_status() override { calls.push_back("jobs"); }
  corvane::ResourceTracker *resource_tracker() override { return nullptr; }
  void save_jrs_snapshot() override { calls.push_back("snapshot"); }
  corvane::Result<corvane::Empty> reload_shaders() override;
  void log_denoisers() override { calls.push_back("denoisers"); }
  std::string version() override { return "1.2.3 (abcdef0)"; }
  void add_after_render_listener(std::function<void(pelmora::Application *)> listener) override {
    after_render.push_back(std::move(listener));
  }

  pelmora_test::TestApplication test_app;
  HookLog hooks{test_app.app()};
  std::unique_ptr<pelmora::EventBus> bus;
  std::vector<std::unique_ptr<pelmora::Plugin>> added;  // in creation order
  // Every photo add_photo made: the host breaks their cycles with their edits when it goes.
  std::vector<std::shared_ptr<pelmora::photo::Photo>> photos_made;
  vunt::Gui *gui_ptr = nullptr;
  std::vector<std::shared_ptr<pelmora::photo::Edit>> selected;  // in tile order
  std::shared_ptr<pelmora::photo::Edit> focused, developed;
  std::shared_ptr<pelmora::photo::EditSequence> seq;
  bool has_exporter = true;
  bool has_workspaces = true;
  bool reload_fails = false;
  corvane::Result<corvane::Empty> rescan_result;
  std::vector<Queued> queued;
  std::vector<std::string> calls;
  std::vector<std::function<void(pelmora::Application *)>> after_render;
};

}  // namespace pm_test
