/*
 * Holds one line of UTF-8 text with a caret kept as a byte offset, and changes both in response to
 * SDL events. Each edit alters the string at once and sets positions_dirty; the next draw rebuilds
 * the table of glyph positions, clamps the caret, scrolls it into view and leaves the painting to
 * the theme. Clicks and scrolling read that table, so they work with the text as last drawn. The
 * layout measures the width separately, with a cache of its own.
 */
#include "vunt/TextField.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"
#include "vunt/Utf8.h"

namespace vunt {

namespace {
// The leading integer as C's atoi reads it, saturated instead of overflowing.
int32_t leading_integer(const std::string &s) {
  errno = 0;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  // "12ab" gives 12, "abc" gives 0 and "99999999999" gives 2147483647.
  return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Reads the length from the high bits of the first byte: 0xE2 gives 3. A continuation byte gives
// 0, which makes delete_forward remove nothing.
size_t code_point_bytes(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}
}  // namespace

TextField::TextField(std::string text_) : text(std::move(text_)) {
  name = "TextField";
  flags = FOCUSABLE | KEYS_FIRST | VISIBLE;
  text.reserve(512);
  add_listener([this](Event e) { return on_event(e); });
}

float TextField::padding_x() const { return m_padding_x; }

void TextField::set_text(std::string t) {
  // The inner max keeps the bounds in order, because std::clamp is undefined when the upper one is
  // smaller. With a range of 0 to 5, "7 apples" becomes "5".
  if (integer_mode)
    text = std::to_string(std::clamp(leading_integer(t), int_min, std::max(int_min, int_max)));
  else
    text = utf8::make_valid(t);
  positions_dirty = true;
  cursor = std::clamp(cursor, 0, int32_t(text.size()));
}

// Switches the mode on but leaves the present text alone; the range takes effect at the next
// set_text, set_integer or arrow click.
void TextField::set_integer_range(int32_t min, int32_t max) {
  int_min = min;
  int_max = max;
  integer_mode = true;
}

int32_t TextField::get_integer() const { return leading_integer(text); }

void TextField::set_integer(int32_t value) {
  if (!integer_mode) return;
  // The caret may now lie past the end of a shorter number; the draw and the typing and key
  // handlers clamp it before using it.
  text = std::to_string(std::clamp(value, int_min, std::max(int_min, int_max)));
  positions_dirty = true;
}

float TextField::glyph_width_at(int32_t i) const {
  i = std::max(i, 0);
  // The table has one entry more than the text has bytes, so a width is the gap to the next entry.
  // At the end of the text there is no next entry, and half the text size stands in.
  if (size_t(i) + 1 < positions.size()) return positions[size_t(i) + 1] - positions[size_t(i)];
  return m_text_size * 0.5f;
}

int32_t TextField::insert_at(int32_t offset, std::string_view in) {
  if (offset < 0 || size_t(offset) > text.size()) throw std::out_of_range("index");
  std::string piece = utf8::make_valid(in);
  if (max_length > 0) {
    // Counted in bytes and signed, since a text set by other means may already exceed the limit.
    // With one byte left, a two-byte character doesn't fit and nothing is inserted.
    const long room = long(max_length) - long(text.size());
    if (room <= 0) return 0;
    piece.resize(utf8::cut_at_boundary(piece, size_t(room)));
  }
  text.insert(size_t(offset), piece);
  positions_dirty = true;
  return int32_t(piece.size());
}

int32_t TextField::delete_forward(int32_t offset) {
  if (offset < 0 || size_t(offset) >= text.size()) return 0;
  // The min keeps a sequence cut short at the end of the text from reaching past it.
  const size_t n = std::min(code_point_bytes(uint8_t(text[size_t(offset)])), text.size() - size_t(offset));
  text.erase(size_t(offset), n);
  positions_dirty = true;
  return int32_t(n);
}

int32_t TextField::delete_backward(int32_t offset) {
  // An offset out of range is pulled in here, where delete_forward refuses it. The return value is
  // what the caller takes off the caret.
  offset = std::clamp(offset, 0, int32_t(text.size()));
  if (offset == 0) return 0;
  const size_t start = utf8::previous_boundary(text, size_t(offset));
  text.erase(start, size_t(offset) - start);
  positions_dirty = true;
  return offset - int32_t(start);
}

int32_t TextField::caret_index_at(float x) const {
  // From here x is measured along the unscrolled text, like the position table.
  x += scroll_x;
  const float p = padding_x();
  const int32_t length = int32_t(text.size());
  if (x < p) return 0;
  if (x > p + text_width) return length;
  for (size_t i = 0; i < text.size(); i = utf8::next_boundary(text, i)) {
    const float at = i < positions.size() ? positions[i] : text_width;
    // The middle of a glyph decides the side. With padding 6 and a first glyph 10 wide the limit
    // is 11: a click at 10 puts the caret before it, one at 12 after it. Stepping by code point
    // keeps the caret off the inner bytes of a character.
    if (at + p + glyph_width_at(int32_t(i)) * 0.5f > x) return int32_t(i);
  }
  return length;
}

Rectangle TextField::up_arrow_rect() const {
  // In the field's own coordinates. The arrows are 20 wide, the same 20 that layout adds and
  // text_view_width takes away, so these values must change together.
  return {{size.x - 21, 1}, {size.x - 1, size.y / 2 - 1}};
}

Rectangle TextField::down_arrow_rect() const {
  return {{size.x - 21, size.y / 2 + 1}, {size.x - 1, size.y - 1}};
}

void TextField::layout(LayoutContext &ctx, int pass) {
  if (ctx.theme) m_padding_x = ctx.theme->text_field_padding[0];
  if (pass != LPASS_FIT_WIDTH) return;
  const float s = ctx.text_size_of(*this);
  const vg::FontHandle font = ctx.font_of(*this);
  // The width depends on the text, size and font alone, so it is measured again only when one of
  // them differs from the last measurement.
  if (text != m_measured || s != m_measured_size || !(font == m_measured_font)) {
    vg::TextConfig cfg;
    cfg.font = font;
    cfg.size = s;
    m_measured_width = ctx.vg && !text.empty() ? vg::measureText(ctx.vg, cfg, 0, 0, text.data(), text.data() + text.size()) : 0;
    m_measured = text;
    m_measured_size = s;
    m_measured_font = font;
  }
  const float pad_y = ctx.theme ? ctx.theme->text_field_padding[1] : 6;
  const float width = m_measured_width + (integer_mode ? 20.0f : 0.0f);
  size.x = min_size.x = 2 * m_padding_x + width;
  size.y = min_size.y = 2 * pad_y + s;
}

void TextField::update_positions(DrawContext &ctx) {
  const float s = ctx.text_size_of(*this);
  const vg::FontHandle font = ctx.font_of(*this);
  if (ctx.theme) m_padding_x = ctx.theme->text_field_padding[0];
  // Compared before the members are overwritten below; otherwise a new font or size would go
  // unnoticed and the old positions would stay.
  if (s != m_text_size || !(font == m_font)) positions_dirty = true;
  m_text_size = s;
  m_font = font;
  if (!positions_dirty) return;
  positions_dirty = false;
  // Entry 0 stays 0 and the measurement fills the rest from entry 1, so the last entry is the full
  // width. An empty text leaves a single 0.
  positions.assign(text.size() + 1, 0.0f);
  if (ctx.vg && !text.empty()) {
    vg::TextConfig cfg;
    cfg.font = font;
    cfg.size = s;
    // One pass: measuring every prefix made an edit of a long text quadratic.
    vg::measureTextPositions(ctx.vg, cfg, text.data(), text.data() + text.size(), positions.data() + 1);
  }
  text_width = positions.back();
}

float TextField::text_view_width() const {
  return std::max(0.0f, size.x - 2 * padding_x() - (integer_mode ? 20.0f : 0.0f));
}

void TextField::scroll_to_caret() {
  const float view = text_view_width();
  const float caret = size_t(cursor) < positions.size() ? positions[size_t(cursor)] : text_width;
  // The caret stays inside the field; no room is left empty after the end of the text.
  if (caret - scroll_x > view) scroll_x = caret - view;
  if (caret < scroll_x) scroll_x = caret;
  // With a view of 100, a caret at 180 scrolls an unscrolled text to 80. If the text then shrinks
  // to 60, the limit becomes 0 and the text returns to the left edge.
  scroll_x = std::clamp(scroll_x, 0.0f, std::max(0.0f, text_width - view));
  if (caret - scroll_x > view) scroll_x = caret - view;  // the caret after the last glyph
}

std::pair<size_t, size_t> TextField::visible_bytes() const {
  // A table that doesn't match the text can't be searched, so the whole text counts as visible.
  if (positions.size() != text.size() + 1) return {0, text.size()};
  const float from = scroll_x, to = scroll_x + text_view_width();
  // The first entry beyond the left edge, less one, is the byte lying across that edge; the
  // boundary search then moves back to the start of its character. The right end is extended to
  // the next boundary, so neither end splits a character.
  size_t a = size_t(std::upper_bound(positions.begin(), positions.end(), from) - positions.begin());
  a = a > 0 ? a - 1 : 0;
  a = utf8::previous_boundary(text, std::min(a + 1, text.size()));
  size_t b = size_t(std::lower_bound(positions.begin(), positions.end(), to) - positions.begin());
  b = b >= text.size() ? text.size() : utf8::next_boundary(text, b);
  return {std::min(a, b), b};
}

void TextField::draw(DrawContext &ctx) {
  // The order matters: the scroll needs both a current table and a caret within the text, and the
  // theme paints from all three.
  update_positions(ctx);
  cursor = std::clamp(cursor, 0, int32_t(text.size()));
  scroll_to_caret();
  if (ctx.theme) ctx.theme->draw_text_field(ctx, *this);
}

void TextField::edited() {
  request_update(true, false);
  if (on_edit) {
    // Running a copy lets the callback replace on_edit without destroying the function that is
    // being executed. The submit and tab callbacks are run the same way.
    std::function<void()> callback = on_edit;
    callback();
  }
}

bool TextField::on_event(const Event &e) {
  Gui *g = get_gui();
  // Events without an SDL event only tell of the pointer entering or leaving, and are passed on
  // unconsumed.
  if (!e.sdl) {
    if (e.enter && g) set_cursor(&g->cursors[CURSOR_TEXT]);
    if (e.leave) release_cursor();
    return false;
  }
  const SDL_Event &ev = *e.sdl;
  switch (ev.type) {
    case SDL_EVENT_TEXT_INPUT: {
      // Only the focused field takes typing, not whichever one lies under the pointer.
      if (!has_focus()) return false;
      cursor = std::clamp(cursor, 0, int32_t(text.size()));
      // The caret advances by the bytes really inserted, which max_length may have cut. In integer
      // mode the typed text is kept as it is, not clamped.
      cursor += insert_at(cursor, std::string_view(ev.text.text));
      edited();
      return true;
    }
    case SDL_EVENT_KEY_UP: return has_focus();
    case SDL_EVENT_KEY_DOWN:
      if (!has_focus()) return false;
      // Caret keys change no text and so don't reach edited(); this request covers them too.
      request_update(true, false);
      return on_key_down(ev.key);
    case SDL_EVENT_MOUSE_MOTION:
      if (integer_mode && g) {
        const bool arrow = up_arrow_rect().contains_strictly(e.local) || down_arrow_rect().contains_strictly(e.local);
        set_cursor(&g->cursors[arrow ? CURSOR_POINTER : CURSOR_TEXT]);
      }
      return false;
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
      if (ev.button.button != SDL_BUTTON_LEFT) return false;
      if (integer_mode) {
        const bool up = up_arrow_rect().contains_strictly(e.local);
        const bool down = down_arrow_rect().contains_strictly(e.local);
        if (up || down) {
          const int32_t v = get_integer();
          // At the limit the click is consumed without a callback, and v + 1 can't overflow. A
          // typed 50 in a range of 0 to 10 goes to 49 on the down arrow and is clamped to 10.
          if ((up && v >= int_max) || (down && v <= int_min)) return true;
          set_integer(up ? v + 1 : v - 1);
          request_update(true, false);
          if (on_submit) {
            std::function<void()> callback = on_submit;
            callback();
          }
          return true;
        }
      }
      cursor = caret_index_at(e.local.x);
      request_update(true, false);
      return true;
    }
    default: return false;
  }
}

bool TextField::on_key_down(const SDL_KeyboardEvent &key) {
  const Uint16 mod = key.mod;
  const bool gui_key = (mod & SDL_KMOD_GUI) != 0;
  const bool ctrl = (mod & SDL_KMOD_CTRL) != 0, alt = (mod & SDL_KMOD_ALT) != 0;
  cursor = std::clamp(cursor, 0, int32_t(text.size()));
  // Removes everything before the caret. The modified forms of Backspace must be tested before the
  // plain one in the switch below.
  if (key.key == SDLK_BACKSPACE && gui_key) {
    text.erase(0, size_t(cursor));
    cursor = 0;
    positions_dirty = true;
    edited();
    return true;
  }
  if (key.key == SDLK_BACKSPACE && (ctrl || alt)) {
    size_t start = 0;
    // The word begins after the nearest separator before the caret: in "foo bar-baz" with the
    // caret at the end, start goes from 4 to 8 and "foo bar-" remains.
    for (char sep : {' ', '-', '_'}) {
      if (cursor == 0) break;
      const size_t q = text.rfind(sep, size_t(cursor) - 1);
      if (q != std::string::npos && q > start) start = q + 1;
    }
    // A separator right before the caret leaves nothing to delete, so that one byte goes instead:
    // "foo " becomes "foo".
    if (start == size_t(cursor) && cursor > 0) start -= 1;
    text.erase(start, size_t(cursor) - start);
    cursor = int32_t(start);
    positions_dirty = true;
    edited();
    return true;
  }
  // Only Shift, Alt and the system key count beside Ctrl: a lock key left on must not stop a paste.
  constexpr Uint16 others = SDL_KMOD_SHIFT | SDL_KMOD_ALT | SDL_KMOD_GUI;
  if (ctrl && !(mod & others)) {
    if (key.key == SDLK_v) {
      Gui *g = get_gui();
      const std::string clip = g ? g->window_system().clipboard_text() : std::string();
      if (!clip.empty()) {
        cursor += insert_at(cursor, clip);
        edited();
      }
    }
    return false;  // application shortcuts still see every Ctrl combination
  }
  if (ctrl || alt) return false;
  switch (key.key) {
    case SDLK_BACKSPACE:
      cursor -= delete_backward(cursor);
      edited();
      return true;
    case SDLK_DELETE:
      delete_forward(cursor);
      edited();
      return true;
    case SDLK_TAB:
      if (on_tab) {
        std::function<void()> callback = on_tab;
        callback();
      }
      // Tab and Return are consumed even when no callback is set, whereas Escape is left to
      // others.
      return true;
    case SDLK_RETURN:
    case SDLK_RETURN2:
      if (on_submit) {
        std::function<void()> callback = on_submit;
        callback();
      }
      return true;
    case SDLK_ESCAPE: return false;
    case SDLK_HOME:
    case SDLK_UP: cursor = 0; return true;
    case SDLK_END:
    case SDLK_DOWN: cursor = int32_t(text.size()); return true;
    case SDLK_RIGHT: cursor = int32_t(utf8::next_boundary(text, size_t(cursor))); return true;
    case SDLK_LEFT: cursor = int32_t(utf8::previous_boundary(text, size_t(cursor))); return true;
    default: return true;  // printable characters arrive as text input
  }
}

}  // namespace vunt
