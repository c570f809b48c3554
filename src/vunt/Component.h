// vunt::Component: one element of the UI tree, with its flags, size requests, layout result,
// listeners and timed effects; vunt::Fill, the invisible spacer.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "vunt/Event.h"
#include "vunt/Vec2.h"

namespace vunt {

class Container;
class Gui;
struct CursorEntry;
struct CursorSet;
struct DrawContext;
using LayoutContext = DrawContext;

// The visible part of a component, in its own coordinates (set before it draws).
struct ViewportSupport {
  vec2 viewport_min{FLT_MIN, FLT_MIN};
  vec2 viewport_max{FLT_MAX, FLT_MAX};
};

class Component : public ViewportSupport {
 public:
  enum Flags : uint8_t {
    FOCUSABLE = 0x01, DRAGGABLE = 0x02, KEYS_FIRST = 0x04, VISIBLE = 0x08,
    HOVERED = 0x10, PRESSED = 0x20, MARKED = 0x40, INVALID = 0x80,
  };
  // Bits of `corners` above the four corner bits.
  enum CornerBits : uint8_t { MONO_TEXT = 0x10, THEMED_ALPHA = 0x20, ACCENT_TEXT = 0x40 };
  enum Backdrop : uint8_t { BACKGROUND = 0x01 };
  enum Decoration : uint8_t { ALT_BACKGROUND = 0x01, BORDER = 0x02, SHADOW = 0x04, REVERSE_ORDER = 0x08 };

  Component();
  virtual ~Component();
  Component(const Component &) = delete;
  Component &operator=(const Component &) = delete;

  virtual void print(int indent) const;
  // Strict: points on the edge miss. p is in the parent's coordinates.
  virtual bool hit_test(vec2 p) const;
  virtual void layout(LayoutContext &ctx, int pass) = 0;
  virtual void draw(DrawContext &ctx) = 0;
  virtual bool handle_event(Event event);

  Gui *get_gui();
  vec2 get_absolute_position() const;
  vec2 position_relative_to(const Component *ancestor) const;
  float get_effective_opacity() const;
  void request_update(bool redraw, bool relayout);
  bool has_focus();
  void focus();
  void add_listener(std::function<bool(Event)> listener) { listeners.push_back(std::move(listener)); }
  void set_cursor(CursorEntry *entry);
  void release_cursor();
  void shake(int n);
  void highlight(int n);
  float shake_offset(uint64_t now) const;

  int text_size_index() const { return int(shape & 7) > 5 ? 5 : int(shape & 7); }
  int roundness() const { return int((shape >> 3) & 3); }
  void set_text_size_index(int i) { shape = (shape & ~7u) | (uint32_t(i) & 7u); }
  void set_roundness(int level) { shape = (shape & ~(3u << 3)) | ((uint32_t(level) & 3u) << 3); }

  Gui *gui = nullptr;
  Container *parent = nullptr;
  std::string_view name = "Component";
  CursorSet *cursor_set = nullptr;
  CursorEntry *held_cursor = nullptr;
  uint8_t flags = VISIBLE;
  uint8_t backdrop = 0;
  int32_t depth_delta : 2 = 0;
  uint8_t decoration = 0;
  uint32_t shape = 2;  // bits 0-2 text size index, bits 3-4 roundness level
  uint8_t corners = 15;  // bits 0-3 rounded corners, then CornerBits
  float opacity = 1.0f;
  vec2 size_request{0, 0};
  vec2 min_size_request{0, 0};
  vec2 max_size_request{100000, 100000};
  float aspect = 0;
  vec2 pos, size;
  vec2 min_size, max_size;
  uint64_t highlight_until = 0, shake_until = 0;
  std::vector<std::function<bool(Event)>> listeners;
  void *user = nullptr;  // the owner's

 private:
  friend class Gui;
  Gui *m_role_gui = nullptr;  // the Gui that points at this (hover, focus, drag, anchor, animator)
};

// An invisible spacer of a minimum size; in the fit-height pass `lines` text lines high.
class Fill : public Component {
 public:
  explicit Fill(vec2 size = {0, 0});
  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &) override {}
  float lines = 0;
};

// Display width of a UTF-8 name: bytes minus continuation bytes.
int count_code_points(std::string_view text);

}  // namespace vunt
