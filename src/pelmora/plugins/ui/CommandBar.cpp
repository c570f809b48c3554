/*
 * Opens a popup with a search field, matches its text against the commands gathered at
 * construction, and completes or runs them. input_event drives toggle; open wires the field to
 * process_input, complete_input and process_command, which all go through collect_completions and
 * so match by the same rules. m_bar is the bar in use, m_closing one that is dismissed but whose
 * popup has yet to be closed. Both are borrowed pointers, as the toolkit owns the popups.
 */
#include "pelmora/plugins/ui/CommandBar.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include <spdlog/spdlog.h>

#include "base/outside_text.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/ui/components/CommandBar.h"
#include "vunt/Gui.h"
#include "vunt/TextField.h"

namespace pelmora::plugins::ui {

namespace {

using commands::command_host;

// Compares the four modifier groups exactly, left and right keys alike, and ignores others such as
// Caps Lock. With Ctrl and Shift wanted, left Ctrl plus right Shift passes; adding Alt fails.
bool only(uint16_t mod, uint32_t wanted) {
  const uint32_t groups[] = {SDL_KMOD_SHIFT, SDL_KMOD_CTRL, SDL_KMOD_ALT, SDL_KMOD_GUI};
  for (uint32_t g : groups)
    if (bool(mod & g) != bool(wanted & g)) return false;
  return true;
}

// Names a command in log lines; one that has no names or is not a FunctionCommand gives an empty
// string.
const char *first_name(const Command &c) {
  if (auto *f = dynamic_cast<const FunctionCommand *>(&c)) return f->names.empty() ? "" : f->names.front().c_str();
  return "";
}

// Compares addresses without dereferencing p, so it may be asked about a popup that is already
// gone.
bool still_open(vunt::Gui &gui, const vunt::Popup *p) {
  return std::any_of(gui.popups.begin(), gui.popups.end(), [p](const auto &q) { return q.get() == p; });
}

}  // namespace

CommandBar::CommandBar(Application *app_) : Plugin(app_, "CommandBar") {
  event_mask = EVENT_INPUT_KEYBOARD;
  // The commands are gathered here, so a plugin has to be in the host's list, with its commands
  // added, before this constructor runs.
  for (Plugin *plugin : command_host(app).plugins()) {
    for (const std::shared_ptr<Command> &command : plugin->commands) {
      if (command && command->validate()) {
        m_commands.push_back(command);
      } else {
        spdlog::default_logger_raw()->critical("Not registering command, as it does not validate.");
      }
    }
  }
}

CommandBar::~CommandBar() {
  *m_alive = false;
  // The toolkit keeps the popup (also one being closed); nothing in it may call back into this plugin.
  for (pelmora::ui::components::CommandBar *bar : {m_bar, m_closing}) {
    if (!bar) continue;
    bar->on_close = nullptr;
    bar->m_search->on_submit = nullptr;
    bar->m_search->on_change = nullptr;
    bar->m_search->on_tab = nullptr;
  }
  m_closing = nullptr;
}

bool CommandBar::input_event(const SDL_Event &event) {
  if (event.type == SDL_EVENT_TEXT_INPUT) {
    // Toggles in both directions: a ":" typed while the bar is open closes it.
    if (event.text.text[0] == ':') {
      toggle();
      return true;
    }
    return false;
  }
  if (event.type != SDL_EVENT_KEY_DOWN) return false;
  const SDL_Keycode key = event.key.key;
  const uint16_t mod = event.key.mod;
  if ((key == SDLK_p && only(mod, SDL_KMOD_CTRL | SDL_KMOD_SHIFT)) || (key == SDLK_F3 && only(mod, 0))) {
    toggle();
    return true;
  }
  // Escape and Ctrl+C are claimed while a bar is open; otherwise they are reported as not handled.
  if (!m_bar) return false;
  if ((key == SDLK_ESCAPE && only(mod, 0)) || (key == SDLK_c && only(mod, SDL_KMOD_CTRL))) {
    dismiss();
    return true;
  }
  return false;
}

void CommandBar::toggle() {
  if (m_bar)
    dismiss();
  else
    open();
}

void CommandBar::open() {
  vunt::Gui *gui = command_host(app).gui();
  if (!gui) return;
  // A bar dismissed in this frame goes now: its deferred close would take the new one along.
  if (m_closing) {
    if (still_open(*gui, m_closing)) gui->close_popup(m_closing);
    m_closing = nullptr;
  }
  auto bar = std::make_unique<pelmora::ui::components::CommandBar>();
  // The address serves for comparison alone. on_close can arrive when m_bar already points to a
  // newer bar, so it has to tell which popup went.
  const void *identity = bar.get();
  bar->on_close = [this, identity] { closed_by_toolkit(identity); };
  m_bar = static_cast<pelmora::ui::components::CommandBar *>(gui->add_popup(std::move(bar)));
  vunt::TextField *search = m_bar->m_search;
  search->on_submit = [this] { process_command(); };
  search->on_change = [this] { process_input(); };
  search->on_tab = [this] { complete_input(); };
  search->focus();
  gui->request_redraw();
  input_layer = 1;
}

void CommandBar::closed_by_toolkit(const void *popup) {
  if (m_closing == popup) m_closing = nullptr;  // gone before its close came
  // A popup closed after a new one opened must not take the new one's state.
  if (m_bar != popup) return;
  m_bar = nullptr;
  input_layer = 0;
}

// Can run inside the field's own on_submit, by way of process_command, so the popup is closed in a
// callback after layout and not here. The state is reset at once, so a toggle in between opens a
// new bar.
void CommandBar::dismiss() {
  pelmora::ui::components::CommandBar *bar = m_bar;
  m_bar = nullptr;
  input_layer = 0;
  if (!bar) return;
  vunt::Gui *gui = command_host(app).gui();
  if (!gui) return;
  m_closing = bar;
  // The captured copy of alive outlives the plugin. It has to be tested first, because m_closing
  // is read through this.
  gui->prepend_post_layout_callback([this, alive = m_alive, gui, bar] {
    if (!*alive || m_closing != bar) return;  // gone already, or closed by a new opening
    m_closing = nullptr;
    if (still_open(*gui, bar)) bar->close();
  });
  // The callback waits for a layout, so one is requested.
  gui->request_relayout();
}

// Asks each command how it matches, then those that matched for their completions. completions and
// kinds grow in step: kinds[i] is the match of the command behind completions[i]. A command that
// throws is logged and the others carry on.
CommandBar::Collected CommandBar::collect_completions(const std::string &text) {
  spdlog::logger *log = spdlog::default_logger_raw();
  std::vector<std::pair<Command *, MatchResult>> listed;
  size_t full = 0;
  for (const std::shared_ptr<Command> &command : m_commands) {
    MatchResult m = NONE;
    try {
      m = command->match(text, app);
    } catch (const std::exception &e) {
      log->error("Command {} failed to match: {}", first_name(*command), e.what());
    }
    if (m == FULL) {
      log->trace("FULL: {}  from: {}", corvane::outside_text(text), first_name(*command));
      // Full matches go to the front, the latest first: A full, B partial, C full is listed as C,
      // A, B.
      listed.insert(listed.begin(), {command.get(), m});
      ++full;
    } else if (m == PARTIAL) {
      log->trace("PARTIAL: {}  from: {}", corvane::outside_text(text), first_name(*command));
      listed.push_back({command.get(), m});
    } else {
      log->trace("NONE: {}  from: {}", corvane::outside_text(text), first_name(*command));
    }
  }
  (void)full;
  Collected out;
  for (auto [command, kind] : listed) {
    // Recorded apart from the completions, so that runnable can still pick a full match that
    // offers none.
    if (kind == FULL) out.full.push_back(command);
    std::vector<Completion> offered;
    try {
      offered = command->completions(text, app);
    } catch (const std::exception &e) {
      log->error("Command {} failed to complete: {}", first_name(*command), e.what());
    }
    for (Completion &c : offered) {
      out.completions.push_back(std::move(c));
      out.kinds.push_back(kind);
    }
  }
  return out;
}

// Gives a length in bytes, valid for the first completion's text and compared without regard to
// case: "theme dark" and "theme light" give 6. A single completion gives its whole length, none
// gives 0.
size_t CommandBar::longest_common_prefix(const std::vector<Completion> &completions) {
  if (completions.empty()) return 0;
  spdlog::logger *log = spdlog::default_logger_raw();
  const std::string &first = completions.front().text;
  size_t n = first.size();
  for (size_t i = 1; i < completions.size(); ++i) {
    const std::string &t = completions[i].text;
    log->trace("processing: {}", corvane::outside_text(t));
    n = std::min(n, t.size());
    for (size_t j = 0; j < n; ++j) {
      if (std::tolower(static_cast<unsigned char>(first[j])) != std::tolower(static_cast<unsigned char>(t[j]))) {
        n = j;
        break;
      }
    }
  }
  log->trace("longest: {}", corvane::outside_text(first.substr(0, n)));
  return n;
}

// Tries in order: a completion of a full match that equals the text, the sole completion if its
// match is full, and the text as typed if one command matched in full and no full match offered a
// completion. With "theme " typed and "theme dark" and "theme light" on offer, none of these
// applies and nothing is run.
std::optional<Completion> CommandBar::runnable(const Collected &c, const std::string &text) {
  bool any_full = false;
  for (size_t i = 0; i < c.completions.size(); ++i) {
    if (c.kinds[i] != FULL) continue;
    any_full = true;
    if (c.completions[i].text == text) return c.completions[i];
  }
  if (c.completions.size() == 1 && c.kinds[0] == FULL) return c.completions[0];
  if (!any_full && c.full.size() == 1) return Completion{c.full.front(), text, {}, {}};
  return std::nullopt;
}

void CommandBar::process_input() {
  if (!m_bar) return;
  m_bar->m_status = 0;
  vunt::TextField &field = *m_bar->m_search;
  const Collected c = collect_completions(field.text);
  m_bar->set_commands(c.completions);
  spdlog::default_logger_raw()->trace("process_input(): num completions = {}", c.completions.size());
  if (c.completions.empty()) {
    field.hint_text.clear();
    return;
  }
  std::string best = c.completions.front().text;
  if (c.completions.size() > 1) best.resize(longest_common_prefix(c.completions));
  // With "theme d" typed and "theme dark" the single completion, the hint is "ark". The min keeps
  // substr from throwing when the shared part is shorter than the typed text.
  field.hint_text = best.substr(std::min(field.text.size(), best.size()));
}

void CommandBar::complete_input() {
  if (!m_bar) return;
  m_bar->m_status = 0;
  vunt::TextField &field = *m_bar->m_search;
  const Collected c = collect_completions(field.text);
  if (c.completions.empty()) return;
  std::string text = c.completions.front().text;
  // With "theme dark" and "theme light" on offer, the field becomes "theme " and the user types on
  // from where they differ.
  if (c.completions.size() > 1) text.resize(longest_common_prefix(c.completions));
  field.set_text(text);
  field.cursor = int32_t(field.text.size());
  field.hint_text.clear();
}

void CommandBar::process_command() {
  if (!m_bar) return;
  const std::string text = m_bar->m_search->text;
  spdlog::logger *log = spdlog::default_logger_raw();
  log->info("process_command(): {}", corvane::outside_text(text));
  const Collected c = collect_completions(text);
  if (c.completions.empty() && c.full.empty()) {
    log->info("no matches found: '{}'", corvane::outside_text(text));
    return;
  }
  const std::optional<Completion> chosen = runnable(c, text);
  if (!chosen) {
    log->info("no single command matches: '{}'", corvane::outside_text(text));
    return;
  }
  CommandResult result;
  try {
    // Runs the chosen text, which can be longer than the typed one: "theme d" with the sole full
    // completion "theme dark" executes the latter.
    result = chosen->command->execute(chosen->text, app);
  } catch (const std::exception &e) {
    log->error("Command {} failed: {}", first_name(*chosen->command), e.what());
    // close is false, so the bar stays open and shows the error.
    result = {1, std::string("Error: ") + e.what(), false};
  }
  // The command may have closed the bar (a workspace switch, a popup of its own).
  if (!m_bar) return;
  m_bar->set_results_text(result.message);
  m_bar->m_status = uint8_t(result.status);
  if (vunt::Gui *gui = command_host(app).gui()) gui->request_relayout();
  // Comes last because dismiss clears m_bar, which the lines above write through.
  if (result.close) dismiss();
}

}  // namespace pelmora::plugins::ui
