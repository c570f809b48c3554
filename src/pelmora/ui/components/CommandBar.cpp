#include "pelmora/ui/components/CommandBar.h"

#include <algorithm>
#include <memory>

#include "vunt/GridLayout.h"
#include "vunt/Gui.h"
#include "vunt/Label.h"
#include "vunt/Layout.h"
#include "vunt/Scroller.h"
#include "vunt/TextField.h"

namespace pelmora::ui::components {

namespace {
constexpr vunt::vec2 k_min_size{400, 300};
}

CommandBar::CommandBar() {
  name = "CommandBar";
  placement = {50, 50, 50, 50, false};
  min_size_request = k_min_size;
  max_size_request = {800, 800};
  backdrop = BACKGROUND;
  decoration = ALT_BACKGROUND | BORDER | SHADOW;
  set_roundness(2);
  flags |= FOCUSABLE | DRAGGABLE | KEYS_FIRST;
  // Outside clicks and Escape close it; the plugin hears of it through on_close.
  popup_flags = CLOSE_ON_OUTSIDE;

  auto grid = std::make_unique<vunt::GridLayout>(1, 2);
  grid->padding_top = grid->padding_right = grid->padding_bottom = grid->padding_left = 10;
  grid->col_gap = 6;
  grid->row_gap = 10;
  grid->can_grow[0] = grid->can_grow[1] = true;
  grid->can_shrink[0] = grid->can_shrink[1] = true;
  grid->set_row_weight(0, 0);
  grid->set_row_weight(1, 1);
  layout_object = std::move(grid);

  m_search = emplace<vunt::TextField>();
  m_search->name = "CommandBarSearch";
  m_search->set_text_size_index(3);
  m_search->hint_after_text = true;
  m_results_scroller = emplace<vunt::Scroller>();
  m_results_scroller->modes[0] = vunt::Scroller::FIXED;  // vertical scrolling only
  m_results = m_results_scroller->emplace<vunt::Label>();
  m_results->name = "CommandBarResults";
  m_results->align = 0;  // top left
}

CommandBar::~CommandBar() = default;

void CommandBar::layout(vunt::LayoutContext &ctx, int pass) {
  if (pass == vunt::LPASS_FIT_WIDTH) {
    vunt::Gui *g = get_gui();
    const vunt::vec2 root = g && g->root ? g->root->size : vunt::vec2{0, 0};
    fitted_minimum = {std::max(300.0f, 0.3f * root.x), std::max(300.0f, 0.3f * root.y)};
    min_size_request = {std::max(k_min_size.x, fitted_minimum.x), std::max(k_min_size.y, fitted_minimum.y)};
    max_size_request.y = 0.6f * root.y;
  }
  Popup::layout(ctx, pass);
}

void CommandBar::set_commands(const std::vector<Completion> &entries) {
  if (&entries != &m_entries) m_entries = entries;
  std::string text;
  for (const Completion &c : m_entries) text += c.text + "\n";
  set_results_text(std::move(text));
}

void CommandBar::set_results_text(std::string text) {
  m_results_text = text;
  // Measured again at the next layout.
  m_results->text_layout.text = std::move(text);
  m_results->text_layout.runs.clear();
  m_results->text_layout.natural_width = m_results->text_layout.natural_height = 0;
  request_update(true, true);
}

}  // namespace pelmora::ui::components
