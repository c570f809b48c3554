/*
 * Records a half-transparent black rectangle over the whole window and a centred hint line, then
 * hands over to the base popup, which draws the image child made in the constructor. The dimming
 * is recorded first so that it comes before anything the base adds to the same list.
 */
#include "pelmora/ui/components/PreviewPopup.h"

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Image.h"

namespace pelmora::ui::components {

PreviewPopup::PreviewPopup() {
  name = "PreviewPopup";
  placement.pivot_x = placement.pivot_y = 50;
  placement.target_x = placement.target_y = 50;
  auto img = std::make_unique<vunt::Image>();
  img->outline = false;
  image = static_cast<vunt::Image *>(add(std::move(img)));
}

// With the image centred, its lower edge is at (h + image_height) / 2, and the hint's centre goes
// 30 below that. For h = 1000 and an image 600 high, the edge is at 800 and the hint at 830.
vunt::vec2 PreviewPopup::hint_centre(float w, float h, float image_height) {
  return {w * 0.5f, (h + image_height) * 0.5f + 30};
}

void PreviewPopup::draw(vunt::DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  vunt::Gui *g = get_gui();
  if (v && g && g->root) {
    const vunt::vec2 window = g->root->size;
    // The lists are in window coordinates here: the popup translates only for its children.
    vg::clBeginPath(v, ctx.lists[0]);
    vg::clRect(v, ctx.lists[0], 0, 0, window.x, window.y);
    vg::clFillPath(v, ctx.lists[0], 0x50000000u, vg::FillFlags::ConvexAA);
    const vunt::vec2 c = hint_centre(window.x, window.y, image ? image->size.y : 0);
    vg::TextConfig cfg;
    cfg.font = ctx.ui_font;
    cfg.size = 18;
    cfg.color = 0xffffffffu;
    cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
    static constexpr char k_hint[] = "(Space to close)";
    vg::clText(v, ctx.lists[3], cfg, c.x, c.y, k_hint, k_hint + sizeof k_hint - 1);
  }
  vunt::Popup::draw(ctx);
}

}  // namespace pelmora::ui::components
