/*
 * Arranges a side pane, a main pane, a splitter and a collapser strip, and turns mouse events into
 * changes of side_size, collapsed and hidden. Each such change goes through changed(), which
 * requests a layout; place() then computes the spans, and the position pass rebuilds the child
 * list. Collapsed means that the side pane floats over the main one, and hidden that it is not
 * shown at all. The splitter is a child while the side pane shows and is otherwise held by
 * m_splitter_owned, so m_splitter stays valid throughout.
 */
#include "vunt/PopoverSplitPane.h"

#include <algorithm>

#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Label.h"
#include "vunt/Layout.h"

namespace vunt {

namespace internal {

SplitterStroke::SplitterStroke(PopoverSplitPane *p) : pane(p) {
  name = "PopoverSplitPane_SplitterStroke";
  // Draggable, so that the Gui keeps sending it motion and the release wherever the mouse goes.
  flags = FOCUSABLE | DRAGGABLE | VISIBLE;
  add_listener([this](Event e) {
    Gui *g = get_gui();
    if (!e.sdl) {
      if (e.enter && g) set_cursor(&g->cursors[pane->orientation == PopoverSplitPane::HORIZONTAL ? CURSOR_EW_RESIZE
                                                                                                 : CURSOR_NS_RESIZE]);
      // The pointer can run ahead of the strip during a drag, so the resize cursor is kept until
      // the release.
      if (e.leave && !pane->splitter_dragging) release_cursor();
      return false;
    }
    // The pane's on_event starts a drag on the press; until then this listener declines SDL
    // events.
    if (!pane->splitter_dragging) return false;
    if (e.sdl->type == SDL_EVENT_MOUSE_MOTION) {
      const float d = pane->axis() == 0 ? e.sdl->motion.xrel : e.sdl->motion.yrel;
      // A side pane at the far end grows against the axis: moving 10 to the right passes -10 when
      // side_index is 1.
      pane->drag_splitter(pane->side_index == 1 ? -d : d);
      return true;
    }
    if (e.sdl->type == SDL_EVENT_MOUSE_BUTTON_UP && e.sdl->button.button == SDL_BUTTON_LEFT) {
      pane->stop_dragging();
      // The leave handler skipped the cursor during the drag, so a release off the strip has to
      // let go of it here. Adding pos turns the stroke's coordinates into the pane's.
      if (!hit_test(e.local + pos)) release_cursor();
      return true;
    }
    return false;
  });
}

CollapseStroke::CollapseStroke(PopoverSplitPane *p) : pane(p) {
  name = "PopoverSplitPane_CollapserStroke";
  flags = FOCUSABLE | VISIBLE;
  add_listener([this](Event e) {
    // Enter and leave only ask for a redraw; the click itself is handled in the pane's on_event.
    if (!e.sdl && (e.enter || e.leave)) pane->request_update(true, false);
    return false;
  });
}

}  // namespace internal

PopoverSplitPane::PopoverSplitPane(Orientation o) : orientation(o) {
  name = "PopoverSplitPane";
  // Matches the initial side_index of 0; set_mode() keeps the two in step.
  decoration |= REVERSE_ORDER;
  // Empty labels stand in until set_pane() replaces them, so neither pane pointer is null.
  panes[0] = add(std::make_unique<Label>());
  panes[1] = add(std::make_unique<Label>());
  m_collapse = static_cast<internal::CollapseStroke *>(add(std::make_unique<internal::CollapseStroke>(this)));
  // The splitter starts outside the child list; the first position pass with the side pane shown
  // adopts it.
  m_splitter_owned = std::make_unique<internal::SplitterStroke>(this);
  m_splitter = m_splitter_owned.get();
  add_listener([this](Event e) { return on_event(e); });
}

PopoverSplitPane::~PopoverSplitPane() = default;

Component *PopoverSplitPane::set_pane(int index, std::unique_ptr<Component> pane) {
  if (!pane) return nullptr;
  Component *raw = pane.get();
  std::unique_ptr<Component> old = replace(panes[index], std::move(pane));
  if (!old) return nullptr;  // the old pane was not a child: the new one stays unused
  // Updated only after a successful swap, so the entry keeps naming the current child. The old
  // pane is destroyed on return.
  panes[index] = raw;
  return raw;
}

Component *PopoverSplitPane::set_first(std::unique_ptr<Component> pane) { return set_pane(0, std::move(pane)); }
Component *PopoverSplitPane::set_second(std::unique_ptr<Component> pane) { return set_pane(1, std::move(pane)); }

void PopoverSplitPane::set_mode(int index) {
  // Any index other than 0 selects the second pane.
  side_index = index == 0 ? 0 : 1;
  if (index == 0)
    decoration |= REVERSE_ORDER;
  else
    decoration &= uint8_t(~REVERSE_ORDER);
}

Rectangle PopoverSplitPane::rect_of(const Component *c) const { return {c->pos, c->pos + c->size}; }

void PopoverSplitPane::changed() {
  request_update(true, true);
  if (on_change) {
    // The copy lets the callback reassign on_change without destroying the function that is
    // running.
    std::function<void()> callback = on_change;
    callback();
  }
}

void PopoverSplitPane::drag_splitter(float delta) {
  const int a = axis();
  Component *side = side_pane();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. With a size of 200 and a minimum of 120, a delta of -100 stops at 120.
  side_size = std::clamp(side_size + delta, side->min_size[a], std::max(side->min_size[a], side->max_size[a]));
  changed();
}

void PopoverSplitPane::stop_dragging() { splitter_dragging = false; }

void PopoverSplitPane::place(LayoutContext &ctx) {
  const int a = axis(), b = 1 - a;
  const float C = ctx.theme ? ctx.theme->collapser_width : 15, P = ctx.theme ? ctx.theme->splitter_width : 5;
  Component *side = side_pane(), *main = main_pane();
  // Limits are applied again here, because set_side_size() stores its value unchecked and the
  // pane's own limits can change between layouts.
  side_size = std::min(std::max(side_size, side->min_size[a]), side->max_size[a]);
  const float S = side_size, L = size[a], W = size[b];
  if (hidden) {
    side->flags &= uint8_t(~VISIBLE);
    m_splitter->flags &= uint8_t(~VISIBLE);
  } else {
    side->flags |= VISIBLE;
    m_splitter->flags |= VISIBLE;
  }
  main->flags |= VISIBLE;
  // Places a component along the split axis and stretches it over the full cross axis. A span that
  // would come out negative becomes empty.
  auto span = [&](Component *c, float from, float to) {
    c->pos[a] = from;
    c->size[a] = std::max(0.0f, to - from);
    c->pos[b] = 0;
    c->size[b] = W;
  };
  // The side pane takes room from the main one only when it is expanded and shown.
  const bool beside = !collapsed && !hidden;
  // With L = 800, C = 15, S = 200 and P = 5, the collapser spans 0 to 15, the side pane 15 to 215,
  // the splitter 215 to 220 and the main pane 220 to 800. Collapsed, the main pane starts at 15,
  // beneath the side pane.
  if (side_index == 0) {
    span(m_collapse, 0, C);
    span(side, C, C + S);
    span(m_splitter, C + S, C + S + P);
    span(main, beside ? C + S + P : C, L);
  } else {
    // The mirror image: with the same numbers the main pane ends at 580, or at 785 when collapsed.
    span(main, 0, beside ? L - C - S - P : L - C);
    span(m_splitter, L - C - S - P, L - C - S);
    span(side, L - C - S, L - C);
    span(m_collapse, L - C, L);
  }
}

void PopoverSplitPane::layout(LayoutContext &ctx, int pass) {
  const float C = ctx.theme ? ctx.theme->collapser_width : 15, P = ctx.theme ? ctx.theme->splitter_width : 5;
  Component *first = panes[0], *second = panes[1];
  switch (pass) {
    case LPASS_FIT_WIDTH:
    case LPASS_FIT_HEIGHT: {
      const int d = pass == LPASS_FIT_WIDTH ? 0 : 1;
      for (Component *p : {first, second}) {
        // Limits from the previous layout are cleared once, in the width pass; the height pass
        // must keep the widths just found.
        if (pass == LPASS_FIT_WIDTH) {
          p->size = {0, 0};
          p->min_size = {0, 0};
          p->max_size = {100000, 100000};
        }
        p->layout(ctx, pass);
      }
      // Along the split axis the panes and both strips add up, collapsed or not; across it the
      // larger pane decides.
      if (d == axis()) {
        size[d] = first->size[d] + second->size[d] + C + P;
        min_size[d] = first->min_size[d] + second->min_size[d] + C + P;
      } else {
        size[d] = std::max(first->size[d], second->size[d]);
        min_size[d] = std::max(first->min_size[d], second->min_size[d]);
      }
      min_size[d] = std::max(min_size[d], min_size_request[d]);
      // Raising the maximum to the minimum keeps the clamp below valid when the requests conflict.
      max_size[d] = std::max(min_size[d], max_size_request[d]);
      size[d] = std::clamp(size[d], min_size[d], max_size[d]);
      break;
    }
    case LPASS_WRAP_TEXT:
      first->layout(ctx, pass);
      second->layout(ctx, pass);
      break;
    case LPASS_GROW_SHRINK_WIDTH:
    case LPASS_GROW_SHRINK_HEIGHTS:
      // The panes need their final spans before they share them out among their own children.
      place(ctx);
      first->layout(ctx, pass);
      second->layout(ctx, pass);
      break;
    case LPASS_POS: {
      // Events reach the splitter first, then the side pane, the main pane and the collapser.
      std::vector<std::unique_ptr<Component>> order;
      std::unique_ptr<Component> collapse, main, side, splitter;
      // Children are sorted out by identity on each position pass, since set_pane() and set_mode()
      // change which component is main or side.
      for (auto &c : children) {
        if (c.get() == m_collapse) collapse = std::move(c);
        else if (c.get() == main_pane()) main = std::move(c);
        else if (c.get() == side_pane()) side = std::move(c);
        else if (c.get() == m_splitter) splitter = std::move(c);
        else if (c) order.push_back(std::move(c));  // nothing else belongs here; kept all the same
      }
      // After a hidden layout, or before the first one, the splitter is not in the list and comes
      // from its separate owner.
      if (!splitter) splitter = std::move(m_splitter_owned);
      children.clear();
      children.push_back(std::move(collapse));
      children.push_back(std::move(main));
      children.push_back(std::move(side));
      for (auto &c : order) children.push_back(std::move(c));
      if (!hidden) {
        adopt(splitter.get());
        children.push_back(std::move(splitter));
      } else {
        // The Gui drops the splitter before it is detached, and ownership then returns to
        // m_splitter_owned without destroying it. A drag cannot go on without the strip.
        if (Gui *g = get_gui()) g->forget(splitter.get());
        splitter->parent = nullptr;
        m_splitter_owned.reset(static_cast<internal::SplitterStroke *>(splitter.release()));
        splitter_dragging = false;
      }
      // The strokes are left out: their layout() would zero the sizes that place() gave them.
      first->layout(ctx, pass);
      second->layout(ctx, pass);
      break;
    }
    default: break;
  }
}

void PopoverSplitPane::draw(DrawContext &ctx) {
  Container::draw(ctx);
  if (!ctx.theme) return;
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(ctx.vg, h, pos.x, pos.y);
  // The strokes draw nothing themselves, so the theme paints over the finished panes, in the
  // pane's own coordinates.
  ctx.theme->draw_split_pane(ctx, *this);
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(ctx.vg, h, -pos.x, -pos.y);
}

void PopoverSplitPane::draw_children(DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  const float alpha = get_effective_opacity();
  const int a = axis();
  Component *main = main_pane();
  Rectangle clip = rect_of(main);
  // With the side pane floating, the main pane is drawn only beyond the splitter, though it is
  // laid out beneath it. In the example from place(), drawing starts at 220 instead of 15.
  if (collapsed && !hidden) {
    if (side_index == 0)
      clip.min[a] = std::max(clip.min[a], m_splitter->pos[a] + m_splitter->size[a]);
    else
      clip.max[a] = std::min(clip.max[a], m_splitter->pos[a]);
  }
  for (vg::CommandListHandle h : ctx.lists) {
    vg::clPushState(v, h);
    if (collapsed) vg::clIntersectScissor(v, h, clip.min.x, clip.min.y, clip.max.x - clip.min.x, clip.max.y - clip.min.y);
  }
  draw_child(ctx, main, alpha);
  // The scissor must be gone before the side pane is drawn, as that lies outside the clip.
  for (vg::CommandListHandle h : ctx.lists) vg::clPopState(v, h);
  draw_child(ctx, side_pane(), alpha);
  // While hidden, the splitter has no parent and is skipped.
  if (m_splitter->parent == this) draw_child(ctx, m_splitter, alpha);
  draw_child(ctx, m_collapse, alpha);
  for (vg::CommandListHandle h : ctx.lists) vg::clSetGlobalAlpha(v, h, 1.0f);
}

bool PopoverSplitPane::on_event(const Event &e) {
  if (!e.sdl) return false;
  const SDL_Event &ev = *e.sdl;
  const int a = axis();
  Gui *g = get_gui();
  // A release the pane never saw (outside the window, say) ends a drag all the same.
  if (splitter_dragging && g && !(g->window_system().mouse_state(nullptr, nullptr) & SDL_BUTTON_LMASK) &&
      ev.type == SDL_EVENT_MOUSE_MOTION)
    splitter_dragging = false;
  switch (ev.type) {
    case SDL_EVENT_MOUSE_MOTION: {
      if (splitter_dragging) {
        const float d = a == 0 ? ev.motion.xrel : ev.motion.yrel;
        // Same sign rule as in the splitter's listener, for drag motion that reaches the pane
        // instead.
        drag_splitter(side_index == 1 ? -d : d);
        return true;
      }
      if (!collapsed) return false;
      if (!hidden) {
        const float c = m_splitter->pos[a] + m_splitter->size[a] / 2, h = m_splitter->size[a] / 2;
        const float m = e.local[a];
        // The popover closes once the pointer passes the splitter's edge on the main pane's side.
        // For a splitter from 215 to 220, that is beyond 220.
        if ((side_index == 0 && m > c + h) || (side_index == 1 && m < c - h)) {
          hidden = true;
          changed();
        }
      } else if (rect_of(m_collapse).contains_strictly(e.local)) {
        // Hovering over the collapser strip brings the popover back without a click.
        hidden = false;
        changed();
      }
      return false;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      if (ev.button.button == SDL_BUTTON_LEFT && !hidden && rect_of(m_splitter).contains_strictly(e.local)) {
        splitter_dragging = true;
        return true;
      }
      return false;
    case SDL_EVENT_MOUSE_BUTTON_UP:
      if (ev.button.button != SDL_BUTTON_LEFT) return false;
      // Tested before the collapser, so a drag that ends over that strip does not also toggle it.
      if (splitter_dragging) {
        splitter_dragging = false;
        return true;
      }
      if (rect_of(m_collapse).contains_strictly(e.local)) {
        collapsed = !collapsed;
        // Expanding must show the side pane again. Collapsing leaves hidden alone, so a visible
        // pane stays as a popover until the pointer moves past the splitter.
        if (!collapsed) hidden = false;
        changed();
        return true;
      }
      return false;
    default: return false;
  }
}

}  // namespace vunt
