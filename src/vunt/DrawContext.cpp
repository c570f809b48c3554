/*
 * Owns 25 command lists, made at construction and destroyed with the object, so the vg context
 * must outlive it. set_layer chooses the five that `lists` mirrors. Without a context the handles
 * stay default and nothing is created, reset or destroyed.
 */
#include "vunt/DrawContext.h"

#include "vunt/Component.h"

namespace vunt {

DrawContext::DrawContext(vg::Context *vg_) : vg(vg_) {
  for (LayerRecord &l : layers) {
    for (vg::CommandListHandle &h : l.lists) h = vg ? vg::createCommandList(vg, 0) : vg::CommandListHandle{};
    l.depth = 0;
  }
  set_layer(0);
}

DrawContext::~DrawContext() {
  if (!vg) return;
  for (LayerRecord &l : layers)
    for (vg::CommandListHandle h : l.lists) vg::destroyCommandList(vg, h);
}

void DrawContext::begin_frame() {
  if (!vg) return;
  for (LayerRecord &l : layers)
    for (vg::CommandListHandle h : l.lists) vg::resetCommandList(vg, h);
}

void DrawContext::set_layer(int index) {
  // An index out of range goes to the nearest layer: -1 to 0, 7 to 4.
  layer = &layers[index < 0 ? 0 : index > 4 ? 4 : index];
  for (int i = 0; i < 5; ++i) lists[i] = layer->lists[i];
}

vg::FontHandle DrawContext::font_of(const Component &c) const {
  return (c.corners & Component::MONO_TEXT) ? mono_font : ui_font;
}

float DrawContext::text_size_of(const Component &c) const {
  return theme ? theme->text_size(c.text_size_index()) : 16.0f;
}

}  // namespace vunt
