/*
 * Sizes a labelled box from its measured text, leaves the drawing to the theme and flips its state
 * on mouse release. The listener added in the constructor routes events to on_event, where those
 * without an SDL event just change the cursor.
 */
#include "vunt/Checkbox.h"

#include <algorithm>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"

namespace vunt {

Checkbox::Checkbox(std::string label_, bool checked_) : checked(checked_), label(std::move(label_)) {
  m_name = label.empty() ? std::string("Checkbox") : label;
  name = m_name;
  flags = FOCUSABLE | VISIBLE;
  add_listener([this](Event e) { return on_event(e); });
}

void Checkbox::layout(LayoutContext &ctx, int pass) {
  if (pass != LPASS_FIT_WIDTH) return;
  const float s = ctx.text_size_of(*this);
  if (label != m_measured || s != m_measured_size || !(ctx.ui_font == m_measured_font)) {
    vg::TextConfig cfg;
    cfg.font = ctx.ui_font;
    cfg.size = s;
    m_text_width = ctx.vg && !label.empty() ? vg::measureText(ctx.vg, cfg, 0, 0, label.data(), label.data() + label.size()) : 0;
    m_measured = label;
    m_measured_size = s;
    m_measured_font = ctx.ui_font;
  }
  const float box = ctx.theme ? ctx.theme->checkbox_size : 16, spacing = ctx.theme ? ctx.theme->checkbox_spacing : 6;
  const float pad_y = ctx.theme ? ctx.theme->label_padding[1] : 0;
  size.x = min_size.x = m_text_width + box + 2 * spacing;
  // The padded text line or the box, whichever is taller: text size 14 with padding 2 gives 18, so
  // a box of 16 does not raise it.
  size.y = min_size.y = std::max(s + 2 * pad_y, box);
}

void Checkbox::draw(DrawContext &ctx) {
  if (ctx.theme) ctx.theme->draw_checkbox(ctx, *this);
}

bool Checkbox::on_event(const Event &e) {
  if (!e.sdl) {
    Gui *g = get_gui();
    if (e.enter && g) set_cursor(&g->cursors[CURSOR_POINTER]);
    if (e.leave) release_cursor();
    return false;
  }
  if (e.sdl->type == SDL_EVENT_MOUSE_BUTTON_DOWN) return true;
  if (e.sdl->type == SDL_EVENT_MOUSE_BUTTON_UP) {
    checked = !checked;
    request_update(true, false);
    // Last: the callback may rebuild the panel this box lives in.
    if (on_change) {
      // Calling a copy keeps the function object alive if the callback replaces on_change or
      // destroys this checkbox; checked is passed by value, so nothing of the box is read
      // afterwards.
      std::function<void(bool)> callback = on_change;
      callback(checked);
    }
    return true;
  }
  return false;
}

}  // namespace vunt
