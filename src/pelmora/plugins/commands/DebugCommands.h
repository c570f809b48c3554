// pelmora::plugins::commands::DebugCommands: developers' shortcuts and commands; for now the
// dump of the UI tree (F1), which acceptance scripts read to find controls.
#pragma once

#include "pelmora/plugin.h"

namespace pelmora::plugins::commands {

class DebugCommands : public Plugin {
 public:
  explicit DebugCommands(Application *app);
};

}  // namespace pelmora::plugins::commands
