/*
 * Writes on the develop sliders and labels which key and mouse gesture reach them. The event
 * handlers lead to update_slider_hints(), which clears the hints when the setting is off, writes
 * fixed letters for one bindings style and calls blender_hints() for another. That method reads
 * the bindings' table and has two modes: with no row active each row shows its hotkey, with one
 * active only that row's items show the keys that choose between them. Slider hints are fields on
 * the slider, while other controls get a prefix in their label's text.
 */
#include "pelmora/plugins/ui/SliderHints.h"

#include <vector>

#include "pelmora/application_services.h"
#include "pelmora/plugins/bindings/BlenderDevelopBindings.h"
#include "pelmora/settings.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"

namespace pelmora::plugins::ui {

namespace {

namespace blender = bindings::blender;
using pelmora::ui::components::AdjustmentsPanel;

// \x03 opens a span and \x02 ends it. A \x escape takes in all hex digits that follow, so a span
// text that starts with a digit or a to f needs a split literal.
const std::string k_move = "\x03move\x02", k_move_ver = "\x03move ver\x02", k_move_hor = "\x03move hor\x02",
                  k_scroll = "\x03scroll\x02";
const std::string k_shift_cap = "\x03key-up(\U000F0636 )\x02", k_ctrl_cap = "\x03key-up(Ctrl)\x02",
                  k_alt_cap = "\x03key-up(Alt)\x02";

std::string key_cap(SDL_Keycode key) { return std::string("\x03key-up(") + SDL_GetKeyName(key) + ")\x02"; }

// Where a key prefix written by annotate_label ends: the last span end followed by a blank.
size_t prefix_end(const std::string &text) { return text.rfind("\x02 "); }

// Every slider the hints are written on.
std::vector<vunt::Slider *> hint_sliders(AdjustmentsPanel &p) {
  // clear() reaches sliders through this list alone, so a slider that gets hints but is missing
  // here would keep them.
  std::vector<vunt::Slider *> s{p.m_noise_amplitude, p.m_sharpen_strength, p.m_sharpen_radius,
                                p.m_color_denoise_strength, p.m_color_denoise_radius, p.m_crop_rotation,
                                p.m_crop_x, p.m_crop_y, p.m_crop_scale, p.m_perspective_x, p.m_perspective_y,
                                p.m_source_temperature, p.m_source_tint, p.m_exposure, p.m_white_level,
                                p.m_contrast, p.m_contrast_locality, p.m_contrast_turning_point, p.m_saturation};
  for (size_t i = 0; i < 3; ++i) s.insert(s.end(), {p.m_primary_hue[i], p.m_primary_saturation[i]});
  return s;
}

void set(vunt::Component *c, const std::string &key, const std::string &gesture) {
  if (auto *s = dynamic_cast<vunt::Slider *>(c)) {
    s->key_hint = key;
    s->gesture_hint = gesture;
  }
}

struct Gestures {
  std::string primary, pair, secondary;  // P, S, X
};

// A variant without a case gives empty strings, which blanks the gesture hints. With no row
// active, PAIR_SIMUL_1MOUSEY_2MOUSEX shows a vertical move on a pair's first slider and a
// horizontal one on its second.
Gestures gestures_of(int32_t variant) {
  switch (variant) {
    case int32_t(blender::BehaviorVariant::PAIR_CYCLE_DEDICATED_KEY):
    case int32_t(blender::BehaviorVariant::PAIR_CYCLE_TOGGLE_SAME_KEY):
      return {k_move, k_move, "(cycle)"};
    case int32_t(blender::BehaviorVariant::PAIR_SIMUL_1MOUSEY_2MOUSEX):
      return {k_move, k_move_ver, k_move_hor};
    case int32_t(blender::BehaviorVariant::PAIR_SIMUL_1MOUSEXY_2SCROLL):
      return {k_move, k_move, k_scroll};
    case int32_t(blender::BehaviorVariant::PAIR_SIMUL_1MOUSEXY_2SHIFT_MOUSEXY):
      return {k_move, k_move, k_shift_cap + k_move};
    default:
      return {};
  }
}

// Null when the plugin is not in the list; blender_hints() relies on its caller having checked.
blender::BlenderDevelopBindings *blender_bindings(Application *app) {
  for (const std::unique_ptr<Plugin> &p : plugin_list(app))
    if (auto *b = dynamic_cast<blender::BlenderDevelopBindings *>(p.get())) return b;
  return nullptr;
}

AdjustmentsPanel *adjustments_panel(Application *app) {
  pelmora::ui::MainWindow *w = main_window(app);
  auto *ws = w ? dynamic_cast<pelmora::ui::workspaces::DevelopWorkspace *>(w->develop_workspace.get()) : nullptr;
  return ws ? ws->m_adjustments : nullptr;
}

}  // namespace

// The cap shows what the physical key types in the current layout and, after a slash, the
// keycode's own name if that differs. With the Y position and keycode Y, a US layout gives Y; a
// German one gives Z/Y, or just Z if another choice uses the key that types Y there.
std::string key_cap_for(const blender::KeySpec &key, const UsedScancodes &used) {
  SDL_Keycode own = 0;
  std::string text;
  if (key.scancode >= 0 && key.scancode < int32_t(used.size())) {
    own = SDL_GetKeyFromScancode(SDL_Scancode(key.scancode), 0, false);
    text = key_cap(own);
  }
  if (key.keycode != 0 && key.keycode != own) {
    const int alternative = int(SDL_GetScancodeFromKey(SDL_Keycode(key.keycode)));
    // An alternative on a physical key another choice uses would mislead.
    if (alternative >= 0 && alternative < int(used.size()) && !used.test(size_t(alternative)))
      text += (text.empty() ? "" : "/") + key_cap(SDL_Keycode(key.keycode));
  }
  return text;
}

// Replaces an earlier prefix instead of stacking a second one. An empty key drops the old cap and
// its blank (end + 2); a new cap keeps that blank (end + 1). The label's own text must hold no
// span followed by a blank, or it would be cut as part of the prefix.
void annotate_label(vunt::DrawContext &ctx, vunt::Label &label, const std::string &key_text) {
  const std::string &old = label.text();
  const size_t end = prefix_end(old);
  std::string text;
  if (key_text.empty())
    text = end == std::string::npos ? old : old.substr(end + 2);
  else
    text = end == std::string::npos ? key_text + " " + old : key_text + old.substr(end + 1);
  if (text != old) label.set_text(ctx, std::move(text));
}

SliderHints::SliderHints(Application *app) : Plugin(app, "SliderHints"), ui_slider_hints("ui_slider_hints", true) {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE;
  application_settings(app).register_setting(&ui_slider_hints);
  ui_slider_hints.m_tags |= TAG_UI | TAG_INPUT;
  ui_slider_hints.m_help =
      "This option controls wether the sliders and other UI elements display keyboard hints of how to access them "
      "through hotkeys.";
}

void SliderHints::e_workspace_entered_develop() {
  // Only the first entry builds the hints; after that the two events below refresh them.
  if (!m_built) update_slider_hints();
}

void SliderHints::e_app_setting_changed(const Setting *setting) {
  if (setting == &ui_slider_hints) update_slider_hints();
}

void SliderHints::e_app_adjusting_changed() { update_slider_hints(); }

void SliderHints::update_slider_hints() {
  m_built = true;
  AdjustmentsPanel *panel = adjustments_panel(app);
  if (!panel) return;
  auto clear = [&] {
    for (vunt::Slider *s : hint_sliders(*panel)) set(s, "", "");
    // The key prefixes of the controls that are no sliders go too.
    pelmora::ui::MainWindow *w = main_window(app);
    if (blender::BlenderDevelopBindings *b = blender_bindings(app); b && w)
      for (const blender::SimpleKeyMapping &row : b->m_table)
        for (uint8_t i = 0; i < row.count; ++i)
          for (vunt::Label *l : {row.items[i].first_label, row.items[i].second_label})
            if (l) annotate_label(*w->draw_context(), *l, "");
  };
  if (!ui_slider_hints.get()) {
    clear();
    return;
  }
  switch (int32_t(application_settings(app).bindings_type.get())) {
    case 4:
      clear();
      set(panel->m_exposure, "D", "F");
      set(panel->m_source_temperature, "J", "K");
      set(panel->m_source_tint, "H", "L");
      set(panel->m_contrast, "S", "G");
      break;
    case 2:
      if (blender_bindings(app)) {
        // With a row active hints go to its items alone, so the others are wiped first; with none
        // active every row is written over.
        if (blender_bindings(app)->current()) clear();
        blender_hints();
      }
      break;
    default:
      break;  // another style's hints stay as they were written
  }
}

void SliderHints::blender_hints() {
  blender::BlenderDevelopBindings &b = *blender_bindings(app);
  pelmora::ui::MainWindow *w = main_window(app);
  const int32_t v = b.variant();
  const Gestures g = gestures_of(v);
  auto annotate = [&](vunt::Label *label, const std::string &key) {
    if (label && w) annotate_label(*w->draw_context(), *label, key);
  };
  // Single controls of an XY item: sliders get the move icon, other controls their label.
  auto two_controls = [&](const blender::KeyMappingItem &item, const std::string &key) {
    for (auto [c, label] : {std::pair{item.first, item.first_label}, std::pair{item.second, item.second_label}}) {
      if (dynamic_cast<vunt::Slider *>(c))
        set(c, key, k_move);
      else if (c)
        annotate(label, key);
    }
  };
  auto scroll_target = [&](const blender::SimpleKeyMapping &row) {
    if (v & blender::k_secondary_on_wheel) return;
    // Appends, so it must come after the row's set() calls, which would overwrite it.
    if (auto *s = dynamic_cast<vunt::Slider *>(row.scroll_target)) s->gesture_hint += " " + k_scroll;
  };
  auto marked = [](const vunt::Component *c) { return c && (c->flags & vunt::Component::MARKED); };

  const blender::SimpleKeyMapping *current = b.current();
  if (!current) {
    for (const blender::SimpleKeyMapping &row : b.m_table) {
      // SDL_KMOD_SHIFT and its like hold the left and right bits, so either side counts. A row
      // with Shift and E reads as the Shift cap followed by the E cap.
      std::string key;
      if (row.modifiers & SDL_KMOD_SHIFT) key += k_shift_cap;
      if (row.modifiers & SDL_KMOD_CTRL) key += k_ctrl_cap;
      if (row.modifiers & SDL_KMOD_ALT) key += k_alt_cap;
      key += key_cap(row.key);
      for (uint8_t i = 0; i < row.count; ++i) {
        const blender::KeyMappingItem &item = row.items[i];
        switch (item.kind) {
          case blender::ElementKind::SINGLE: set(item.first, key, g.primary); break;
          case blender::ElementKind::PAIR:
            set(item.first, key, g.pair);
            set(item.second, key, g.secondary);
            break;
          case blender::ElementKind::XY: two_controls(item, key); break;
        }
      }
      scroll_target(row);
    }
    return;
  }

  const blender::SimpleKeyMapping &e = *current;
  if (e.count == 0) return;
  // Collected before any cap is made, since key_cap_for() drops an alternative whose physical key
  // is in here. key2 counts only in variants that give it a key of its own.
  UsedScancodes used;
  for (uint8_t i = 0; i < e.count; ++i) {
    for (const blender::KeySpec *k : {&e.items[i].key1, &e.items[i].key2}) {
      if (k == &e.items[i].key2 && !(v & blender::k_dedicated_key)) continue;
      if (k->scancode >= 0 && k->scancode < int32_t(used.size())) used.set(size_t(k->scancode));
    }
  }
  // Cycling variants count pairs only: a row of one pair and one single has 1 choice there and 2
  // otherwise. With 1 there is nothing to choose and the caps are blanked.
  int choices = 0;
  for (uint8_t i = 0; i < e.count; ++i)
    if (!(v & blender::k_cycle) || e.items[i].kind == blender::ElementKind::PAIR) ++choices;
  const bool cycle = (v & blender::k_cycle) != 0;
  for (uint8_t i = 0; i < e.count; ++i) {
    const blender::KeyMappingItem &item = e.items[i];
    std::string a = key_cap_for(item.key1, used);
    std::string bb = (v & blender::k_toggle_same_key) ? a
                     : (v & blender::k_dedicated_key) ? key_cap_for(item.key2, used)
                                                      : std::string();
    if (choices == 1) a = bb = "";
    // Must follow the blanking: with a single item under the same-key toggle, the row's own key is
    // the one to show.
    if ((v & blender::k_toggle_same_key) && e.count == 1) a = bb = key_cap(e.key);
    switch (item.kind) {
      // When cycling, the marked slider of the pair shows the move and the other "(cycle)"; in the
      // other variants the second slider shows its secondary gesture whether marked or not.
      case blender::ElementKind::PAIR:
        set(item.first, a, marked(item.first) ? g.pair : g.secondary);
        set(item.second, bb, cycle && marked(item.second) ? g.pair : g.secondary);
        break;
      case blender::ElementKind::XY: two_controls(item, a); break;
      case blender::ElementKind::SINGLE: set(item.first, a, g.primary); break;
    }
  }
  scroll_target(e);
}

}  // namespace pelmora::plugins::ui
