// The start-up check that reports key combinations two plugins bind in the same workspace.
#pragma once

#include <vector>

namespace pelmora {

class Plugin;

// Logs "Conflicting keybindings in: {} and {}: {}" once per conflicting pair of
// combinations; both bindings stay active. Returns the number of conflicts.
int check_keybinding_conflicts(const std::vector<Plugin *> &plugins);

}  // namespace pelmora
