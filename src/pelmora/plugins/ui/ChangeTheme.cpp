/*
 * Carries out the typed theme command along two routes: modern and blender build a theme object
 * and hand it to the main window's gui, while light, dark and auto write a colour scheme into the
 * UISettings plugin. change_theme splits the line and picks the route; the command class binds it
 * as its callback and completes its argument.
 */
#include "pelmora/plugins/ui/ChangeTheme.h"

#include <array>
#include <memory>
#include <string_view>

#include "pelmora/application_services.h"
#include "pelmora/command_text.h"
#include "pelmora/logging.h"
#include "pelmora/plugins/ui/UISettings.h"
#include "pelmora/ui/main_window.h"
#include "vunt/BlenderTheme.h"
#include "vunt/ModernTheme.h"

namespace pelmora::plugins::ui {

namespace {

// Finds the plugin by its dynamic type. The pointer is borrowed from the plugin list; it is null
// if there is no such plugin, which change_theme reports as an error.
UISettings *find_ui_settings(Application *app) {
  for (const std::unique_ptr<Plugin> &p : plugin_list(app))
    if (auto *s = dynamic_cast<UISettings *>(p.get())) return s;
  return nullptr;
}

CommandResult install_theme(Application *app, const std::string &name, std::unique_ptr<vunt::Theme> theme) {
  log::pm().info("Change UI theme to {}", name);
  if (pelmora::ui::MainWindow *w = main_window(app)) {
    w->gui()->set_theme(std::move(theme));
    w->gui()->request_relayout();
  }
  return {0, "Theme changed", true};
}

}  // namespace

ChangeThemeCommand::ChangeThemeCommand() : FunctionCommand(-1, "theme") {
  accepts_arguments = true;
  set_callback(change_theme);
}

std::vector<Completion> ChangeThemeCommand::argument_completions(const std::string &input, Application *) {
  std::vector<Completion> out;
  if (count_command_arguments(input) <= 0) return out;
  const std::string prefix = get_command_argument(input, 0);
  for (const std::string &c : candidates) {
    // The size test keeps the substr below within the candidate. "theme d" leaves "dark", and
    // appending "ark" gives "theme dark".
    if (c.size() < prefix.size() || c.compare(0, prefix.size(), prefix) != 0) continue;
    out.push_back({this, input + c.substr(prefix.size()), "theme <theme>", "<theme>"});
  }
  return out;
}

CommandResult change_theme(const std::string &input, Application *app) {
  std::array<std::string_view, 8> parts;
  const size_t n = split_string(input, ' ', parts, false);
  // The command name is one of the two words, so a bare "theme", or one with extra arguments,
  // installs modern.
  if (n != 2) return install_theme(app, "modern", std::make_unique<vunt::ModernTheme>());
  const std::string argument(parts[1]);
  if (argument == "modern") return install_theme(app, argument, std::make_unique<vunt::ModernTheme>());
  if (argument == "blender") return install_theme(app, argument, std::make_unique<vunt::BlenderTheme>());
  // Null stands for no match, so a single test after the three comparisons catches an unknown
  // name. The static constants give the pointer something to refer to.
  const vunt::Colorscheme *scheme = nullptr;
  static constexpr vunt::Colorscheme k_light = vunt::Colorscheme::LIGHT, k_dark = vunt::Colorscheme::DARK,
                                     k_auto = vunt::Colorscheme::SYSTEM;
  if (argument == "light") scheme = &k_light;
  if (argument == "dark") scheme = &k_dark;
  if (argument == "auto") scheme = &k_auto;
  // With close false the command bar stays open and shows this message, though the status is 0.
  if (!scheme) return {0, "No such theme: " + argument, false};
  UISettings *settings = find_ui_settings(app);
  if (!settings) return {1, "The interface settings are missing", false};
  settings->ui_colorscheme.set(*scheme);
  return {0, "ok", true};
}

ChangeTheme::ChangeTheme(Application *app) : Plugin(app, "ChangeTheme") {
  commands.push_back(std::make_shared<ChangeThemeCommand>());
}

}  // namespace pelmora::plugins::ui
