/*
 * Switches effect strengths between before and after by Escape, in one of two ways. Without the
 * animation, input_event writes the strengths at once on the key's down and up. With it,
 * input_event only requests continuous updates, and update polls the key, moves m_animated towards
 * its targets and copies an eased value into the workspace's strengths. Both ways post a strengths
 * event after writing, and update ends the continuous updates itself once nothing is left to move.
 */
#include "pelmora/plugins/bindings/BeforeAfterToggler.h"

#include <algorithm>

#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/plugins/bindings/UH_BeforeAfter.h"
#include "pelmora/plugins/bindings/keyboard_focus.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "vunt/Gui.h"

namespace pelmora::plugins::bindings {

namespace {

using pelmora::ui::workspaces::DevelopWorkspace;
// Each constant covers the left and the right key. Caps Lock and Num Lock are not in the mask, so
// they do not stop Escape from working.
constexpr Uint16 k_any_modifier = SDL_KMOD_SHIFT | SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI;

DevelopWorkspace *develop_workspace(Application *app) {
  return app->main_window ? dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get()) : nullptr;
}

// The slot's own limits win: with a minimum of 0.2, a request for 0 gives 0.2.
void set_value(corvane::QuadSlot &s, float v) { s.value = std::clamp(v, s.minimum, s.maximum); }

void set_all(Strengths &s, float v) {
  for (corvane::QuadSlot &slot : s) set_value(slot, v);
}

bool hovered(const vunt::Component *c) { return c && (c->flags & vunt::Component::HOVERED); }

float smoothstep(float v) { return v * v * (3 - 2 * v); }

}  // namespace

BeforeAfterToggler::BeforeAfterToggler(Application *app) : Plugin(app, "BeforeAfterToggler") {
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE;
  if (plugins::ui::UsageHints *hints = plugins::ui::UsageHints::of(app))
    hints->m_hints.push_back(std::make_unique<UH_BeforeAfter>(this));
  m_enable_animation.m_tags |= TAG_UI | TAG_ANIMATION;
  m_enable_animation.m_icon = "\U000F01C9";
  m_enable_animation.m_help =
      "Enable fading between the before and after versions of your photo whenever you toggle between them. Toggling "
      "is done by holding the Escape key.";
  m_animation_duration.m_tags |= TAG_UI | TAG_ANIMATION;
  m_animation_duration.m_icon = "\U000F051B";
  m_animation_duration.m_unit = "seconds";
  m_animation_duration.m_decimals = 1;
  m_animation_duration.m_help = "Controls the duration of the fade between before and after.";
  app->settings->register_setting(&m_enable_animation);
  app->settings->register_setting(&m_animation_duration);
}

BeforeAfterToggler::~BeforeAfterToggler() = default;

bool BeforeAfterToggler::hovered_section_strengths(Application *app, Strengths &s) {
  DevelopWorkspace *ws = develop_workspace(app);
  const pelmora::ui::components::AdjustmentsPanel *p = ws ? ws->m_adjustments : nullptr;
  if (!p) {
    set_all(s, 0);
    return false;
  }
  const bool quality = hovered(p->m_quality_header), correction = hovered(p->m_color_correction_header),
             style = hovered(p->m_style_header);
  auto any = [](bool header, std::initializer_list<const vunt::Component *> members) {
    return header || std::any_of(members.begin(), members.end(), hovered);
  };
  const auto &pc = p->m_color_balance;
  // Entry k answers for strength k, so the order here must follow the slots. A hovered header
  // counts for every group of its section: with only the color correction header hovered, entries
  // 1 and 3 are true, so those strengths go to 0 and 0, 4 to 6 and 8 to 12 go to 1.
  const bool groups[corvane::NUM_QUAD_SLOTS] = {
      any(quality, {p->m_sharpen_radius, p->m_sharpen_strength, p->m_color_denoise_radius, p->m_color_denoise_strength}),
      any(correction, {p->m_exposure, p->m_white_level}),
      false,
      any(correction, {p->m_source_picker, p->m_source_temperature, p->m_source_tint}),
      any(style, {pc[0], pc[1], pc[2]}),
      any(style, {p->m_contrast, p->m_contrast_locality, p->m_contrast_turning_point}),
      any(style, {p->m_contrast_curve}),
      false,
      any(style, {p->m_homomorphic_editor}),
      any(style, {p->m_primary_hue[0], p->m_primary_hue[1], p->m_primary_hue[2], p->m_primary_saturation[0],
                  p->m_primary_saturation[1], p->m_primary_saturation[2]}),
      any(style, {p->m_saturation}),
      any(style, {p->m_texture_boost, p->m_quick_denoise, p->m_histogram_equalization}),
      any(style, {p->m_hue_hue_editor, p->m_hue_sat_editor, p->m_hue_lum_editor}),
      false,
  };
  bool any_hovered = false;
  for (size_t k = 0; k < s.size(); ++k) {
    if (k == 2 || k == 7 || k == 13) continue;  // no control belongs to these
    set_value(s[k], groups[k] ? 0.0f : 1.0f);
    any_hovered |= groups[k];
  }
  // The loop has just set the grouped strengths to 1, so this has to come after it; it also covers
  // slots 2, 7 and 13, which the loop skips.
  if (!any_hovered) set_all(s, 0);
  return any_hovered;
}

bool BeforeAfterToggler::escape_held() {
  // An assigned m_keyboard takes precedence over the window; with neither, the key counts as up.
  if (m_keyboard) return m_keyboard->key_down(SDL_SCANCODE_ESCAPE);
  if (app->main_window) return app->main_window->gui()->window_system().key_down(SDL_SCANCODE_ESCAPE);
  return false;
}

bool BeforeAfterToggler::input_event(const SDL_Event &e) {
  if (run_keyboard_shortcuts(e)) return true;
  const bool down = e.type == SDL_EVENT_KEY_DOWN;
  if (!down && e.type != SDL_EVENT_KEY_UP) return false;
  // Escape in a text field is the field's (the command bar closes on it).
  if (text_field_has_keyboard(app)) return false;
  // Any key down or up gets here, not only Escape. If the fade is already at its targets, the next
  // update finds nothing to move and ends the updates again.
  if (m_enable_animation.get()) {
    // The fade polls the key in `update`, which now runs every frame.
    request_continuous_updates();
    return false;
  }
  if (e.key.key != SDLK_ESCAPE || (e.key.mod & k_any_modifier) != 0) return false;
  // A repeat counts as a press and applies the same state again.
  if (app->in_develop_workspace()) {
    DevelopWorkspace *ws = develop_workspace(app);
    if (!ws) return false;
    m_showing_before = down;
    if (down)
      hovered_section_strengths(app, ws->m_strengths.strengths);
    else
      ws->m_strengths.set_all(1);
    if (app->event_bus) app->event_bus->e_develop_strengths_adjusted();
  } else if (app->in_grid_workspace()) {
    pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
    if (!ws) return false;
    m_showing_before = down;
    set_all(ws->strengths, down ? 0.0f : 1.0f);
    if (app->event_bus) app->event_bus->e_grid_strengths_adjusted();
  }
  return false;
}

void BeforeAfterToggler::update(float dt) {
  if (!m_enable_animation.get()) {
    end_continuous_updates();
    return;
  }
  const bool held = escape_held();
  // While Escape is up the targets keep the defaults of QuadSlot. While it is held they are worked
  // out anew every frame, so moving the pointer to another group of controls redirects a fade that
  // is under way.
  Strengths targets{};
  Strengths *shown = nullptr;
  const bool develop = app->in_develop_workspace();
  if (develop) {
    DevelopWorkspace *ws = develop_workspace(app);
    if (!ws) return;
    shown = &ws->m_strengths.strengths;
    if (held) hovered_section_strengths(app, targets);
  } else if (app->in_grid_workspace()) {
    pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
    if (!ws) return;
    shown = &ws->strengths;
    if (held) set_all(targets, 0);
  } else {
    // A fade cut short by a switch goes on once the grid or develop is back.
    return;
  }
  // The share of a full 0 to 1 fade that fits in this frame: 0.02 s at a duration of 0.2 s gives
  // 0.1, about ten frames.
  const float step = dt / m_animation_duration.get();
  bool reached = true;
  for (size_t k = 0; k < m_animated.size(); ++k) {
    corvane::QuadSlot &a = m_animated[k];
    const float old = a.value, target = targets[k].value;
    // Tests the value from before the step. The frame that lands on the target therefore still
    // writes the strengths and posts the event, and the one after it ends the updates. The min and
    // max below land exactly on the target, which this equality relies on.
    reached &= target == old;
    set_value(a, target - old >= 0 ? std::min(target, old + step) : std::max(target, old - step));
  }
  if (reached) {
    end_continuous_updates();
    return;
  }
  // Only the displayed value is eased. m_animated stays linear, so a fade reversed halfway
  // continues from where it is at the same pace.
  for (size_t k = 0; k < m_animated.size(); ++k) set_value((*shown)[k], smoothstep(m_animated[k].value));
  if (!app->event_bus) return;
  if (develop)
    app->event_bus->e_develop_strengths_adjusted();
  else
    app->event_bus->e_grid_strengths_adjusted();
}

}  // namespace pelmora::plugins::bindings
