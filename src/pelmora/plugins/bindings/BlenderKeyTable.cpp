/*
 * Builds the table that ties starting keys to panel controls, and does the slot arithmetic that
 * tells which of a row's controls is being driven. Small builders fill the items and
 * make_key_table strings them into rows. first_slot adds up slot_count over the items before a
 * given one, and control_active tests the resulting bit in a mask, so all three need the same
 * variant or the slot numbers disagree. Rows hold plain pointers to the controls and do not keep
 * them alive.
 */
#include "pelmora/plugins/bindings/BlenderKeyTable.h"

#include <initializer_list>

#include "pelmora/ui/develop/AdjustmentsPanel.h"

namespace pelmora::plugins::bindings::blender {

namespace {

using Panel = ::pelmora::ui::components::AdjustmentsPanel;

KeySpec physical(SDL_Scancode s, SDL_Keycode also = 0) { return {int32_t(s), int32_t(also)}; }
constexpr KeySpec k_none{};

KeyMappingItem single(vunt::Component *c, KeySpec key) { return {ElementKind::SINGLE, c, nullptr, key, k_none}; }
KeyMappingItem pair(vunt::Component *primary, vunt::Component *secondary, KeySpec k1, KeySpec k2) {
  return {ElementKind::PAIR, primary, secondary, k1, k2};
}
KeyMappingItem xy(vunt::Component *a, vunt::Component *b, KeySpec k1, KeySpec k2 = k_none,
                  vunt::Label *label = nullptr) {
  return {ElementKind::XY, a, b, k1, k2, label, nullptr};
}

SimpleKeyMapping row(const char *label, AdjustmentKind kind, SDL_Keycode key, uint16_t mods,
                     std::initializer_list<KeyMappingItem> items, vunt::Component *scroll_target = nullptr) {
  SimpleKeyMapping r;
  r.label = label;
  r.kind = kind;
  r.key = key;
  r.modifiers = mods;
  // The array holds eight items, so a row may list at most eight; Crop, the longest, has four.
  for (const KeyMappingItem &i : items) r.items[r.count++] = i;
  r.scroll_target = scroll_target;
  return r;
}

}  // namespace

// Either test is enough, and each is skipped when its field holds the none value, so k_none
// matches no key. F_or_s accepts the key in the F position whatever it types, and also whichever
// key types s.
bool KeySpec::matches(const SDL_KeyboardEvent &key) const {
  return (scancode != KEY_BY_KEYCODE && scancode == int32_t(key.scancode)) ||
         (keycode != 0 && keycode == int32_t(key.key));
}

std::vector<SimpleKeyMapping> make_key_table(Panel &p) {
  const auto &hue = p.m_primary_hue, &sat = p.m_primary_saturation;
  const auto &wheels = p.m_color_balance;
  const auto &wheel_labels = p.m_balance_labels;
  using K = AdjustmentKind;
  constexpr uint16_t shift = SDL_KMOD_SHIFT;
  // The picking keys go by position while the rows' starting keys go by the typed letter, so on
  // another layout these stay in place and the starting keys move with the letters.
  const KeySpec F = physical(SDL_SCANCODE_F), V = physical(SDL_SCANCODE_V), R = physical(SDL_SCANCODE_R);
  const KeySpec C = physical(SDL_SCANCODE_C), G = physical(SDL_SCANCODE_G), S = physical(SDL_SCANCODE_S);
  const KeySpec T = physical(SDL_SCANCODE_T), B = physical(SDL_SCANCODE_B);
  const KeySpec F_or_s = physical(SDL_SCANCODE_F, SDLK_s), R_or_r = physical(SDL_SCANCODE_R, SDLK_r);
  const KeySpec F_or_g = physical(SDL_SCANCODE_F, SDLK_g), V_or_b = physical(SDL_SCANCODE_V, SDLK_b);

  std::vector<SimpleKeyMapping> table;
  table.push_back(row("Temperature & Tint", K::TEMPERATURE_TINT, SDLK_t, 0,
                      {pair(p.m_source_temperature, p.m_source_tint, F, V)}));
  table.push_back(row("Exposure", K::EXPOSURE, SDLK_e, 0, {single(p.m_exposure, F)}));
  table.push_back(row("White Level", K::WHITE_LEVEL, SDLK_e, shift, {single(p.m_white_level, k_none)}));
  table.push_back(row("Contrast / Contrast Locality", K::CONTRAST, SDLK_c, 0,
                      {pair(p.m_contrast, p.m_contrast_locality, F, V),
                       single(p.m_contrast_turning_point, R)}));
  table.push_back(row("Saturation", K::SATURATION, SDLK_v, 0, {single(p.m_saturation, k_none)}));
  table.push_back(row("Sharpening", K::SHARPENING, SDLK_s, 0,
                      {pair(p.m_sharpen_strength, p.m_sharpen_radius, F_or_s, R_or_r)}));
  table.push_back(row("Color Denoising", K::COLOR_DENOISING, SDLK_d, 0,
                      {pair(p.m_color_denoise_strength, p.m_color_denoise_radius, F_or_s,
                            R_or_r)}));
  table.push_back(
      row("RAW Denoising", K::RAW_DENOISING, SDLK_d, shift, {single(p.m_noise_amplitude, k_none)}));
  table.push_back(row("Split Toning", K::SPLIT_TONING, SDLK_w, 0,
                      {xy(wheels[0], nullptr, R, k_none, wheel_labels[0]),
                       xy(wheels[1], nullptr, F, k_none, wheel_labels[1]),
                       xy(wheels[2], nullptr, V, k_none, wheel_labels[2])}));
  // Three pairs make six slots in the cycle variants (hue 0, saturation 0, hue 1 and so on) and
  // three slots in the others.
  table.push_back(row("Primary Calibration", K::PRIMARY_CALIBRATION, SDLK_q, 0,
                      {pair(hue[0], sat[0], R_or_r, T), pair(hue[1], sat[1], F_or_g, G),
                       pair(hue[2], sat[2], V_or_b, B)}));
  table.push_back(row("Crop", K::CROP, SDLK_r, 0,
                      {single(p.m_crop_rotation, R),
                       xy(p.m_perspective_x, p.m_perspective_y, C, V),
                       xy(p.m_crop_x, p.m_crop_y, G), single(p.m_crop_scale, S)},
                      p.m_crop_scale));
  return table;
}

// Variants 1 and 2 share a bit with k_cycle (0x3); 4, 24 (0x18) and 40 (0x28) do not, so there a
// pair counts as one slot.
int slot_count(const KeyMappingItem &item, int32_t variant) {
  return item.kind == ElementKind::PAIR && (variant & k_cycle) ? 2 : 1;
}

// For Contrast, item 1 (the turning point) starts at slot 2 in variant 1 but at slot 1 in variant
// 4.
int first_slot(const SimpleKeyMapping &row, int item, int32_t variant) {
  int slot = 0;
  for (int i = 0; i < item && i < row.count; ++i) slot += slot_count(row.items[size_t(i)], variant);
  return slot;
}

bool control_active(const SimpleKeyMapping &row, int item, bool secondary, uint8_t active_slots, int32_t variant) {
  const KeyMappingItem &it = row.items[size_t(item)];
  int slot = first_slot(row, item, variant);
  // Without a second slot both controls of a pair answer to the same bit. In variant 1 a mask of
  // 0x2 activates only Contrast's secondary.
  if (secondary && slot_count(it, variant) == 2) ++slot;
  return slot < 8 && (active_slots & (1u << slot)) != 0;
}

}  // namespace pelmora::plugins::bindings::blender
