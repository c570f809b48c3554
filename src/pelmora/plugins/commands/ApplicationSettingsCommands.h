// pelmora::plugins::commands::ApplicationSettingsCommands: `set`, `toggle` and `print_settings`
// over the settings registry, with the setting keys as completions.
#pragma once

#include "pelmora/command.h"
#include "pelmora/plugin.h"

namespace pelmora::plugins::commands {

// `set KEY VALUE`: the value as the setting parses text; numbers outside the setting's range
// are refused, so that no limit of 0 or negative length reaches the code that divides or counts.
class SetCommand : public FunctionCommand {
 public:
  SetCommand();
  CommandResult execute(const std::string &input, Application *app) override;
  std::vector<Completion> argument_completions(const std::string &input, Application *app) override;
};

// `toggle KEY`: flips a bool setting.
class ToggleCommand : public FunctionCommand {
 public:
  ToggleCommand();
  CommandResult execute(const std::string &input, Application *app) override;
  std::vector<Completion> argument_completions(const std::string &input, Application *app) override;
};

class ApplicationSettingsCommands : public Plugin {
 public:
  explicit ApplicationSettingsCommands(Application *app);
};

}  // namespace pelmora::plugins::commands
