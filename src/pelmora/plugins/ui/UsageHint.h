// pelmora::plugins::ui::UsageHint: the base of a tip about a feature the user has not found
// yet: its title and icon, its relevance, and the shared animations and overlay drawing that
// hints use for their content.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vunt {
class Container;
class Label;
class Popup;
}  // namespace vunt

namespace pelmora {
class Application;
}

namespace pelmora::plugins::ui {

inline constexpr int64_t k_never_ms = -16777215;

struct KeyAnimation {
  vunt::Label *label = nullptr;
  const char *key = "";
  size_t key_length = 0;
  bool hold = false;
  float elapsed = 0;
};

struct MouseAnimation {
  vunt::Label *label = nullptr;
  int button = 0;  // 0 left, 1 wheel, 2 right
  int clicks = 0;
  float elapsed = 0;
};

struct SequenceAnimation {
  struct Entry {
    float start = -1;  // seconds into the loop; -1: empty
    std::string text;
  };
  vunt::Label *label = nullptr;
  int current = -1;
  float loop = 1;
  std::array<Entry, 10> entries;
  float elapsed = 0;
};

class UsageHint {
 public:
  virtual ~UsageHint() = default;
  virtual std::unique_ptr<vunt::Container> build_content(Application *app) = 0;
  // Updates `relevance`; a few arithmetic operations, as it runs every frame.
  virtual void update_relevance(Application *app, float dt) = 0;
  virtual void draw_overlay(Application *app, vunt::Popup *popup) {}
  virtual void animate(Application *app, vunt::Popup *popup, float dt) {}

  std::string name;
  std::string icon;
  float relevance = 0;
  int64_t last_shown_ms = k_never_ms;
  int64_t offered_at_ms = k_never_ms;
  bool offered = false;
  bool own_dimming = false;
};

// A row with a centred, large, empty label in `content`, for the animated line of a hint.
vunt::Label *add_label(vunt::Container &content);
// A label with `text` appended to `content`.
vunt::Label *add_text_row(vunt::Container &content, std::string text);
// The label's text for the animation's state after `dt` more seconds; the label is rewritten
// (and a redraw asked for) only when its text changes.
void animate_key(KeyAnimation &a, Application *app, float dt);
void animate_mouse(MouseAnimation &a, Application *app, float dt);
void animate_sequence(SequenceAnimation &a, Application *app, float dt);
// The texts the animations show at a given state, without a label.
std::string key_animation_text(const KeyAnimation &a);
std::string mouse_animation_text(const MouseAnimation &a);
// Dims the window except the target grown by `margin`, outlines the target and draws an arrow
// from the popup to it. Window coordinates.
void draw_panel(Application *app, float x, float y, float w, float h, vunt::Popup *popup, float margin);

}  // namespace pelmora::plugins::ui
