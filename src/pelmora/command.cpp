#include "pelmora/command.h"

#include <fmt/format.h>

#include "pelmora/application_services.h"

namespace pelmora {

namespace {
// Whether the input is a start of the name, or the name followed by nothing or a blank. A name
// that the input merely begins with is no match: "rollback" does not run `rol`.
bool agrees(const std::string &input, const std::string &name) {
  const size_t n = std::min(input.size(), name.size());
  if (input.compare(0, n, name, 0, n) != 0) return false;
  return input.size() <= name.size() || input[name.size()] == ' ';
}
}  // namespace

CommandResult command_result(const corvane::Error &error) {
  std::string text = "Error";
  if (!error.message.empty()) text += ": " + error.message;
  if (error.system_error.value() != 0)
    text += fmt::format("\nSystem error: {}: {}", error.system_error.value(), error.system_error.message());
  if (!error.reason.empty()) text += "\nReason: " + error.reason;
  return {1, std::move(text), false};
}

FunctionCommand::FunctionCommand(int32_t context_) : context(context_) {}
FunctionCommand::FunctionCommand(int32_t context_, std::string name) : context(context_), names{std::move(name)} {}
FunctionCommand::FunctionCommand(int32_t context_, std::initializer_list<std::string> names_)
    : context(context_), names(names_) {}

void FunctionCommand::add_name(const std::string &name) { names.push_back(name); }
void FunctionCommand::set_callback(Callback cb) { callback = std::move(cb); }

CommandResult FunctionCommand::execute(const std::string &input, Application *app) {
  if (callback) return callback(input, app);
  return {1, fmt::format("No callback for command: {}", names.empty() ? std::string() : names.front()), true};
}

MatchResult FunctionCommand::match(const std::string &input, Application *app) {
  if (input.empty() || !(context & current_workspace(app))) return NONE;
  // Any name the input covers makes a full match, so that the alias "e" of "edit" runs.
  MatchResult result = NONE;
  for (const std::string &name : names) {
    if (!agrees(input, name)) continue;
    if (input.size() >= name.size()) return FULL;
    result = PARTIAL;
  }
  return result;
}

std::vector<Completion> FunctionCommand::completions(const std::string &input, Application *app) {
  std::vector<Completion> out;
  for (const std::string &name : names) {
    if (!agrees(input, name)) continue;
    if (input.size() < name.size()) {
      out.push_back({this, name, {}, {}});
    } else {
      for (Completion &c : argument_completions(input, app)) out.push_back(std::move(c));
    }
  }
  return out;
}

bool FunctionCommand::validate() { return !names.empty(); }

std::vector<Completion> FunctionCommand::argument_completions(const std::string &input, Application *) {
  return {{this, input, {}, {}}};
}

}  // namespace pelmora
