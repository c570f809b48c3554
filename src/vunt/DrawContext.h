// vunt::DrawContext: what draw (and layout) receive: theme, settings, the time, the device
// scale, five layers of five command lists and the two UI fonts.
#pragma once

#include <cstdint>

#include "platform/vg/vg.h"
#include "vunt/Settings.h"
#include "vunt/Theme.h"

namespace vunt {

class Component;

struct DrawContext {
  struct LayerRecord {
    vg::CommandListHandle lists[5];
    int32_t depth = 0;
  };

  // Creates the 25 command lists in `vg` (which may be a recording context).
  explicit DrawContext(vg::Context *vg);
  ~DrawContext();
  DrawContext(const DrawContext &) = delete;
  DrawContext &operator=(const DrawContext &) = delete;

  // Resets every command list; once per drawn frame before Gui::draw.
  void begin_frame();
  void set_layer(int index);
  // The font of a component's text: monospaced when its text style bit is set.
  vg::FontHandle font_of(const Component &c) const;
  // The theme's text size for the component's size index (3 bits, above 5 reading as 5).
  float text_size_of(const Component &c) const;

  Theme *theme = nullptr;
  Settings *settings = nullptr;
  uint64_t now = 0;
  float scale = 1.0f;  // device pixels per UI unit
  LayerRecord layers[5];
  LayerRecord *layer = &layers[0];
  vg::CommandListHandle lists[5];
  vg::FontHandle mono_font;
  vg::FontHandle ui_font;
  vg::Context *vg = nullptr;
};

}  // namespace vunt
