/*
 * Weighs clicks on the toolbar's Grid tab against the switches from develop to the grid, and sets
 * its relevance to 1 or 0 from the result. The constructor hooks the tab's click handler to count
 * clicks; develop_to_grid_switches is raised from outside, and update_relevance takes the
 * difference as switches made by other means. build_content sets the texts and the key animation
 * that animate advances, and draw_overlay frames the two tabs.
 */
#include "pelmora/plugins/develop/UH_TabToSwitch.h"

#include <algorithm>
#include <functional>

#include "pelmora/application.h"
#include "pelmora/ui/components/Toolbar.h"
#include "pelmora/ui/main_window.h"
#include "platform/vg/vg.h"
#include "vunt/Button.h"
#include "vunt/Container.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"

namespace pelmora::plugins::ui {

namespace {
constexpr const char *k_tab_key = "\U000F0312 ";  // the Tab glyph and a blank: 5 bytes
}

UH_TabToSwitch::UH_TabToSwitch(Application *app) {
  name = "Tab to switch workspaces";
  icon = "\U000F0312";
  own_dimming = true;
  pelmora::ui::MainWindow *window = app ? app->main_window.get() : nullptr;
  if (!window || !window->toolbar || !window->toolbar->grid_tab) return;
  vunt::Button &tab = *window->toolbar->grid_tab;
  // The tab's previous handler is moved into the new one, which counts and then calls it. Without
  // that call the tab would count clicks but no longer switch.
  tab.on_click = [this, switch_to_grid = std::move(tab.on_click)] {
    ++mouse_switches;
    if (switch_to_grid) switch_to_grid();
  };
}

std::unique_ptr<vunt::Container> UH_TabToSwitch::build_content(Application *) {
  auto content = std::make_unique<vunt::Container>();
  vunt::Label *why = content->add_label(
      "Switching back and forth between \U000F1B20\u00A0Develop and \U000F0570\u00A0Grid with these buttons is "
      "slow.Instead try to use the \x03key-up(\U000F0312 )\x02 key (Tab) to switch.");
  why->set_text_size_index(3);
  why->wrap = why->justify = true;
  why->align = 0;
  vunt::Label *alternative = content->add_label(
      "Alternatively, you may use the command bar (accessed through \x03key-up(:)\x02), with the command :g to go to "
      "the \U000F0570\u00A0Grid, or :d to go to the \U000F1B20\u00A0Develop workspace.");
  alternative->opacity = 0.8f;
  alternative->wrap = alternative->justify = true;
  alternative->align = 0;
  key.label = add_label(*content);
  key.key = k_tab_key;
  // Must match the byte length of k_tab_key: four UTF-8 bytes for the glyph and one for the blank.
  key.key_length = 5;
  key.hold = false;
  key.elapsed = 0;
  vunt::GridLayoutSpec g;
  g.columns = 1;
  g.rows = 3;
  g.gaps[0] = 6;
  g.gaps[1] = 30;
  g.fill_width = g.fill_height = true;
  content->layout_object = vunt::make_grid_layout(g);
  return content;
}

void UH_TabToSwitch::update_relevance(Application *, float) {
  const int m = mouse_switches;
  const int k = develop_to_grid_switches - m;  // switches made another way
  // With 5 switches, 4 of them clicks, k is 1 and the hint becomes relevant. With 9 switches and 2
  // clicks, k is 7 and it is dropped. In between, as with 3 clicks or equal counts, relevance
  // keeps its last value.
  if (m >= 4 && k < m)
    relevance = 1;
  else if (k >= 7 && m < k)
    relevance = 0;
}

void UH_TabToSwitch::draw_overlay(Application *app, vunt::Popup *popup) {
  pelmora::ui::MainWindow *window = app ? app->main_window.get() : nullptr;
  if (!window || !window->toolbar || !window->gui()->theme) return;
  const vunt::Button *grid = window->toolbar->grid_tab, *develop = window->toolbar->develop_tab;
  if (!grid || !develop) return;
  const vunt::vec2 g = grid->get_absolute_position(), d = develop->get_absolute_position();
  // The box runs from the Grid tab's corner to the farther right edge: Grid at x 100, 80 wide, and
  // Develop at 190, 100 wide, give 290 - 100 = 190. It relies on Develop starting no further left
  // or higher than Grid.
  const float w = std::max(g.x + grid->size.x, d.x + develop->size.x) - g.x;
  const float h = std::max(g.y + grid->size.y, d.y + develop->size.y) - g.y;
  draw_panel(app, g.x, g.y, w, h, popup, 10);

  vunt::DrawContext &ctx = *window->draw_context();
  const vunt::Theme &theme = *window->gui()->theme;
  const vg::CommandListHandle top = ctx.layer->lists[4];
  vg::TextConfig text;
  text.font = ctx.ui_font;
  text.size = theme.text_size(2);
  text.align = vg::TextAlign::Center | vg::TextAlign::Middle;
  const char *slow = "\U000F037D = Slow!";
  const float x = g.x + 20, y = g.y + h + 50;
  // No blurred text in the vector layer: faint black copies around the text stand for the blur.
  text.color = 0x50000000u;
  for (const float dx : {-2.0f, 0.0f, 2.0f})
    for (const float dy : {-2.0f, 0.0f, 2.0f}) vg::clText(ctx.vg, top, text, x + dx, y + dy, slow);
  // Drawn after the dark copies so that the readable text lies on top of them.
  text.color = theme.text_color;
  vg::clText(ctx.vg, top, text, x, y, slow);
}

void UH_TabToSwitch::animate(Application *app, vunt::Popup *, float dt) { animate_key(key, app, dt); }

}  // namespace pelmora::plugins::ui
