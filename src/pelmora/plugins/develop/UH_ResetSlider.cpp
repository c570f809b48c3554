/*
 * Teaches the double-click reset and judges when to offer it. While an adjustments-panel slider is
 * hovered, update_relevance holds on to it and its starting value; once the pointer has left, it
 * compares start and present value and raises relevance for a return to the default. The same
 * tracked_slider tells draw_overlay where to draw. build_content fills the popup and sets up the
 * mouse animation, which animate advances and draw_overlay mirrors on the slider.
 */
#include "pelmora/plugins/develop/UH_ResetSlider.h"

#include <cmath>

#include "pelmora/application.h"
#include "pelmora/ui/develop/AdjustmentsPanel.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "platform/vg/vg.h"
#include "vunt/Container.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Icons.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"

namespace pelmora::plugins::ui {

UH_ResetSlider::UH_ResetSlider(pelmora::ui::workspaces::DevelopWorkspace *workspace_) : workspace(workspace_) {
  name = "Double-click to reset";
  icon = "\U000F037D";
  own_dimming = true;
  mouse.clicks = 1;
}

std::unique_ptr<vunt::Container> UH_ResetSlider::build_content(Application *) {
  auto content = std::make_unique<vunt::Container>();
  vunt::Label *intro = content->add_label("Sliders can be reset to their default value by double clicking them.");
  intro->set_text_size_index(3);
  intro->wrap = intro->justify = true;
  intro->align = 0;
  mouse.label = add_label(*content);
  mouse.button = 0;
  mouse.clicks = 2;
  mouse.elapsed = 0;
  vunt::Label *try_it = add_text_row(
      *content,
      "You may try it below. Drag the slider away from the default value, and then reset it by double clicking.");
  try_it->wrap = true;
  auto *slider = content->emplace<vunt::Slider>();
  slider->min = -5;
  slider->max = 5;
  slider->default_value = 0;
  slider->value = 0;
  vunt::GridLayoutSpec g;
  g.columns = 1;
  g.rows = 4;
  g.gaps[0] = 6;
  g.gaps[1] = 20;
  g.fill_width = g.fill_height = true;
  content->layout_object = vunt::make_grid_layout(g);
  return content;
}

bool UH_ResetSlider::in_adjustments_panel(const vunt::Slider &slider) const {
  const vunt::Component *panel = workspace ? workspace->m_adjustments : nullptr;
  if (!panel) return false;
  // Climbs the parent chain, so a slider nested at any depth in the panel counts, while one
  // outside it, like the practice slider in the popup, runs out of parents and does not.
  for (const vunt::Component *c = slider.parent; c; c = c->parent)
    if (c == panel) return true;
  return false;
}

void UH_ResetSlider::update_relevance(Application *app, float) {
  pelmora::ui::MainWindow *window = app ? app->main_window.get() : nullptr;
  if (window && app->in_develop_workspace()) {
    auto *hovered = dynamic_cast<vunt::Slider *>(window->gui()->hovered);
    if (hovered && in_adjustments_panel(*hovered)) {
      // Only the first update of a hover records the start; recording again would replace it with
      // the value being dragged, and no move would be seen.
      if (armed) return;
      armed = true;
      start_value = hovered->value;
      tracked_slider = hovered;
      seen_move = false;
      return;
    }
  }
  armed = false;
  // The negated comparison turns down an empty range as well as bounds that are not numbers.
  // seen_move keeps one hover from adding to the relevance again on each later update.
  if (!tracked_slider || !(tracked_slider->max > tracked_slider->min) || seen_move) return;
  const vunt::Slider &s = *tracked_slider;
  // For a range of -5 to 5, r is 0.5: with default 0, a start at 3 and an end at 0.2 count, while
  // a start at 0.4 was already too near.
  const float r = k_near_default * (s.max - s.min);
  // A default that is not a number fails both comparisons.
  if (std::fabs(s.default_value - start_value) > r && std::fabs(s.value - s.default_value) < r) {
    relevance += k_step;
    seen_move = true;
  }
}

void UH_ResetSlider::draw_overlay(Application *app, vunt::Popup *popup) {
  pelmora::ui::MainWindow *window = app ? app->main_window.get() : nullptr;
  if (!window || !window->gui()->root || !window->gui()->theme) return;
  vunt::DrawContext &ctx = *window->draw_context();
  const vunt::Theme &theme = *window->gui()->theme;
  const vg::CommandListHandle top = ctx.layer->lists[4];
  if (tracked_slider && app->in_develop_workspace()) {
    const vunt::vec2 at = tracked_slider->get_absolute_position(), size = tracked_slider->size;
    draw_panel(app, at.x, at.y, size.x, size.y, popup, 10);
    // The animation's click, shown on the slider itself.
    const std::string shown = mouse.label ? mouse.label->text() : std::string();
    // The icon sits between two marker bytes, which are cut off before drawing; the size test
    // leaves out a label with nothing between them.
    if (shown.size() > 2 && shown.front() == '\x03' && shown.back() == '\x02') {
      vunt::IconBox box;
      box.cx = at.x + size.x / 2;
      box.cy = at.y + size.y / 2;
      box.w = box.h = 40;
      box.font_size = theme.text_size(2);
      box.color = box.accent = theme.text_color;
      vunt::draw_icon(ctx, top, box, std::string_view(shown).substr(1, shown.size() - 2));
    }
    return;
  }
  // With no slider tracked, or outside the develop workspace, there is nothing to frame, so the
  // whole window is dimmed.
  const vunt::vec2 root = window->gui()->root->size;
  vg::clBeginPath(ctx.vg, top);
  vg::clRect(ctx.vg, top, 0, 0, root.x, root.y);
  vg::clFillPath(ctx.vg, top, theme.dimming_color, vg::FillFlags::Convex);
}

void UH_ResetSlider::animate(Application *app, vunt::Popup *, float dt) { animate_mouse(mouse, app, dt); }

}  // namespace pelmora::plugins::ui
