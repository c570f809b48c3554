// pelmora::plugins::commands::HelpCommands: `help_keyboard` lists the shortcuts that work here
// and now; `version` gives the build's version lines.
#pragma once

#include <string>

#include "pelmora/plugin.h"

namespace pelmora::plugins::commands {

class HelpCommands : public Plugin {
 public:
  explicit HelpCommands(Application *app);
};

// One "A, or B: description\n" line per shortcut of the current workspace and binding style.
std::string keyboard_help_text(Application *app);
std::string version_text(Application *app);

}  // namespace pelmora::plugins::commands
