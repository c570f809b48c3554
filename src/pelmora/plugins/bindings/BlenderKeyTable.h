// The key table of modal slider editing: one row per key that starts an adjustment, with the
// controls it drives, the keys that pick one of them, and how rows split into slots.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pelmora/keyboard_shortcut.h"
#include "platform/sdl/sdl3.h"

namespace vunt {
class Component;
class Label;
}  // namespace vunt
namespace pelmora::ui::components {
class AdjustmentsPanel;
}

namespace pelmora::plugins::bindings::blender {

// How sliders that come in pairs are driven. Bit 0x1 dedicated key per slider, 0x2 the same key
// switches, 0x4 primary vertical and secondary horizontal, 0x8 primary by motion, 0x10
// secondary on the wheel, 0x20 secondary by motion with Shift held.
enum class BehaviorVariant : int32_t {
  PAIR_CYCLE_DEDICATED_KEY = 1,
  PAIR_CYCLE_TOGGLE_SAME_KEY = 2,
  PAIR_SIMUL_1MOUSEY_2MOUSEX = 4,
  PAIR_SIMUL_1MOUSEXY_2SCROLL = 24,
  PAIR_SIMUL_1MOUSEXY_2SHIFT_MOUSEXY = 40,
};

inline constexpr int32_t k_dedicated_key = 0x1;
inline constexpr int32_t k_toggle_same_key = 0x2;
inline constexpr int32_t k_cycle = k_dedicated_key | k_toggle_same_key;
inline constexpr int32_t k_vertical_horizontal = 0x4;
inline constexpr int32_t k_primary_by_motion = 0x8;
inline constexpr int32_t k_secondary_on_wheel = 0x10;
inline constexpr int32_t k_secondary_with_shift = 0x20;

enum class AdjustmentKind : uint16_t {
  TEMPERATURE_TINT = 0,
  EXPOSURE = 1,
  WHITE_LEVEL = 2,
  CONTRAST = 3,
  SATURATION = 4,
  SHARPENING = 6,
  COLOR_DENOISING = 7,
  RAW_DENOISING = 8,
  SPLIT_TONING = 9,
  PRIMARY_CALIBRATION = 10,
  CROP = 12,
};

enum class ElementKind : int32_t { SINGLE = 0, XY = 1, PAIR = 2 };

// A physical key (scancode, KEY_BY_KEYCODE for none) or, also, a typed key (keycode, 0 for none).
struct KeySpec {
  int32_t scancode = KEY_BY_KEYCODE;
  int32_t keycode = 0;
  bool matches(const SDL_KeyboardEvent &key) const;
};

// One value, a two-dimensional value, or a pair of sliders (primary, secondary).
struct KeyMappingItem {
  ElementKind kind = ElementKind::SINGLE;
  vunt::Component *first = nullptr, *second = nullptr;  // the controls highlighted
  KeySpec key1, key2;
  vunt::Label *first_label = nullptr, *second_label = nullptr;  // of controls that are not sliders
};

struct SimpleKeyMapping {
  const char *label = "";
  AdjustmentKind kind = AdjustmentKind::EXPOSURE;
  SDL_Keycode key = 0;
  uint16_t modifiers = 0;  // 0 or Shift
  std::array<KeyMappingItem, 8> items{};
  uint8_t count = 0;
  vunt::Component *scroll_target = nullptr;  // what the wheel drives outside the wheel variants
};

// The eleven rows in their order, over the panel's controls.
std::vector<SimpleKeyMapping> make_key_table(::pelmora::ui::components::AdjustmentsPanel &panel);

// Slots: in the cycle variants a pair takes two (primary, secondary), every other element one.
int slot_count(const KeyMappingItem &item, int32_t variant);
int first_slot(const SimpleKeyMapping &row, int item, int32_t variant);
// Whether the item's primary (`secondary` false) or secondary control follows the active slot.
bool control_active(const SimpleKeyMapping &row, int item, bool secondary, uint8_t active_slots, int32_t variant);

}  // namespace pelmora::plugins::bindings::blender
