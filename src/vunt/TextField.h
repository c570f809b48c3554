// vunt::TextField: the one-line UTF-8 text editor: caret, typing, word and line deletion,
// paste, a hint after the text, an integer mode with spin arrows, and three callbacks.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vg/vg.h"
#include "vunt/Component.h"
#include "vunt/Rectangle.h"

namespace vunt {

class TextField : public Component {
 public:
  TextField() : TextField(std::string()) {}
  explicit TextField(std::string text);

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  // Integer mode: the string's leading integer clamped to the range, in decimal. The caret is
  // clamped into the new text. No callback.
  void set_text(std::string text);
  void set_integer_range(int32_t min, int32_t max);
  // The text's leading integer (0 when there is none).
  int32_t get_integer() const;
  // Integer mode only: the value clamped to the range. No callback.
  void set_integer(int32_t value);
  float glyph_width_at(int32_t index) const;

  // Inserts at a byte offset (std::out_of_range "index" past the end); the text is made valid
  // UTF-8 first and cut to the room max_length leaves, on a code-point boundary. Returns the
  // bytes inserted.
  int32_t insert_at(int32_t offset, std::string_view text);
  // Remove the code point that starts at / ends before the offset; return the bytes removed.
  int32_t delete_forward(int32_t offset);
  int32_t delete_backward(int32_t offset);
  // The caret for a click at local x (the position table and scroll of the last draw).
  int32_t caret_index_at(float x) const;
  // The width the text is shown in: the field less its paddings and spin arrows.
  float text_view_width() const;
  // Scrolls the text horizontally so that the caret is inside the field.
  void scroll_to_caret();
  // The bytes [first, last) of whole code points that lie at least partly in view.
  std::pair<size_t, size_t> visible_bytes() const;
  Rectangle up_arrow_rect() const;
  Rectangle down_arrow_rect() const;
  // Rebuilds the position table when the text, font or size changed.
  void update_positions(DrawContext &ctx);

  std::string text;
  bool positions_dirty = true;
  float text_width = 0;
  std::vector<float> positions;
  float scroll_x = 0;  // of the text in the field, >= 0; the draw keeps the caret in view
  int32_t int_min = 0, int_max = 0;
  bool integer_mode = false;
  std::string hint;
  std::string &hint_text = hint;
  int32_t cursor = 0;
  int32_t max_length = 0;  // 0: unlimited
  bool hint_after_text = false;
  std::function<void()> on_submit;
  std::function<void()> on_tab;
  std::function<void()> on_edit;
  std::function<void()> &on_change = on_edit;

 private:
  bool on_event(const Event &e);
  bool on_key_down(const SDL_KeyboardEvent &key);
  void edited();
  float padding_x() const;

  float m_text_size = 16;  // of the last layout or draw
  vg::FontHandle m_font;
  std::string m_measured;  // the text whose width the layout measured
  float m_measured_size = 0, m_measured_width = 0;
  vg::FontHandle m_measured_font;
  float m_padding_x = 6;
};

}  // namespace vunt
