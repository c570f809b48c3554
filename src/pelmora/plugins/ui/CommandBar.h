// pelmora::plugins::ui::CommandBar: opens the command bar on ":", Ctrl+Shift+P or F3, lists the
// completions of what is typed, completes on Tab and runs the command on Return.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pelmora/command.h"
#include "pelmora/plugin.h"

namespace pelmora::ui::components {
class CommandBar;
}

namespace pelmora::plugins::ui {

class CommandBar : public Plugin {
 public:
  struct Collected {
    std::vector<Completion> completions;
    std::vector<MatchResult> kinds;  // per completion: how its command matched
    std::vector<Command *> full;     // the commands that matched in full, newest first
  };

  // Takes the snapshot of the valid commands of every plugin made so far: make it last.
  explicit CommandBar(Application *app);
  ~CommandBar() override;

  bool input_event(const SDL_Event &event) override;
  bool is_open() const { return m_bar != nullptr; }
  void open();
  void dismiss();

  // The completions of the FULL matches first, newest registered first, then those of the
  // PARTIAL ones in registration order. A command that throws offers nothing.
  Collected collect_completions(const std::string &text);
  // In bytes, comparing letters without regard to ASCII case; 0 for an empty list.
  static size_t longest_common_prefix(const std::vector<Completion> &completions);
  // What Return runs: a completion whose text is the typed text and whose command matched in
  // full, else the only completion when its command matched in full, else the one command that
  // matched in full but offers nothing for its arguments (with the typed text, so that it says
  // what is wrong with them). Nothing otherwise, so that a start of a name ("seg", "res") runs
  // nothing.
  static std::optional<Completion> runnable(const Collected &collected, const std::string &text);

  // The text field's callbacks.
  void process_input();
  void complete_input();
  void process_command();

  pelmora::ui::components::CommandBar *m_bar = nullptr;
  // A dismissed bar whose popup closes after the next layout.
  pelmora::ui::components::CommandBar *m_closing = nullptr;
  // False once this plugin is gone: a close it left for after the next layout then does nothing.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  std::vector<std::shared_ptr<Command>> m_commands;

 private:
  void toggle();
  void closed_by_toolkit(const void *popup);
};

}  // namespace pelmora::plugins::ui
