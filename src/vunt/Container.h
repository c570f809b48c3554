// vunt::Container: a component that owns children and lays them out (stacked or through a
// Layout object).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vunt/Component.h"

namespace vunt {

class Label;
class Layout;

class Container : public Component {
 public:
  Container();
  ~Container() override;

  void print(int indent) const override;
  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  bool handle_event(Event event) override;
  virtual void draw_children(DrawContext &ctx);
  // Children first (last to first), then the container itself; `index` gets the direct
  // child's position, or -1.
  virtual Component *find_component_at(vec2 p, const std::function<bool(Component *)> &filter,
                                       int *index = nullptr);
  virtual vec2 child_position(const Component *child) const { return child->pos; }

  Component *add(std::unique_ptr<Component> child);
  // A negative index counts from the end (-1: before the last child).
  Component *insert(int index, std::unique_ptr<Component> child);
  std::unique_ptr<Component> remove(Component *child, bool keep_gui_state = false);
  std::unique_ptr<Component> replace(Component *old_child, std::unique_ptr<Component> child);
  void clear();
  bool swap_children(Component *a, Component *b);
  Component *find_draggable_component_at(vec2 p, int *index = nullptr);
  Component *find_focusable_component_at(vec2 p, int *index = nullptr);
  Component *component_at(vec2 p, int *index = nullptr);
  bool dispatch_to_children(const Event &event);
  Label *add_label(std::string text);

  template <typename T, typename... Args>
  T *emplace(Args &&...args) {
    return static_cast<T *>(add(std::make_unique<T>(std::forward<Args>(args)...)));
  }

  std::vector<std::unique_ptr<Component>> children;
  std::unique_ptr<Layout> layout_object;
  bool padded = true;

 protected:
  void stack_layout(LayoutContext &ctx, int pass);
  void adopt(Component *child);
  // Draws one child as draw_children does: viewport, opacity, shake, highlight, debug marks.
  void draw_child(DrawContext &ctx, Component *c, float alpha);
};

}  // namespace vunt
