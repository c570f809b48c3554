// pelmora::preferences_folder: the per-user folder that holds the settings, the log and crash reports.
#pragma once

#include <string>

#include "base/result.h"

namespace pelmora {

// "$XDG_DATA_HOME/Brightfold/Pelmora/", else "$HOME/.local/share/Brightfold/Pelmora/", made
// when missing (each new folder private to the user). A variable that is empty or not an
// absolute path counts as unset, as the XDG rules say; without a usable HOME the account's
// home folder is taken. The error says which folder could not be made and why.
corvane::Result<std::string> find_preferences_folder();

// The same, empty when no folder can be found or made.
std::string preferences_folder();

}  // namespace pelmora
