/*
 * Stands in for the program around the command plugins: it answers their queries from fields the
 * test sets and records their requests in `calls` and `queued`. A map from application to host
 * lets command_host() find the right fake, so a host is entered on construction and removed last
 * on destruction. Plugins are added first and start_bus() comes after them, because the bus gets a
 * list taken at that moment.
 */
#include "fake_command_host.h"

#include <fstream>
#include <map>

#include <fmt/format.h>

#include "pelmora/plugins/commands/ApplicationCommands.h"
#include "pelmora/plugins/commands/ApplicationSettingsCommands.h"
#include "pelmora/plugins/commands/DebugCommands.h"
#include "pelmora/plugins/commands/DevelopCommands.h"
#include "pelmora/plugins/commands/ExportCommand.h"
#include "pelmora/plugins/commands/HelpCommands.h"
#include "pelmora/plugins/photo/AutoExporter.h"

namespace pm_test {

namespace {
// Built on first use, so it exists before the first host is entered. The hosts are not owned.
std::map<pelmora::Application *, FakeCommandHost *> &hosts() {
  static std::map<pelmora::Application *, FakeCommandHost *> h;
  return h;
}
}  // namespace

// Group 0x10 with `final` set gives "adjusted <name> 0x10 commit"; a null edit is written as "-".
void HookLog::e_edit_adjusted(EditRef edit, uint64_t groups, bool final) {
  log.push_back(fmt::format("adjusted {} {:#x}{}", edit ? edit->name : "-", groups, final ? " commit" : ""));
}
void HookLog::e_edit_leaving(EditRef edit) { log.push_back("leaving " + (edit ? edit->name : "-")); }

FakeCommandHost::FakeCommandHost() { hosts()[app()] = this; }
// The plugins go while the host can still be looked up, in case one needs it as it is destroyed.
FakeCommandHost::~FakeCommandHost() {
  added.clear();
  for (const auto &photo : photos_made) photo->edits.clear();
  // Keeps a later application at the same address from finding a dead host.
  hosts().erase(app());
}

void FakeCommandHost::add_command_plugins() {
  namespace cmd = pelmora::plugins::commands;
  pelmora::Application *a = app();
  added.push_back(std::make_unique<cmd::ApplicationCommands>(a));
  added.push_back(std::make_unique<cmd::ApplicationSettingsCommands>(a));
  added.push_back(std::make_unique<cmd::DevelopCommands>(a));
  added.push_back(std::make_unique<cmd::DebugCommands>(a, true));
  added.push_back(std::make_unique<cmd::ExportCommand>(a));
  added.push_back(std::make_unique<cmd::HelpCommands>(a));
  added.push_back(std::make_unique<pelmora::plugins::photo::AutoExporter>(a));
}

// The application gets a plain pointer to a bus the host owns. A plugin added after this call is
// not on the bus until it is called again.
void FakeCommandHost::start_bus() {
  bus = std::make_unique<pelmora::EventBus>(app());
  test_app.bus = bus.get();
  bus->set_plugins(plugins());
}

std::vector<pelmora::Plugin *> FakeCommandHost::plugins() {
  std::vector<pelmora::Plugin *> out{&hooks};
  for (auto &p : added) out.push_back(p.get());
  return out;
}

std::shared_ptr<pelmora::photo::Edit> FakeCommandHost::add_photo(const std::filesystem::path &folder,
                                                                const std::string &name) {
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // Photo is made.
  std::ofstream(folder / name) << "0123456789abcdef";
  auto photo = std::make_shared<pelmora::photo::Photo>(folder / name);
  auto edit = std::make_shared<pelmora::photo::Edit>(photo);
  edit->name = name;
  edit->path_utf8 = (folder / name).string();
  photo->edits.push_back(edit);
  photos_made.push_back(photo);
  if (seq) {
    seq->photos.push_back(photo);
    seq->edits.push_back(edit);
  }
  return edit;
}

// In workspace 2 the selection is ignored: three selected edits and one developed edit give one
// visit and the result 1, or 0 with nothing developed.
int FakeCommandHost::for_each_selected_edit(const EditVisitor &visit) {
  if (test_app.workspace == 2) {
    if (!developed) return 0;
    visit(developed);
    return 1;
  }
  for (const auto &e : selected) visit(e);
  return int(selected.size());
}

bool FakeCommandHost::queue_export(const std::shared_ptr<pelmora::photo::Edit> &edit, std::filesystem::path path,
                                   const pelmora::ExportSettings &settings) {
  if (!has_exporter) return false;
  queued.push_back({edit, std::move(path), settings});
  return true;
}

// Also changes what for_each_selected_edit() visits next.
bool FakeCommandHost::show_workspace(int kind) {
  if (!has_workspaces) return false;
  calls.push_back("workspace " + std::to_string(kind));
  test_app.workspace = kind;
  return true;
}

bool FakeCommandHost::open_export_album_ui() {
  if (!has_workspaces) return false;
  calls.push_back("album ui");
  return true;
}

void FakeCommandHost::close_sequence() {
  calls.push_back("close sequence");
  seq.reset();
}

// The call is recorded even when the result is an error, but the two hooks fire only on success
// and with a bus running.
corvane::Result<corvane::Empty> FakeCommandHost::rescan_sequence() {
  calls.push_back("rescan");
  if (rescan_result && bus) {
    bus->e_app_sequence_unloading();
    bus->e_app_sequence_changed();
  }
  return rescan_result;
}

corvane::Result<corvane::Empty> FakeCommandHost::reload_shaders() {
  calls.push_back("reload shaders");
  if (reload_fails) return corvane::Error("gpu", "not available");
  return corvane::Empty{};
}

}  // namespace pm_test

namespace pelmora::plugins::commands {
// Throws std::out_of_range when no live host belongs to `app`.
CommandHost &command_host(Application *app) { return *pm_test::hosts().at(app); }
}  // namespace pelmora::plugins::commands
