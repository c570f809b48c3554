/*
 * Turns text commands into changes of the selected edits: quarter turns, resets of adjustment
 * groups, and steps to the next or previous photo. Turns and resets go as actions through
 * on_selected, which has the command host run them on each selected edit. An action changes its
 * edit first and announces it on the event bus last, because a listener such as
 * Develop::e_edit_adjusted reads the adjustments when it is told. The two steps only send an
 * event.
 */
#include "pelmora/plugins/commands/DevelopCommands.h"

#include <functional>
#include <memory>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/command.h"
#include "pelmora/command_text.h"
#include "pelmora/application_services.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/commands/CommandHost.h"

namespace pelmora::plugins::commands {

namespace {

using EditAction = std::function<void(const std::shared_ptr<photo::Edit> &)>;

void announce(Application *app, const std::shared_ptr<photo::Edit> &edit, uint64_t groups) {
  if (EventBus *bus = event_bus(app)) bus->e_edit_adjusted(edit, groups, true);
}

// Runs `action` on each selected edit: "ok", or "No edit selected" when there was none.
FunctionCommand::Callback on_selected(EditAction action) {
  // The action is moved into the callback, which outlives this call and may run many times.
  return [action = std::move(action)](const std::string &, Application *app) -> CommandResult {
    const int visited = command_host(app).for_each_selected_edit(action);
    if (visited == 0) return {0, "No edit selected", false};
    return {0, "ok", true};
  };
}

std::shared_ptr<FunctionCommand> edit_command(std::initializer_list<std::string> names, EditAction action) {
  auto c = std::make_shared<FunctionCommand>(3, names);
  c->set_callback(on_selected(std::move(action)));
  return c;
}

}  // namespace

DevelopCommands::DevelopCommands(Application *app_) : Plugin(app_, "DevelopCommands") {
  event_mask = EVENT_INPUT_KEYBOARD;
  Application *a = app;
  // `a` is captured because an action receives only the edit, while announce needs the application
  // to find the bus.
  commands.push_back(edit_command({"rotate_left", "rol"}, [a](const std::shared_ptr<photo::Edit> &edit) {
    edit->rotate_left();
    announce(a, edit, corvane::adjustment_groups::ORIENTATION);
  }));
  commands.push_back(edit_command({"rotate_right", "ror"}, [a](const std::shared_ptr<photo::Edit> &edit) {
    edit->rotate_right();
    announce(a, edit, corvane::adjustment_groups::ORIENTATION);
  }));

  struct ResetRow {
    const char *suffixes;
    uint64_t groups;
  };
  // Each suffix adds one more name to the same command, so "_color_correction|_cc" gives
  // reset_color_correction and reset_cc. The masks pick groups by bit: 0x380 is bits 7 to 9, the
  // same bits for which Develop::e_edit_adjusted adjusts the zoom.
  static constexpr ResetRow k_resets[] = {
      {"|_all", 0xffffff}, {"_crop", 0x380}, {"_color_correction|_cc", 0x38}, {"_style", 0x1ffc00}, {"_quality", 0x7}};
  for (const ResetRow &row : k_resets) {
    auto c = std::make_shared<FunctionCommand>(3);
    for (const std::string &suffix : split_string_to_list(row.suffixes, '|', true)) c->add_name("reset" + suffix);
    const uint64_t groups = row.groups;
    c->set_callback(on_selected([a, groups](const std::shared_ptr<photo::Edit> &edit) {
      edit->adjustments->reset_groups(groups);
      // Lens correction is switched off on the photo itself, in addition to the reset of the
      // edit's own adjustments.
      if (groups & corvane::adjustment_groups::LENS_CORRECTIONS) edit->photo->disable_lens_correction();
      edit->fill_source_illuminant(edit->adjustments.get(), false);
      announce(a, edit, groups);
    }));
    commands.push_back(std::move(c));
  }

  auto next = std::make_shared<FunctionCommand>(2, "next");
  next->set_callback([](const std::string &, Application *app) -> CommandResult {
    if (EventBus *bus = event_bus(app)) bus->e_develop_next_photo();
    return {0, "ok", true};
  });
  commands.push_back(std::move(next));
  auto previous = std::make_shared<FunctionCommand>(2, std::initializer_list<std::string>{"previous", "prev"});
  previous->set_callback([](const std::string &, Application *app) -> CommandResult {
    if (EventBus *bus = event_bus(app)) bus->e_develop_previous_photo();
    return {0, "ok", true};
  });
  commands.push_back(std::move(previous));
}

}  // namespace pelmora::plugins::commands
