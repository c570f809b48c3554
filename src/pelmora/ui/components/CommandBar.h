// pelmora::ui::components::CommandBar: the command bar's popup: a search field above a scrolled
// text that lists the completions while typing and a command's message after it ran.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pelmora/command.h"
#include "vunt/Popup.h"

namespace vunt {
class Label;
class Scroller;
class TextField;
}  // namespace vunt

namespace pelmora::ui::components {

class CommandBar : public vunt::Popup {
 public:
  CommandBar();
  ~CommandBar() override;

  // The popup's size follows the window: at least 30 % of it (300 units or more), at most 60 % high.
  void layout(vunt::LayoutContext &ctx, int pass) override;

  // Shows each completion's text on a line of its own; an empty list shows nothing.
  void set_commands(const std::vector<Completion> &entries);
  void set_results_text(std::string text);
  const std::string &results_text() const { return m_results_text; }
  const std::vector<Completion> &entries() const { return m_entries; }

  vunt::TextField *m_search;
  vunt::Scroller *m_results_scroller;
  vunt::Label *m_results;
  uint8_t m_status = 0;  // of the last command run from the bar; 0 while typing
  vunt::vec2 fitted_minimum{0, 0};  // of the last layout

 private:
  std::vector<Completion> m_entries;
  std::string m_results_text;
};

}  // namespace pelmora::ui::components
