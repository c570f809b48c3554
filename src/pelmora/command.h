// Command: a named action typed into the command bar; FunctionCommand runs one function object.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/result.h"

namespace pelmora {

class Application;
class Command;

struct CommandResult {
  int32_t status = 0;  // 1 for the missing-callback answer
  std::string message;
  bool close = true;   // false keeps the command bar open on the message
};

// A failed command's answer: "Error", ": " and the message, the system error as
// "\nSystem error: N: text" and the reason as "\nReason: ...", each when present; the bar stays open.
CommandResult command_result(const corvane::Error &error);

enum MatchResult { NONE = 0, PARTIAL = 1, FULL = 2 };

struct Completion {
  Command *command;
  std::string text;
  std::string usage;
  std::string arguments;
};

class Command {
 public:
  virtual ~Command() = default;
  // `input` is the whole typed line, name included.
  virtual CommandResult execute(const std::string &input, Application *app) = 0;
  virtual MatchResult match(const std::string &input, Application *app) = 0;
  virtual std::vector<Completion> completions(const std::string &input, Application *app) = 0;
  virtual bool validate() = 0;
  virtual std::vector<Completion> argument_completions(const std::string &input, Application *app) = 0;
};

class FunctionCommand : public Command {
 public:
  using Callback = std::function<CommandResult(const std::string &input, Application *app)>;

  explicit FunctionCommand(int32_t context);
  FunctionCommand(int32_t context, std::string name);
  FunctionCommand(int32_t context, std::initializer_list<std::string> names);

  void add_name(const std::string &name);
  void set_callback(Callback callback);

  CommandResult execute(const std::string &input, Application *app) override;
  // NONE outside `context`; FULL when the input is one of the names, alone or followed by a
  // blank and arguments; else PARTIAL when it is a proper start of one. A name the input
  // only begins with ("rollback" for "rol") does not count.
  MatchResult match(const std::string &input, Application *app) override;
  std::vector<Completion> completions(const std::string &input, Application *app) override;
  bool validate() override;
  std::vector<Completion> argument_completions(const std::string &input, Application *app) override;

  int32_t context;  // workspace mask; -1 everywhere
  std::vector<std::string> names;
  bool accepts_arguments = false;
  Callback callback;
};

}  // namespace pelmora
