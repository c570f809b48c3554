/*
 * Carries adjustments from one edit to others through named buffers, and between edits and stored
 * presets. The commands, shortcuts and copy dialog end in copy, paste, load or store; the first
 * three work on the buffer named by m_current_buffer, while store reads the focused edit directly.
 * Masks of adjustment groups decide what is taken over. Paste and load, which change edits, both
 * finish by adopting a copied white balance and then announcing the change on the event bus.
 */
#include "pelmora/plugins/photo/AdjustmentYanker.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/application.h"
#include "pelmora/command.h"
#include "pelmora/command_text.h"
#include "pelmora/event_bus.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Button.h"
#include "vunt/Checkbox.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/PieMenu.h"
#include "vunt/Popup.h"
#include "vunt/Theme.h"

namespace pelmora::plugins::photo {

namespace {

namespace groups = corvane::adjustment_groups;

constexpr int32_t k_grid_and_develop = 3;

corvane::Error no_edit() { return corvane::Error("preset", "No edit selected", 0); }

// "name preset": the preset's name, or nothing for any other count of words.
std::optional<std::string> only_argument(const std::string &line) {
  std::array<std::string_view, 8> words;
  if (split_string(line, ' ', words, false) != 2) return std::nullopt;
  // For "store warm" this is "warm". The word is copied into a string of its own, so the result
  // does not depend on the line.
  return std::string(words[1]);
}

struct Section {
  const char *label;
  const char *icon;
  uint64_t mask;
};
// open_copy_dialog builds its menu and runs its loop for exactly four sections, so a new entry
// here needs both counts changed there.
constexpr Section k_sections[] = {
    {"Quality\n&\nDetail", "\U000F00B5", groups::QUALITY_AND_DETAIL},
    {"Color\nCorrection", "\U000F05A8", groups::COLOR_CORRECTION},
    {"Crop\n&\nStraighten", "\U000F0696", groups::CROP_AND_STRAIGHTEN},
    {"Style", "\U000F03D8", groups::STYLE},
};

vunt::GridLayoutSpec grid(int columns, int rows, float margin, float column_gap, float row_gap) {
  vunt::GridLayoutSpec d;
  d.columns = columns;
  d.rows = rows;
  for (float &p : d.paddings) p = margin;
  d.gaps[0] = column_gap;
  d.gaps[1] = row_gap;
  return d;
}

}  // namespace

AdjustmentYanker::AdjustmentYanker(Application *app_) : Plugin(app_, "AdjustmentYanker") {
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_GROUP_EDIT;
  struct CopyCommand {
    std::initializer_list<std::string> names;
    uint64_t mask;
  };
  const CopyCommand copies[] = {{{"copya", "copy_all"}, groups::ALL_GROUPS},
                                {{"copyc", "copy_correction"}, groups::COLOR_CORRECTION},
                                {{"copy_crop"}, groups::CROP_AND_STRAIGHTEN},
                                {{"copys", "copy_style"}, groups::STYLE}};
  for (const CopyCommand &c : copies) {
    auto command = std::make_shared<FunctionCommand>(k_grid_and_develop, c.names);
    command->accepts_arguments = true;
    // The mask is captured by value because the copies table is gone once the constructor returns,
    // while the callback lives on with the command.
    command->set_callback([this, mask = c.mask](const std::string &, Application *) -> CommandResult {
      copy(m_current_buffer, mask);
      return {0, "ok", true};
    });
    commands.push_back(std::move(command));
  }
  auto paste_command = std::make_shared<FunctionCommand>(k_grid_and_develop, "paste");
  paste_command->accepts_arguments = true;
  paste_command->set_callback([this](const std::string &, Application *) -> CommandResult {
    paste(m_current_buffer, groups::ALL_GROUPS);
    return {0, "ok", true};
  });
  commands.push_back(std::move(paste_command));
  using PresetAction = corvane::Result<void> (AdjustmentYanker::*)(const std::string &);
  // Both commands take one preset name and return the same result type, so one callback serves
  // them through a member pointer.
  for (const auto &[name, action] : {std::pair<const char *, PresetAction>{"load", &AdjustmentYanker::load},
                                     std::pair<const char *, PresetAction>{"store", &AdjustmentYanker::store}}) {
    auto command = std::make_shared<FunctionCommand>(k_grid_and_develop, name);
    command->accepts_arguments = true;
    command->set_callback([this, action](const std::string &line, Application *) -> CommandResult {
      const std::optional<std::string> preset = only_argument(line);
      if (!preset) return {0, "Too many arguments.", false};
      const corvane::Result<void> done = (this->*action)(*preset);
      if (!done) return command_result(done.error());
      return {0, "ok", true};
    });
    commands.push_back(std::move(command));
  }

  shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      k_grid_and_develop, "Paste",
      std::initializer_list<KeyCombination>{{4, 0, KEY_BY_KEYCODE, SDLK_p, {}},
                                            {3, SDL_KMOD_CTRL, KEY_BY_KEYCODE, SDLK_v, {}}},
      [this](Application *) { paste(m_current_buffer, groups::ALL_GROUPS); }));
  shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      k_grid_and_develop, "Copy...",
      std::initializer_list<KeyCombination>{{2, SDL_KMOD_CTRL, KEY_BY_KEYCODE, SDLK_c, {}}},
      [this](Application *) { open_copy_dialog(); }));
}

// Without a focused edit the buffer keeps what it held, so an earlier copy can still be pasted.
void AdjustmentYanker::copy(const std::string &name, uint64_t mask) {
  const std::shared_ptr<pelmora::photo::Edit> edit = app->get_focused_edit();
  if (!edit) return;
  corvane::AdjustmentsModel &buffer = m_buffers[name];
  // Reset first, so that a copy replaces the former one: groups from an earlier copy must not be
  // pasted along with the new ones.
  buffer.reset();
  buffer.copy_groups_from(*edit->adjustments, mask);
}

void AdjustmentYanker::paste(const std::string &name, uint64_t mask) {
  // Looked up with find, since indexing the map would create an empty buffer for a name that was
  // never copied to.
  const auto it = m_buffers.find(name);
  if (it == m_buffers.end()) return;
  const corvane::AdjustmentsModel &buffer = it->second;
  // Limits the paste to groups the buffer has modified. If those are just the crop groups,
  // ALL_GROUPS narrows to them and the other groups of the selected edits are left alone.
  const uint64_t pasted = mask & buffer.m_modified_groups;
  app->for_each_selected_edit([&](const std::shared_ptr<pelmora::photo::Edit> &edit) {
    edit->adjustments->copy_groups_from(buffer, pasted);
    // Runs after the copy, because it works on the white balance now in the edit, and before the
    // event, so that listeners find the finished values.
    if (pasted & groups::WHITE_BALANCE) edit->adopt_copied_white_balance(edit->adjustments.get());
    if (app->event_bus) app->event_bus->e_edit_adjusted(edit, pasted, true);
  });
}

corvane::Result<void> AdjustmentYanker::load(const std::string &name) {
  const std::shared_ptr<pelmora::photo::Edit> edit = app->get_focused_edit();
  if (!edit) return no_edit();
  corvane::Result<pelmora::photo::Preset> preset = app->presets.load_preset(name);
  // Returning here, before the buffer is touched, means a preset that fails to load changes
  // neither the buffer nor the edit.
  if (!preset) return std::move(preset).error();
  corvane::AdjustmentsModel &buffer = m_buffers[m_current_buffer];
  const corvane::AdjustmentsModel &held = preset.value().adjustments;
  // The preset goes through the current buffer, so a later paste can apply it to other edits. The
  // mask below is read from the buffer after this copy, not from the preset.
  buffer.copy_groups_from(held, held.m_modified_groups);
  const uint64_t mask = buffer.m_modified_groups;
  edit->adjustments->copy_groups_from(buffer, mask);
  if (mask & groups::WHITE_BALANCE) edit->adopt_copied_white_balance(edit->adjustments.get());
  if (app->event_bus) app->event_bus->e_edit_adjusted(edit, mask, true);
  return {};
}

corvane::Result<void> AdjustmentYanker::store(const std::string &name) {
  const std::shared_ptr<pelmora::photo::Edit> edit = app->get_focused_edit();
  if (!edit) return no_edit();
  // Group mask 0: the groups changed on this edit.
  corvane::Result<void> saved = app->presets.save_preset(name, *edit->adjustments, 0);
  // Listeners hear of changed presets only once the save has succeeded.
  if (!saved) return saved;
  if (app->event_bus) app->event_bus->e_app_presets_changed();
  return {};
}

// Builds the popup, hands it to the GUI and returns a plain pointer to it, or null when there is
// no main window. The popup owns its widgets, so the button actions hold plain pointers to them.
vunt::Popup *AdjustmentYanker::open_copy_dialog() {
  pelmora::ui::MainWindow *w = app->main_window.get();
  if (!w) return nullptr;
  auto popup = std::make_unique<vunt::Popup>();
  popup->popup_flags = vunt::Popup::CLOSE_ON_OUTSIDE;
  popup->layout_object = vunt::make_grid_layout(grid(1, 2, 0, 6, 20));
  vunt::Popup *p = popup.get();

  auto *menu = p->emplace<vunt::PieMenu>(4, 80.0f, 180.0f);
  for (int i = 0; i < 4; ++i) {
    const Section &s = k_sections[i];
    vunt::PieMenu::Item item;
    item.label = s.label;
    item.icon = s.icon;
    item.toggle = true;
    item.value = s.mask;
    // A section starts selected only if all of its groups were remembered: for a mask of binary
    // 110, a remembered 010 is not enough.
    item.selected = (m_remembered_selection & s.mask) == s.mask;
    menu->set_item(i, std::move(item));
  }
  auto *row = p->emplace<vunt::Container>();
  row->layout_object = vunt::make_grid_layout(grid(2, 1, 6, 20, 6));
  auto *remember = row->emplace<vunt::Checkbox>("Remember selection", m_remembered_selection != 0);
  auto *copy_all = row->emplace<vunt::Button>("\U000F012D", "Copy All");
  if (const vunt::Theme *theme = w->gui()->theme.get()) {
    // Keeps the accent's lower three bytes and replaces the top one: 0xff3366cc becomes
    // 0x323366cc.
    copy_all->color = (theme->accent_color & 0x00ffffffu) | 0x32000000u;
    copy_all->has_color = true;
  }
  // Copies everything whatever the menu shows, and leaves the remembered selection as it was.
  copy_all->on_click = [this, p] {
    copy(m_current_buffer, groups::ALL_GROUPS);
    p->close();
  };

  vunt::PieMenu::Item go;
  go.label = "Copy!";
  go.icon = "\U000F018F";
  go.accent = true;
  go.action = [this, p, menu, remember] {
    uint64_t bits = 0;
    // Stops short of the last item, which is the Copy! entry itself: with four sections and Copy!,
    // i runs from 0 to 3.
    for (int i = 0; i + 1 < menu->item_count(); ++i)
      if (menu->item(i).selected) bits |= menu->item(i).value;
    // With nothing selected the section items shake and the popup stays open; copying with an
    // empty mask would only reset the buffer.
    if (bits == 0) {
      for (int i = 0; i + 1 < menu->item_count(); ++i)
        if (vunt::Component *c = menu->item_component(i)) c->shake(1);
      return;
    }
    copy(m_current_buffer, bits);
    // bits is not zero here, and a non-zero remembered selection is what makes the checkbox start
    // ticked next time.
    if (remember->checked) m_remembered_selection = bits;
    p->close();
  };
  // Has to be added after the sections, since the action's loops leave out whichever item is last.
  menu->add_item(std::move(go));

  w->gui()->place_at_mouse(*p);
  w->set_popup(p, this);
  // Moving the unique_ptr passes on ownership but not the object's address, so p and the copies
  // held by the actions still point to the popup.
  w->gui()->add_popup(std::move(popup));
  return p;
}

}  // namespace pelmora::plugins::photo
