// pelmora::plugins::commands::ApplicationCommands: workspaces, quit, the Blender-like bindings,
// moving rejected photos aside, and full screen (also on F11 and Alt+Return).
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "pelmora/command.h"
#include "pelmora/plugin.h"

namespace pelmora::plugins::commands {

class ApplicationCommands : public Plugin {
 public:
  explicit ApplicationCommands(Application *app);
};

// Moves every photo whose edits are all marked rejected, with its sidecar, into "rejected"
// beside it. A name already there is never replaced, and a photo whose sidecar cannot follow
// goes back where it was. Closes the sequence afterwards.
CommandResult move_rejected(Application *app);

// Renames without ever replacing what is at `to`.
corvane::Result<corvane::Empty> rename_no_replace(const std::filesystem::path &from, const std::filesystem::path &to);

}  // namespace pelmora::plugins::commands
