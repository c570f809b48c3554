// vunt::Button: a clickable caption with an optional icon; a push button, a pill-shaped tag
// or a toggle (alone or in a ButtonGroup).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vunt/ButtonGroup.h"
#include "vunt/Colors.h"
#include "vunt/Component.h"
#include "vunt/TextLayout.h"

namespace vunt {

class Button : public Component {
 public:
  enum Kind : int32_t { PUSH = 0, TAG = 1, TOGGLE = 2 };

  Button() : Button(std::string(), std::string()) {}
  explicit Button(std::string text) : Button(std::string(), std::move(text)) {}
  Button(std::string icon, std::string text);
  ~Button() override;

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  // Replaces the caption and lays it out at its natural size; no relayout.
  void set_text(LayoutContext &ctx, std::string text);
  // Push: on_click. Toggle: flips (or, in a group, moves the selection) and calls on_click;
  // a selected member of a group clicked again stays selected and calls nothing.
  void click();
  // The caption's font size: a tag's is one size smaller.
  float caption_size(const LayoutContext &ctx) const;

  std::string icon;  // an icon escape (byte 3, name, byte 2) or plain text drawn before the caption
  TextLayout text_layout;
  std::function<void()> on_click;
  int32_t kind = PUSH;
  bool selected = false;
  Color color = 0;
  bool has_color = false;
  std::shared_ptr<ButtonGroup> group;
  uint8_t icon_kind = 255;    // resolved by the theme's first draw
  std::string resolved_icon;  // the icon text icon_kind belongs to

 private:
  bool on_event(const Event &e);
  void configure(LayoutContext &ctx);
  std::string m_name;
};

}  // namespace vunt
