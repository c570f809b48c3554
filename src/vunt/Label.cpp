/*
 * Fits a text component around its TextLayout and keeps the two sizes in step. The passes run in
 * order: natural size, the width granted by the parent, the wrapped height, then the final
 * position. set_text repeats this sequence on its own inside the present size.
 */
#include "vunt/Label.h"

#include <algorithm>
#include <cmath>

#include "vunt/DrawContext.h"
#include "vunt/Layout.h"

namespace vunt {

Label::Label() { name = "Label"; }

Label::Label(std::string text) {
  text_layout.text = std::move(text);
  // Short texts double as the component's name, which then shows up in layout reports.
  if (text_layout.text.size() < 20) {
    m_name = text_layout.text;
    name = m_name;
  } else {
    name = "Label";
  }
}

void Label::configure(LayoutContext &ctx) {
  const float size_now = ctx.text_size_of(*this);
  const vg::FontHandle font_now = ctx.font_of(*this);
  // A new theme or style: the measured runs no longer hold.
  if (size_now != text_layout.font_size || !(font_now == text_layout.font)) text_layout.natural_width = 0;
  text_layout.font_size = size_now;
  text_layout.font = font_now;
  text_layout.align = uint32_t(align);
  text_layout.justify = justify;
  text_layout.line_spacing = 0.2f;
}

void Label::layout(LayoutContext &ctx, int pass) {
  configure(ctx);
  const float px = ctx.theme ? ctx.theme->label_padding[0] : 0, py = ctx.theme ? ctx.theme->label_padding[1] : 0;
  const float mh = margins[1] + margins[3], mv = margins[0] + margins[2];
  switch (pass) {
    case LPASS_FIT_WIDTH: {
      text_layout.measure(ctx, LPASS_FIT_WIDTH);
      size.x = std::max(1.0f, 2 * px + text_layout.width + mh);
      size.y = mv + 2 * py + text_layout.height;
      if (!wrap) {
        min_size.x = std::ceil(size.x);
      } else {
        // A wrapping label may shrink to its widest run, but no further. A label that does not
        // wrap keeps its full width as the minimum.
        const float widest = text_layout.runs.empty() ? 0.0f : text_layout.runs[text_layout.widest_run].width;
        min_size.x = std::ceil(mh + 2 * px + widest);
      }
      break;
    }
    // Takes padding and margins off again, so the wrap pass measures against the space the text
    // really has.
    case LPASS_GROW_SHRINK_WIDTH: text_layout.width = size.x - 2 * px - mh; break;
    case LPASS_WRAP_TEXT:
      text_layout.measure(ctx, LPASS_WRAP_TEXT);
      size.y = min_size.y = mv + 2 * py + text_layout.height;
      break;
    case LPASS_POS:
      text_layout.height = size.y - 2 * py - mv;
      text_layout.measure(ctx, LPASS_POS);
      break;
    default: break;
  }
}

void Label::set_text(LayoutContext &ctx, std::string text) {
  text_layout.text = std::move(text);
  // The old runs belong to the old text and are dropped before the new text is split and measured.
  text_layout.runs.clear();
  text_layout.natural_width = text_layout.natural_height = 0;
  configure(ctx);
  const float px = ctx.theme ? ctx.theme->label_padding[0] : 0, py = ctx.theme ? ctx.theme->label_padding[1] : 0;
  text_layout.layout(ctx);
  text_layout.measure(ctx, LPASS_FIT_WIDTH);
  text_layout.width = size.x - 2 * px - margins[1] - margins[3];
  text_layout.measure(ctx, LPASS_WRAP_TEXT);
  text_layout.height = size.y - 2 * py - margins[0] - margins[2];
  text_layout.measure(ctx, LPASS_POS);
}

void Label::draw(DrawContext &ctx) {
  if (ctx.theme) ctx.theme->draw_label(ctx, *this);
}

}  // namespace vunt
