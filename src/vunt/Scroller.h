// vunt::Scroller: a container that shows one content component through a viewport of its own
// size and scrolls it per axis (wheel, middle-button panning, its bars, eased animation);
// vunt::Scrollbar: its indicator and drag handle, one per axis.
#pragma once

#include <cstdint>
#include <functional>

#include "vunt/Container.h"
#include "vunt/Rectangle.h"

namespace vunt {

class Scroller;

class Scrollbar : public Component {
 public:
  enum Orientation : int32_t { HORIZONTAL = 0, VERTICAL = 1 };
  Scrollbar(Scroller *scroller, int32_t orientation);

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  bool handle_event(Event event) override;
  vec2 preferred_size() const;

  Scroller *scroller;
  int32_t orientation;
  float thickness = 4, margin = 1;
  bool dragging = false;
};

class Scroller : public Container {
 public:
  enum Mode : int32_t { FIXED = 0, AT_LEAST_VIEWPORT = 1, OWN_SIZE = 2 };

  Scroller();

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  bool handle_event(Event event) override;
  Component *find_component_at(vec2 p, const std::function<bool(Component *)> &filter, int *index = nullptr) override;
  vec2 child_position(const Component *child) const override;

  // The content is the last child once there are more than the two bars.
  Component *content() const { return children.size() > 2 ? children.back().get() : nullptr; }
  // Brings the rectangle (content coordinates) into view, at once or eased over `duration`
  // seconds; false when nothing needs to move.
  bool scroll_to_make_visible(Rectangle r, float duration);
  bool scroll_to_make_point_visible(vec2 p, float duration);
  vec2 content_offset() const;
  void update_content_viewport();
  void snap_position();
  // Keeps the position within 0..1 and snapped.
  void clamp_scroll();
  vec2 bar_zone_size() const;
  bool bar_drag(vec2 p, bool pressed);
  vec2 thumb_lengths() const;
  // Content size minus viewport size on an axis.
  float range(int axis) const;
  bool scrolls(int axis) const;

  std::function<void()> on_scroll;
  int32_t modes[2] = {AT_LEAST_VIEWPORT, AT_LEAST_VIEWPORT};
  uint64_t wheel_latch = 0;  // event time (ns) of the last wheel event that scrolled here
  bool panning = false;
  float bar_zone = 5;
  Scrollbar *vertical_bar;
  Scrollbar *horizontal_bar;
  vec2 relative{0, 0};
  vec2 snapped{0, 0};

 private:
  void scrolled();
};

}  // namespace vunt
