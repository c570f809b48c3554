/*
 * Builds two texts for the command bar: the keyboard shortcuts that apply at the moment, and the
 * version with the compiler used. The shortcut list is gathered afresh on each call from the
 * host's plugins, filtered by the current workspace and the chosen binding style. The compiler's
 * name and numbers are fixed at compile time.
 */
#include "pelmora/plugins/commands/HelpCommands.h"

#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "pelmora/application_services.h"
#include "pelmora/command.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/settings.h"

namespace pelmora::plugins::commands {

namespace {

#if defined(__clang__)
// Clang is tested first because it defines __GNUC__ too and would otherwise be reported as GCC.
constexpr const char *k_compiler = "Clang";
constexpr int k_compiler_version[3] = {__clang_major__, __clang_minor__, __clang_patchlevel__};
#elif defined(__GNUC__)
constexpr const char *k_compiler = "GCC";
constexpr int k_compiler_version[3] = {__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__};
#else
constexpr const char *k_compiler = "Unknown compiler";
constexpr int k_compiler_version[3] = {0, 0, 0};
#endif

}  // namespace

std::string keyboard_help_text(Application *app) {
  ApplicationSettings &settings = application_settings(app);
  const bool with_debug = settings.debug_help_keyboard_debug.get();
  const auto style = uint32_t(settings.bindings_type.get());
  const auto workspace = uint32_t(current_workspace(app));
  std::string text;
  for (Plugin *plugin : command_host(app).plugins()) {
    // The debug plugin's shortcuts are listed only when the setting asks for them.
    if (!with_debug && std::strcmp(plugin->name, "DebugCommands") == 0) continue;
    for (const std::shared_ptr<KeyboardShortcut> &shortcut : plugin->shortcuts) {
      // Context and binding types are bit sets, so one shared bit is enough for a shortcut or a
      // combination to count.
      if (!(shortcut->context & workspace)) continue;
      std::string keys;
      int listed = 0;
      for (uint8_t i = 0; i < shortcut->count; ++i) {
        const KeyCombination &c = shortcut->combinations[i];
        if (!(c.bindings_types & style)) continue;
        // `listed` counts the combinations that passed the filter, not the loop index. If the
        // second of three belongs to another style, the line reads "A, or C" with no stray
        // separator.
        if (listed++ > 0) keys += ", or ";
        keys += KeyboardShortcut::to_string(c);
      }
      // A shortcut with no combination in this style would give a line without keys, so it is left
      // out.
      if (listed == 0) continue;
      text += keys + ": " + shortcut->description + "\n";
    }
  }
  return text;
}

std::string version_text(Application *app) {
  const std::string version = command_host(app).version();
  const std::string toolchain = fmt::format("{} {}.{}.{}", k_compiler, k_compiler_version[0], k_compiler_version[1],
                                            k_compiler_version[2]);
  // Both names carry the same version and compiler; after a blank line the compiler stands once
  // more by itself.
  return fmt::format("Pelmora: {} ({})\n", version, toolchain) + fmt::format("Corvane: {} ({})\n", version, toolchain) +
         fmt::format("\n{} {}.{}.{}", k_compiler, k_compiler_version[0], k_compiler_version[1], k_compiler_version[2]);
}

HelpCommands::HelpCommands(Application *app_) : Plugin(app_, "HelpCommands") {
  event_mask = EVENT_INPUT_KEYBOARD;
  auto keyboard = std::make_shared<FunctionCommand>(-1, "help_keyboard");
  keyboard->set_callback([](const std::string &, Application *a) -> CommandResult {
    return {0, keyboard_help_text(a), false};
  });
  commands.push_back(std::move(keyboard));
  auto version = std::make_shared<FunctionCommand>(-1, std::initializer_list<std::string>{"version", "help_version"});
  version->set_callback([](const std::string &, Application *a) -> CommandResult {
    return {0, version_text(a), false};
  });
  commands.push_back(std::move(version));
}

}  // namespace pelmora::plugins::commands
