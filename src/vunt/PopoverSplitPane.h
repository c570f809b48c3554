// vunt::PopoverSplitPane: a side pane of adjustable size beside a main pane, with a splitter
// to drag and a collapser that turns the side pane into a popover over the main pane.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vunt/Container.h"
#include "vunt/Rectangle.h"

namespace vunt {

class PopoverSplitPane;

namespace internal {

// The strip between the panes; dragged to resize the side pane.
class SplitterStroke : public Component {
 public:
  explicit SplitterStroke(PopoverSplitPane *pane);
  void layout(LayoutContext &, int) override { size = {0, 0}; }
  void draw(DrawContext &) override {}
  PopoverSplitPane *pane;
};

// The strip at the side pane's outer edge; a click collapses or expands it.
class CollapseStroke : public Component {
 public:
  explicit CollapseStroke(PopoverSplitPane *pane);
  void layout(LayoutContext &, int) override { size = {0, 0}; }
  void draw(DrawContext &) override {}
  PopoverSplitPane *pane;
};

}  // namespace internal

class PopoverSplitPane : public Container {
 public:
  // 0: side by side (split along x); any other value: one above the other.
  using Orientation = int32_t;
  static constexpr Orientation HORIZONTAL = 0, VERTICAL = 1;

  explicit PopoverSplitPane(Orientation orientation);
  ~PopoverSplitPane() override;

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  void draw_children(DrawContext &ctx) override;

  // Replace a pane (the old one is destroyed); return the new one.
  Component *set_first(std::unique_ptr<Component> pane);
  Component *set_second(std::unique_ptr<Component> pane);
  Component *set_main(std::unique_ptr<Component> pane) { return set_first(std::move(pane)); }
  Component *set_side(std::unique_ptr<Component> pane) { return set_second(std::move(pane)); }
  // Which pane is the side pane: 0 the first, 1 the second.
  void set_mode(int index);
  void set_side_size(float s) { side_size = s; }
  internal::CollapseStroke *collapse_stroke() const { return m_collapse; }
  internal::SplitterStroke *splitter_stroke() const { return m_splitter; }
  Component *side_pane() const { return panes[side_index]; }
  Component *main_pane() const { return panes[1 - side_index]; }
  int axis() const { return orientation == HORIZONTAL ? 0 : 1; }
  // Splitter dragging, by `delta` along the axis (already the side's direction).
  void drag_splitter(float delta);
  void stop_dragging();

  Orientation orientation;
  std::function<void()> on_change;
  bool hidden = false;
  bool collapsed = false;
  float side_size = 200;
  Component *panes[2] = {nullptr, nullptr};
  int32_t side_index = 0;
  bool splitter_dragging = false;

 private:
  bool on_event(const Event &e);
  void changed();
  void place(LayoutContext &ctx);
  Rectangle rect_of(const Component *c) const;
  Component *set_pane(int index, std::unique_ptr<Component> pane);

  internal::CollapseStroke *m_collapse;
  internal::SplitterStroke *m_splitter;
  std::unique_ptr<internal::SplitterStroke> m_splitter_owned;  // while it is not a child
};

}  // namespace vunt
