// pelmora::plugins::commands::CommandHost: what the command plugins ask of the running program;
// the Application answers, tests fake it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "pelmora/ExportSettings.h"

namespace corvane {
class ResourceTracker;
}
namespace vunt {
class DrawContext;
class Gui;
}  // namespace vunt

namespace pelmora {
class Application;
class Plugin;
namespace photo {
class Edit;
class EditSequence;
}  // namespace photo
}  // namespace pelmora

namespace pelmora::plugins::commands {

// What a command answers when the screen it acts on is not there (yet).
inline constexpr const char *k_not_available = "not available";

class CommandHost {
 public:
  using EditVisitor = std::function<void(const std::shared_ptr<pelmora::photo::Edit> &)>;

  virtual ~CommandHost() = default;

  // In creation order.
  virtual std::vector<Plugin *> plugins() = 0;
  // Null until the main window exists.
  virtual vunt::Gui *gui() = 0;
  virtual vunt::DrawContext *draw_context() = 0;

  // The develop workspace's edit there, else each selected grid tile in ascending tile order;
  // returns the number of visits.
  virtual int for_each_selected_edit(const EditVisitor &visit) = 0;
  // The develop edit in the develop workspace, else the grid's focused tile's; may be empty.
  virtual std::shared_ptr<pelmora::photo::Edit> focused_edit() = 0;
  // The edit the develop workspace shows, in any workspace; may be empty.
  virtual std::shared_ptr<pelmora::photo::Edit> develop_edit() = 0;
  // Null while no folder is open.
  virtual std::shared_ptr<pelmora::photo::EditSequence> sequence() = 0;

  // False when there is no exporter to take it.
  virtual bool queue_export(const std::shared_ptr<pelmora::photo::Edit> &edit, std::filesystem::path path,
                            const ExportSettings &settings) = 0;
  // Shows the workspace of that kind (1 grid, 2 develop, 4 configuration); false when it is not built.
  virtual bool show_workspace(int kind) = 0;
  // Opens the grid's album-export popup at the end of the Gui's next layout, so not while the
  // command bar still handles its key; false when the grid has none.
  virtual bool open_export_album_ui() = 0;
  virtual void request_quit() = 0;
  virtual void toggle_fullscreen() = 0;
  // Announces every photo and edit as unloaded and empties the sequence.
  virtual void close_sequence() = 0;
  // Scans the open folder again; the error of a folder that cannot be walked.
  virtual corvane::Result<corvane::Empty> rescan_sequence() = 0;

  virtual void print_job_status() = 0;
  virtual corvane::ResourceTracker *resource_tracker() = 0;
  virtual void save_jrs_snapshot() = 0;
  // Loads the effect shader files again (no build runs); an error when the renderer cannot
  // or a file does not compile.
  virtual corvane::Result<corvane::Empty> reload_shaders() = 0;
  // Logs the multiscale denoiser of each live engine data frame of the open sequence.
  virtual void log_denoisers() = 0;

  // The program's version text, e.g. "0.1.0 (a1b2c3d)".
  virtual std::string version() = 0;

  virtual void add_after_render_listener(std::function<void(Application *)> listener) = 0;
};

// The Application's host; tests define their own.
CommandHost &command_host(Application *app);

}  // namespace pelmora::plugins::commands
