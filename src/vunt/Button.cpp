/*
 * Implements a button's sizing, drawing and clicks. The layout passes first find its width from
 * caption and icon, then its height from the wrapped text, and each pass relies on results of the
 * one before. Drawing is left to the theme. Events arrive through the listener added in the
 * constructor, and a left release leads to click, which handles toggles and their group before
 * running the callback.
 */
#include "vunt/Button.h"

#include <algorithm>
#include <cmath>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"

namespace vunt {

Button::Button(std::string icon_, std::string text) : icon(std::move(icon_)) {
  text_layout.text = std::move(text);
  // Copied from text_layout because the parameter has already been moved from.
  m_name = text_layout.text;
  name = m_name;
  flags = FOCUSABLE | VISIBLE;
  set_roundness(1);
  add_listener([this](Event e) { return on_event(e); });
}

// Leaves the group so that click on another member does not walk over a dangling pointer.
Button::~Button() {
  if (group) group->remove(this);
}

float Button::caption_size(const LayoutContext &ctx) const {
  const int index = text_size_index() - (kind == TAG ? 1 : 0);
  return ctx.theme ? ctx.theme->text_size(index) : 16.0f;
}

void Button::configure(LayoutContext &ctx) {
  const float s = caption_size(ctx);
  // Must compare before the new values are stored: a changed font or size makes the measured width
  // stale, and zero discards it.
  if (s != text_layout.font_size || !(ctx.ui_font == text_layout.font)) text_layout.natural_width = 0;
  text_layout.font = ctx.ui_font;
  text_layout.align = 5;
  text_layout.font_size = s;
}

void Button::layout(LayoutContext &ctx, int pass) {
  configure(ctx);
  const float P = ctx.theme ? ctx.theme->button_padding[0] : 12, Q = ctx.theme ? ctx.theme->button_padding[1] : 6;
  const float S = text_layout.font_size;
  const bool has_caption = !text_layout.text.empty(), has_icon = !icon.empty();
  // An icon takes a square of the font size, plus a gap of 2 before a caption: at size 14 that is
  // 16 with text and 14 without.
  const float icon_room = has_icon ? S + (has_caption ? 2.0f : 0.0f) : 0.0f;
  switch (pass) {
    case LPASS_FIT_WIDTH:
      text_layout.measure(ctx, LPASS_FIT_WIDTH);
      if (has_caption) {
        size.x = 3 * P + text_layout.natural_width;
        // The widest run is the narrowest the text can wrap to, so it sets the minimum width.
        min_size.x = 3 * P + (text_layout.runs.empty() ? 0.0f : text_layout.runs[text_layout.widest_run].width);
      } else {
        size.x = min_size.x = 3 * P;
      }
      size.x += icon_room;
      min_size.x += icon_room;
      size.y = min_size.y = Q;
      break;
    // Fitting reserved 3 * P but only 2 * P is taken off here: with P = 12 and a 40 wide caption,
    // the button is 76 and the text gets 52.
    case LPASS_GROW_SHRINK_WIDTH: text_layout.width = size.x - 2 * P - icon_room; break;
    case LPASS_WRAP_TEXT:
      text_layout.measure(ctx, LPASS_WRAP_TEXT);
      min_size.y = text_layout.height;
      size.y = 2 * Q + text_layout.height;
      break;
    case LPASS_POS:
      text_layout.height = size.y - 2 * Q;
      text_layout.measure(ctx, LPASS_POS);
      break;
    default: break;
  }
}

// Lays the caption out at once, outside the passes; the button's own size is not changed.
void Button::set_text(LayoutContext &ctx, std::string text) {
  text_layout.text = std::move(text);
  text_layout.runs.clear();
  text_layout.natural_width = text_layout.natural_height = 0;
  configure(ctx);
  text_layout.layout(ctx);
  text_layout.width = text_layout.natural_width;
  text_layout.height = text_layout.natural_height;
}

void Button::draw(DrawContext &ctx) {
  if (ctx.theme) ctx.theme->draw_button(ctx, *this);
}

void Button::click() {
  std::function<void()> callback = on_click;  // the callback may destroy this button
  if (kind != TOGGLE) {
    if (callback) callback();
    return;
  }
  if (!group || group->buttons.empty()) {
    selected = !selected;
    if (callback) callback();
    return;
  }
  Button *first = group->selected_button();
  // Clicking the group's current choice changes nothing and runs no callback.
  if (first == this) return;
  // Reached when this button is selected but the group reports another one; only this one is then
  // cleared.
  if (selected) {
    selected = false;
  } else {
    for (Button *b : group->buttons) b->selected = false;
    selected = true;
  }
  if (callback) callback();
}

bool Button::on_event(const Event &e) {
  if (!e.sdl) {
    Gui *g = get_gui();
    if (e.enter && g) set_cursor(&g->cursors[CURSOR_POINTER]);
    if (e.leave) release_cursor();
    if (e.enter || e.leave) request_update(true, false);
    return false;
  }
  if (e.sdl->type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    request_update(true, false);
    return false;
  }
  if (e.sdl->type == SDL_EVENT_MOUSE_BUTTON_UP && e.sdl->button.button == SDL_BUTTON_LEFT) {
    request_update(true, false);
    // Comes after the update request because the callback may destroy the button; no member is
    // touched afterwards.
    click();
    return true;
  }
  return false;
}

}  // namespace vunt
