// pelmora::plugins::ui::ChangeTheme ("ChangeTheme"): the command "theme", which installs the
// modern or the blender theme, or switches the colour scheme to dark, light or auto.
#pragma once

#include <string>
#include <vector>

#include "pelmora/command.h"
#include "pelmora/plugin.h"

namespace pelmora::plugins::ui {

class ChangeThemeCommand : public FunctionCommand {
 public:
  ChangeThemeCommand();
  // The candidates that begin with the first argument; none without an argument.
  std::vector<Completion> argument_completions(const std::string &input, Application *app) override;

  std::vector<std::string> candidates{"modern", "blender", "dark", "light", "auto"};
};

// What the command does with a typed line.
CommandResult change_theme(const std::string &input, Application *app);

class ChangeTheme : public Plugin {
 public:
  explicit ChangeTheme(Application *app);
};

}  // namespace pelmora::plugins::ui
