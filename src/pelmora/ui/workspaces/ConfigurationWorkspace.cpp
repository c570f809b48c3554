/*
 * Builds the settings screen from two columns, the scrolled settings list and the help pane, and
 * keeps the pane in step with the list. The panel's on_hover leads to describe, which sets the
 * title, chips, help text and details and then asks the Gui for a new layout. The six tag buttons
 * are made once and afterwards move between their Chip slot and the chip row, so the row and the
 * grid's column count must change together. The constructor already calls describe, so a window
 * passed to it must have its Gui by then.
 */
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"

#include <fmt/format.h>

#include "pelmora/setting.h"
#include "pelmora/ui/components/CaptionText.h"
#include "pelmora/ui/components/SimpleConfigurationPanel.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Button.h"
#include "vunt/GridLayout.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"
#include "vunt/Scroller.h"

namespace pelmora::ui::workspaces {

namespace {
constexpr int k_larger_text = 3;

struct ChipSpec {
  uint8_t tag;
  const char *text;
  // For example, 0xff3d3d99 is alpha ff, blue 3d, green 3d and red 99: an opaque dark red.
  uint32_t tint;  // 0xAABBGGRR
};
// In the order they are made.
constexpr ChipSpec k_chips[6] = {
    {TAG_DEBUG, "debug", 0xff3d3d99}, {TAG_UI, "ui", 0xff3d9966},         {TAG_ANIMATION, "animation", 0xff99903d},
    {TAG_PERFORMANCE, "performance", 0xff993d77}, {TAG_SYSTEM, "system", 0xff4d3d99}, {TAG_INPUT, "input", 0xff563d99},
};
// The order in which a description updates them.
constexpr uint8_t k_update_order[6] = {TAG_DEBUG, TAG_PERFORMANCE, TAG_SYSTEM, TAG_INPUT, TAG_UI, TAG_ANIMATION};
}  // namespace

std::string setting_details(const Setting &setting) {
  // An enumeration with default B gives "Possible values:", one "label: help" entry per option,
  // each after a blank line, and then "Default: B". Other settings get the default line alone.
  if (const auto *e = dynamic_cast<const EnumSettingI *>(&setting)) {
    std::string text = "Possible values:";
    for (size_t i = 0; i < e->option_count(); ++i) {
      text += "\n\n  - ";
      if (!e->option_icon(i).empty()) text += e->option_icon(i) + " ";
      text += e->option_label(i) + ": " + e->option_help(i);
    }
    return text + "\n\nDefault: " + setting.default_display_string();
  }
  return fmt::format("Default: {}", setting.default_display_string());
}

ConfigurationWorkspace::ConfigurationWorkspace(Application *app, MainWindow *window)
    : Workspace(app, CONFIGURATION, "Configuration Workspace Root Container"), m_window(window) {
  vunt::GridLayoutSpec g;
  g.columns = 2;
  g.gaps[0] = 15;
  g.gaps[1] = 6;
  g.fill_width = g.fill_height = true;
  g.col_weights = {0.0f, 1.0f};
  root->layout_object = vunt::make_grid_layout(g);
  root->padded = false;

  scroller = root->emplace<vunt::Scroller>();
  scroller->modes[0] = vunt::Scroller::FIXED;
  scroller->modes[1] = vunt::Scroller::OWN_SIZE;
  panel = scroller->emplace<components::SimpleConfigurationPanel>(app);
  panel->backdrop = vunt::Component::BACKGROUND;
  panel->depth_delta = -1;

  auto *pane = root->emplace<vunt::Container>();
  pane->name = "Help Pane";
  {
    vunt::GridLayoutSpec p;
    p.columns = 1;
    p.rows = 4;
    for (float &v : p.paddings) v = 10;
    p.gaps[0] = 6;
    p.gaps[1] = 25;
    p.fill_width = true;
    pane->layout_object = vunt::make_grid_layout(p);
  }
  title_label = pane->add_label("");
  title_label->wrap = true;
  title_label->set_text_size_index(k_larger_text);
  chip_row = pane->emplace<vunt::Container>();
  chip_row->name = "Tag Chips";
  {
    vunt::GridLayoutSpec c;
    c.columns = 0;
    c.gaps[0] = 10;
    auto layout = vunt::make_grid_layout(c);
    // Taken before the layout moves into chip_row, which owns it from then on; describe needs the
    // pointer to add and remove columns. The grid starts with 0 columns because no chip is shown
    // yet.
    chip_grid = layout.get();
    chip_row->layout_object = std::move(layout);
    chip_row->padded = false;
  }
  help_label = pane->add_label("");
  help_label->wrap = help_label->justify = true;
  help_label->set_text_size_index(k_larger_text);
  for (float &m : help_label->margins) m = 15;
  details_label = pane->add_label("");
  details_label->wrap = true;
  details_label->set_text_size_index(k_larger_text);
  details_label->opacity = 0.8f;

  for (size_t i = 0; i < chips.size(); ++i) {
    auto b = std::make_unique<vunt::Button>(k_chips[i].text);
    b->kind = vunt::Button::TAG;
    b->color = k_chips[i].tint;
    b->has_color = true;
    chips[i].tag = k_chips[i].tag;
    // Stays valid wherever the chip is, because only ownership moves and the widget keeps its
    // address; describe uses it to take the chip out of the row.
    chips[i].button = b.get();
    chips[i].held = std::move(b);
  }

  panel->on_hover = [this](Setting *s) { describe(s); };
  describe(nullptr);
}

// The panel sits in the base class's widget tree and so outlives this class's chips; a hover
// arriving during that teardown would otherwise run describe on a partly destroyed object.
ConfigurationWorkspace::~ConfigurationWorkspace() { panel->on_hover = nullptr; }

ConfigurationWorkspace::Chip &ConfigurationWorkspace::chip(uint8_t tag) {
  for (Chip &c : chips)
    if (c.tag == tag) return c;
  return chips[0];
}

void ConfigurationWorkspace::rebuild() { panel->build(); }

void ConfigurationWorkspace::refresh_setting(const Setting *setting) { panel->refresh_setting(setting); }

void ConfigurationWorkspace::describe(Setting *s) {
  described = s;
  for (uint8_t tag : k_update_order) {
    Chip &c = chip(tag);
    const bool wanted = s != nullptr && (s->m_tags & tag) != 0;
    // A chip is in the row exactly when held is empty, so one whose state does not change is left
    // alone. Going from debug and ui to debug and system adds system, removes ui and does not
    // touch debug.
    if (wanted && c.held) {
      chip_row->add(std::move(c.held));
      chip_grid->add_col(0.0f);
    } else if (!wanted && !c.held) {
      std::unique_ptr<vunt::Component> b = chip_row->remove(c.button);
      c.held.reset(static_cast<vunt::Button *>(b.release()));
      // All columns have weight 0, so dropping the first is as good as dropping the chip's own;
      // what counts is one column per shown chip.
      chip_grid->remove_col(0);
    }
  }
  if (s) {
    components::set_caption(*title_label, s->m_icon.empty() ? s->m_key : s->m_icon + " " + s->m_key);
    title_label->opacity = 0.9f;
    if (s->m_help.empty()) {
      components::set_caption(*help_label, "No description available for this setting.");
      help_label->opacity = 0.6f;
    } else {
      components::set_caption(*help_label, s->m_help);
      help_label->opacity = 1.0f;
    }
    components::set_caption(*details_label, setting_details(*s));
  } else {
    components::set_caption(*title_label, "\U000F02FC Hover any option to see more information");
    title_label->opacity = 0.5f;
    components::set_caption(*help_label, "\U000F0315 Settings are organized per category.");
    help_label->opacity = 0.5f;
    components::set_caption(*details_label, "");
  }
  // Named by what they show, so that the tree print reads the pane.
  for (vunt::Label *l : {title_label, help_label, details_label}) l->name = l->text();
  if (m_window) m_window->gui()->request_relayout();
}

}  // namespace pelmora::ui::workspaces
