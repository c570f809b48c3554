/*
 * Supplies two hints that teach editing by key, each with an explanation, an animated line and a
 * relevance that follows what the user does. Each build_content passes its text and timed steps to
 * hint_panel, which resets the hint's own sequence and ties it to a label in the new container;
 * animate then advances that same sequence. Both hints ask the bindings plugin whether a modal
 * edit is running through a plain pointer, so the plugin must outlive them.
 */
#include "pelmora/plugins/bindings/BlenderUsageHints.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "pelmora/application_services.h"
#include "pelmora/plugins/bindings/BlenderDevelopBindings.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"

namespace pelmora::plugins::bindings::blender {

namespace {

using pelmora::ui::workspaces::DevelopWorkspace;

// Null without a main window, without a workspace, or when it is of another type, so callers test
// the result.
DevelopWorkspace *develop_workspace(Application *app) {
  pelmora::ui::MainWindow *w = main_window(app);
  return w ? dynamic_cast<DevelopWorkspace *>(w->develop_workspace.get()) : nullptr;
}

// The ancestor counts as inside itself, and a null component is inside nothing.
bool inside(const vunt::Component *c, const vunt::Component *ancestor) {
  for (; c; c = c->parent)
    if (c == ancestor) return true;
  return false;
}

// A column of the explanation and, below it, the animated line.
std::unique_ptr<vunt::Container> hint_panel(const char *text, float row_gap, plugins::ui::SequenceAnimation &sequence,
                                            float loop, std::initializer_list<std::pair<float, const char *>> steps) {
  auto content = std::make_unique<vunt::Container>();
  vunt::GridLayoutSpec g;
  g.columns = 1;
  g.rows = 2;
  for (float &p : g.paddings) p = 6;
  g.gaps[1] = row_gap;
  g.fill_width = g.fill_height = true;
  content->layout_object = vunt::make_grid_layout(g);
  vunt::Label *explanation = content->add_label(text);
  explanation->set_text_size_index(3);
  explanation->wrap = explanation->justify = true;
  explanation->align = 0;
  // The reset has to come before the label, loop and steps are set, or it would wipe them.
  sequence = {};
  sequence.label = plugins::ui::add_label(*content);
  sequence.loop = loop;
  size_t i = 0;
  // The entries are not grown here, so the steps must fit; the longer of the two lists has seven.
  for (const auto &[start, step] : steps) sequence.entries[i++] = {start, step};
  return content;
}

// A hex escape swallows every hex digit that follows it, so text beginning with a digit or a
// letter from a to f cannot stand directly after \x02 or \x03 without splitting the literal.
constexpr const char *k_develop_text =
    "Aiming with the \x03mouse\x02\u00A0mouse or touchpad for sliders and \x03move hor\x02\u00A0dragging them is "
    "slow. Instead try to use designated hotkeys for the most important sliders. You can find the hotkey on the left "
    "side of each slider.\n\nFor example, \U000F05A8\u00A0Exposure has the \x03key-up(E)\x02 key as hotkey. To use "
    "it:\n 1) type \x03key-up(E)\x02 (meaning press and release),\n 2) move the mouse \x03mouse\x02 \x03move ver\x02 "
    "up and down,\n 3a) to confirm you left click \x03lclick\x02,\n 3b) to cancel you right click \x03rclick\x02.";

constexpr const char *k_grid_text =
    "As you get comfortable with the editing keyboard shortcuts, you should know that you can use all of these "
    "directly in the \U000F0570\u00A0Grid workspace too. You can even select \U000F02F9 multiple pictures at once and "
    "adjust them all with the same shortcut.\n\nTo range select a group of pictures:\n 1) select the first picture "
    "\x03lclick\x02,\n 2) hold down \x03key-up(\U000F0636 Shift)\x02,\n 3) click on the last picture "
    "\x03lclick\x02.\n\nNow you can use the same shortcuts from the \U000F1B20\u00A0Develop workspace.";

constexpr const char *k_shift_mouse = "\x03key-up(\U000F0636 Shift)\x02  \x03mouse\x02";
constexpr const char *k_shift_down_mouse = "\x03key-down(\U000F0636 Shift)\x02  \x03mouse\x02";

}  // namespace

UH_BlenderInDevelop::UH_BlenderInDevelop(BlenderDevelopBindings *plugin) : m_plugin(plugin) {
  name = "Edit faster";
  icon = "\U000F04C5";
  own_dimming = true;
}

std::unique_ptr<vunt::Container> UH_BlenderInDevelop::build_content(Application *app) {
  // The text is about a slider in the develop workspace, so that workspace is brought up before
  // its panel is scrolled to the slider.
  if (pelmora::ui::MainWindow *w = main_window(app)) w->show_develop_workspace();
  if (DevelopWorkspace *ws = develop_workspace(app); ws && ws->m_adjustments->m_exposure) {
    const vunt::Slider &s = *ws->m_adjustments->m_exposure;
    const vunt::vec2 p = s.position_relative_to(ws->m_adjustments);
    ws->m_adjustments_scroller->scroll_to_make_visible({p, p + s.size}, 0.5f);
  }
  // The key goes down at 1.0 and is up again at 1.2, before the mouse moves at 3.0, to show that
  // the key is tapped and not held.
  return hint_panel(k_develop_text, 40, m_sequence, 8.0f,
                    {{0.0f, "\x03key-up(E)\x02    \x03mouse\x02\n"},
                     {1.0f, "\x03key-down(E)\x02    \x03mouse\x02\n\U000F05A8\u00A0Exposure hotkey"},
                     {1.2f, "\x03key-up(E)\x02    \x03mouse\x02\n\U000F05A8\u00A0Exposure hotkey"},
                     {3.0f, "\x03key-up(E)\x02    \x03mouse\x02\x03move ver\x02 \nDial in the effect."},
                     {5.0f, "\x03key-up(E)\x02    \x03lclick\x02\nConfirm!"},
                     {5.2f, "\x03key-up(E)\x02    \x03mouse\x02\nConfirm!"}});
}

void UH_BlenderInDevelop::update_relevance(Application *app, float dt) {
  // Elsewhere the relevance stays frozen at its last value.
  if (current_workspace(app) != 2) return;
  pelmora::ui::MainWindow *w = main_window(app);
  DevelopWorkspace *ws = develop_workspace(app);
  if (!w || !ws) return;
  // Hovering a slider of the panel sets the target to 1; it drops to 0 only when nothing is
  // hovered during a modal edit. In all other cases the last target stands and the relevance keeps
  // moving towards it.
  const vunt::Component *hovered = w->gui()->hovered;
  if (hovered && dynamic_cast<const vunt::Slider *>(hovered) && inside(hovered, ws->m_adjustments))
    m_target = 1;
  else if (!hovered && m_plugin->adjusting())
    m_target = 0;
  // Covers the fraction dt of the remaining distance: from 0 towards 1 with dt 0.1 it gives 0.1,
  // then 0.19.
  relevance += dt * (m_target - relevance);
}

void UH_BlenderInDevelop::draw_overlay(Application *app, vunt::Popup *popup) {
  DevelopWorkspace *ws = develop_workspace(app);
  // A root without a parent is detached, so the slider would have no meaningful place on screen.
  if (!ws || !ws->m_adjustments->m_exposure || !ws->root->parent) return;
  const vunt::Slider &s = *ws->m_adjustments->m_exposure;
  const vunt::vec2 p = s.get_absolute_position();
  // The slider's height is passed twice, which marks a square at its left end, where the text says
  // the hotkey is found.
  plugins::ui::draw_panel(app, p.x, p.y, s.size.y, s.size.y, popup, 10);
}

void UH_BlenderInDevelop::animate(Application *app, vunt::Popup *, float dt) {
  plugins::ui::animate_sequence(m_sequence, app, dt);
}

UH_BlenderInGrid::UH_BlenderInGrid(BlenderDevelopBindings *plugin) : m_plugin(plugin) {
  name = "Edit in batch";
  icon = "\U000F02F9";
}

std::unique_ptr<vunt::Container> UH_BlenderInGrid::build_content(Application *) {
  // Shift is up for the first click at 1.0 and down for the second at 2.3, in the order of the
  // numbered steps in the text.
  return hint_panel(k_grid_text, 20, m_sequence, 6.0f,
                    {{0.0f, k_shift_mouse},
                     {1.0f, "\x03key-up(\U000F0636 Shift)\x02  \x03lclick\x02"},
                     {1.2f, k_shift_mouse},
                     {1.8f, k_shift_down_mouse},
                     {2.3f, "\x03key-down(\U000F0636 Shift)\x02  \x03lclick\x02"},
                     {2.5f, k_shift_down_mouse},
                     {3.0f, k_shift_mouse}});
}

void UH_BlenderInGrid::update_relevance(Application *app, float dt) {
  if (!m_plugin->adjusting()) return;
  if (current_workspace(app) == 2)
    relevance += 0.01f * dt;
  else
    relevance *= std::exp(-0.1f * dt);
}

void UH_BlenderInGrid::animate(Application *app, vunt::Popup *, float dt) {
  plugins::ui::animate_sequence(m_sequence, app, dt);
}

}  // namespace pelmora::plugins::bindings::blender
