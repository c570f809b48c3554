/*
 * Changes settings by key from a typed line. Both commands split the line into words, demand an
 * exact word count and look the key up in the settings registry. `set` then checks the range
 * before it lets the setting parse the text, and turns exceptions into an answer; `toggle` needs a
 * bool setting and flips it. The two share key_completions, which offers keys while the second
 * word is being typed.
 */
#include "pelmora/plugins/commands/ApplicationSettingsCommands.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "pelmora/application_services.h"
#include "pelmora/command_text.h"
#include "pelmora/settings.h"
#include "pelmora/value_text.h"

namespace pelmora::plugins::commands {

namespace {

// Leaves room beyond the three words `set` takes, so a line with a few words too many still fails
// the exact count.
constexpr size_t k_max_words = 32;

// The views refer to the text that was split, which must outlive this object.
struct Words {
  std::array<std::string_view, k_max_words> at;
  size_t count = 0;
};

Words split_words(const std::string &line) {
  Words w;
  w.count = split_string(line, ' ', w.at, false);
  return w;
}

// Compares whole keys, one setting after another; an unknown key gives null.
Setting *find_setting(Application *app, std::string_view key) {
  for (Setting *s : application_settings(app).settings())
    if (s->m_key == key) return s;
  return nullptr;
}

// Throws std::invalid_argument when a number lies outside the setting's range; other kinds
// are not looked at here.
void check_range(const Setting &setting, const std::string &text) {
  // Both limits are allowed values. The number is parsed here just for the check, and
  // set_from_string later parses the text again.
  if (auto *i = dynamic_cast<const IntSetting *>(&setting)) {
    const int v = parse_int(text);
    if (v < i->m_min || v > i->m_max)
      throw std::invalid_argument(fmt::format("{} is outside {} to {}", v, i->m_min, i->m_max));
  } else if (auto *f = dynamic_cast<const FloatSetting *>(&setting)) {
    const float v = parse_float(text);
    // Written as a negated "inside" test so that NaN is refused: each comparison with NaN is
    // false, so testing for "below or above" would let it pass.
    if (!(v >= f->m_min && v <= f->m_max))
      throw std::invalid_argument(fmt::format("{} is outside {} to {}", text, f->m_min, f->m_max));
  }
}

CommandResult no_setting() {
  spdlog::default_logger_raw()->error("no command matched");
  return {0, "no command matched", false};
}

// One completion per setting whose key begins with the second word, in registration order.
std::vector<Completion> key_completions(Command *command, const Words &w, Application *app, bool bools_only) {
  std::vector<Completion> out;
  if (w.count != 2) return out;
  const std::string_view word = w.at[0];
  const std::string_view prefix = w.at[1];
  for (Setting *s : application_settings(app).settings()) {
    if (bools_only && !dynamic_cast<BoolSetting *>(s)) continue;
    // A key shorter than the prefix compares unequal, so it is skipped without a length check.
    if (s->m_key.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string type = s->type_name();
    // The first word is repeated as it was typed. For "set ab" and a key "abc" the completion is
    // "set abc", displayed as "set abc <type>" with the setting's type name.
    out.push_back({command, fmt::format("{} {}", word, s->m_key), fmt::format("{} {} <{}>", word, s->m_key, type), type});
  }
  return out;
}

}  // namespace

SetCommand::SetCommand() : FunctionCommand(-1, "set") { accepts_arguments = true; }

CommandResult SetCommand::execute(const std::string &input, Application *app) {
  const Words w = split_words(input);
  // Exactly command, key and value, so a value cannot contain spaces.
  if (w.count != 3) return {1, "invalid syntax", false};
  spdlog::default_logger_raw()->info("try to set '{}' to '{}'", w.at[1], w.at[2]);
  Setting *setting = find_setting(app, w.at[1]);
  if (!setting) return no_setting();
  const std::string value(w.at[2]);
  try {
    // Has to run before set_from_string; an exception here leaves the setting untouched.
    check_range(*setting, value);
    setting->set_from_string(value);
  } catch (const std::invalid_argument &e) {
    spdlog::default_logger_raw()->error("invalid argument: {}", e.what());
    return {0, std::string("invalid argument: ") + e.what(), false};
  } catch (const std::exception &e) {
    // "number out of range" and the like: the setting keeps its value.
    spdlog::default_logger_raw()->error("invalid argument: {}", e.what());
    return {0, std::string("invalid argument: ") + e.what(), false};
  }
  return {0, "ok", true};
}

// Keys are completed for the second word; from the third word on, the base class answers.
std::vector<Completion> SetCommand::argument_completions(const std::string &input, Application *app) {
  const Words w = split_words(input);
  if (w.count <= 1) return {};
  if (w.count == 2) return key_completions(this, w, app, false);
  return FunctionCommand::argument_completions(input, app);
}

ToggleCommand::ToggleCommand() : FunctionCommand(-1, "toggle") { accepts_arguments = true; }

CommandResult ToggleCommand::execute(const std::string &input, Application *app) {
  const Words w = split_words(input);
  if (w.count != 2) return {1, "invalid syntax", false};
  spdlog::default_logger_raw()->info("try to toggle '{}'", w.at[1]);
  Setting *setting = find_setting(app, w.at[1]);
  if (!setting) return no_setting();
  // The cast doubles as the type check: null means that the key exists but its setting is not a
  // bool.
  auto *b = dynamic_cast<BoolSetting *>(setting);
  if (!b) return {0, "Setting is not of type bool", false};
  b->set(!b->get());
  return {0, "ok", true};
}

std::vector<Completion> ToggleCommand::argument_completions(const std::string &input, Application *app) {
  return key_completions(this, split_words(input), app, true);
}

ApplicationSettingsCommands::ApplicationSettingsCommands(Application *app_) : Plugin(app_, "ApplicationSettings") {
  commands.push_back(std::make_shared<SetCommand>());
  commands.push_back(std::make_shared<ToggleCommand>());
  auto print = std::make_shared<FunctionCommand>(-1, "print_settings");
  // Words after the name are accepted and ignored, as the callback never reads its input.
  print->accepts_arguments = true;
  print->set_callback([](const std::string &, Application *a) -> CommandResult {
    application_settings(a).dump();
    return {0, "ok", true};
  });
  commands.push_back(std::move(print));
}

}  // namespace pelmora::plugins::commands
