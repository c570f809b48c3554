// pelmora::plugins::commands::DevelopCommands: quarter turns, resets of adjustment groups, and
// the next and previous photo, on the selected edits.
#pragma once

#include "pelmora/plugin.h"

namespace pelmora::plugins::commands {

class DevelopCommands : public Plugin {
 public:
  explicit DevelopCommands(Application *app);
};

}  // namespace pelmora::plugins::commands
