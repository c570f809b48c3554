/*
 * Owns child elements and carries layout, events and drawing down the tree. Layout runs in passes,
 * handled by the layout object if one is set and otherwise by stacking, where the children share
 * one padded box. Event and search positions are in the container's own coordinates and are
 * shifted by the child's pos at each step down. Drawing hands down a clipped viewport in the same
 * way, so children outside it are skipped. Child slots may be null, so code that walks them must
 * check.
 */
#include "vunt/Container.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vunt/DrawContext.h"
#include "vunt/GridLayout.h"
#include "vunt/Gui.h"
#include "vunt/Label.h"
#include "vunt/Layout.h"

namespace vunt {

Container::Container() { name = "Container"; }

Container::~Container() {
  layout_object.reset();
  while (!children.empty()) children.pop_back();
}

void Container::print(int indent) const {
  Component::print(indent);
  for (int i = 0; i < indent; ++i) std::fputs("    ", stdout);
  std::printf("  (%zu children", children.size());
  const auto *grid = dynamic_cast<const GridLayout *>(layout_object.get());
  if (grid)
    std::printf(": %d x %d", grid->n_cols, grid->n_rows);
  else
    std::printf(": stacking");
  std::printf(")\n");
  for (size_t i = 0; i < children.size(); ++i) {
    if (grid && grid->n_cols > 1 && i > 0 && i % size_t(grid->n_cols) == 0) std::printf("\n");
    if (children[i]) {
      children[i]->print(indent + 1);
    } else {
      for (int k = 0; k < indent + 1; ++k) std::fputs("    ", stdout);
      std::printf("(nullptr)\n");
    }
  }
}

void Container::layout(LayoutContext &ctx, int pass) {
  if (layout_object)
    layout_object->layout(ctx, *this, pass);
  else
    stack_layout(ctx, pass);
}

void Container::stack_layout(LayoutContext &ctx, int pass) {
  const float unit = ctx.theme ? ctx.theme->spacing_unit : 3.0f;
  // Rounded corners push the content inwards: roundness 2 with a unit of 3 gives 6 on each side,
  // while roundness 0 or an unpadded container gives none.
  const float pad = padded && roundness() != 0 ? std::ceil(float(roundness()) * unit) : 0.0f;
  switch (pass) {
    case LPASS_FIT_WIDTH:
    case LPASS_FIT_HEIGHT: {
      const int d = pass == LPASS_FIT_WIDTH ? 0 : 1;
      min_size[d] = min_size_request[d];
      max_size[d] = max_size_request[d];
      size[d] = 0;
      float natural = 0;
      for (auto &child : children) {
        if (!child) continue;
        // Cleared in the width pass only: doing it again for the height would wipe the widths
        // already worked out.
        if (pass == LPASS_FIT_WIDTH) {
          child->size = {0, 0};
          child->min_size = {0, 0};
          child->max_size = {100000, 100000};
        }
        child->layout(ctx, pass);
        min_size[d] = std::ceil(std::max(child->min_size[d], min_size[d]));
        max_size[d] = std::floor(std::min(child->max_size[d], max_size[d]));
        natural = std::max(natural, child->size[d]);
      }
      // The padding is added to the limits too, so a min_size_request of 100 with a pad of 6
      // yields a minimum of 112.
      if (pad > 0) {
        min_size[d] += 2 * pad;
        max_size[d] += 2 * pad;
        natural += 2 * pad;
      }
      // The maximum has the last word when the limits conflict: minimum 120, maximum 100 and
      // content 80 give 100.
      size[d] = std::min(max_size[d], std::max(min_size[d], natural));
      break;
    }
    case LPASS_GROW_SHRINK_WIDTH:
    case LPASS_GROW_SHRINK_HEIGHTS:
      for (auto &child : children) {
        if (!child) continue;
        // Each child fills the padded box on both axes, so children overlap: a container 100 wide
        // with a pad of 6 gives them 88.
        child->size = {size.x - 2 * pad, size.y - 2 * pad};
        child->layout(ctx, pass);
      }
      break;
    case LPASS_WRAP_TEXT:
      for (auto &child : children)
        if (child) child->layout(ctx, pass);
      break;
    case LPASS_POS:
      for (auto &child : children) {
        if (!child) continue;
        child->pos = {pad, pad};
        child->layout(ctx, pass);
      }
      break;
    default: break;
  }
}

bool Container::handle_event(Event event) {
  if (event.sdl && dispatch_to_children(event)) return true;
  return Component::handle_event(event);
}

bool Container::dispatch_to_children(const Event &event) {
  if (!event.sdl) return false;
  const Uint32 type = event.sdl->type;
  const bool keys = type == SDL_EVENT_KEY_DOWN || type == SDL_EVENT_KEY_UP || type == SDL_EVENT_TEXT_INPUT;
  Gui *g = keys ? get_gui() : nullptr;
  // Children may go away while the event is handled: walk by index, re-checking the size.
  for (size_t i = children.size(); i-- > 0;) {
    // A handler may have shrunk the list by more than one; the index then counts down until it is
    // valid again.
    if (i >= children.size()) continue;
    Component *c = children[i].get();
    if (!c || !(c->flags & VISIBLE) || !c->hit_test(event.local)) continue;
    if (g && g->m_keys_offered == c) continue;  // it saw this key event first already
    Event e = event;
    // A point at (50, 30) becomes (10, 20) for a child at (40, 10).
    e.local = event.local - c->pos;
    if (c->handle_event(e)) return true;
  }
  return false;
}

// This container is not hit-tested itself and is the answer when no child matches and the filter
// accepts it. Without a filter, a child container that is hit returns at least itself, so siblings
// before it are not searched. For a deep match, `index` still names the direct child that led to
// it.
Component *Container::find_component_at(vec2 p, const std::function<bool(Component *)> &filter, int *index) {
  for (size_t i = children.size(); i-- > 0;) {
    Component *c = children[i].get();
    if (!c || !c->hit_test(p) || !(c->flags & VISIBLE)) continue;
    Component *result = nullptr;
    if (auto *container = dynamic_cast<Container *>(c))
      result = container->find_component_at(p - c->pos, filter, nullptr);
    else if (!filter || filter(c))
      result = c;
    if (result) {
      if (index) *index = int(i);
      return result;
    }
  }
  if (index) *index = -1;
  return !filter || filter(this) ? this : nullptr;
}

void Container::adopt(Component *child) {
  if (!child) return;
  child->parent = this;
  // May be null while this container has no Gui; the child's get_gui then looks it up through the
  // parent later.
  child->gui = get_gui();
}

Component *Container::add(std::unique_ptr<Component> child) {
  Component *raw = child.get();
  adopt(raw);
  children.push_back(std::move(child));
  return raw;
}

Component *Container::insert(int index, std::unique_ptr<Component> child) {
  Component *raw = child.get();
  adopt(raw);
  const int n = int(children.size());
  // With 3 children, -1 gives 2, -10 is clamped to 0, and 99 is clamped to 3, which appends.
  int at = index < 0 ? n + index : index;
  at = std::clamp(at, 0, n);
  children.insert(children.begin() + at, std::move(child));
  return raw;
}

// Hands ownership to the caller, so ignoring the result deletes the child; null means it was not a
// direct child. With keep_gui_state the Gui is not told to forget it, which lets a child move
// elsewhere without that call dropping its state.
std::unique_ptr<Component> Container::remove(Component *child, bool keep_gui_state) {
  if (!child) return nullptr;
  auto it = std::find_if(children.begin(), children.end(), [&](auto &c) { return c.get() == child; });
  if (it == children.end()) return nullptr;
  if (!keep_gui_state)
    if (Gui *g = get_gui()) g->forget(child);
  std::unique_ptr<Component> out = std::move(*it);
  children.erase(it);
  out->gui = nullptr;
  out->parent = nullptr;
  return out;
}

std::unique_ptr<Component> Container::replace(Component *old_child, std::unique_ptr<Component> child) {
  if (!old_child) return nullptr;
  auto it = std::find_if(children.begin(), children.end(), [&](auto &c) { return c.get() == old_child; });
  if (it == children.end()) return nullptr;
  // The Gui must not keep pointing into the subtree that leaves (it may be deleted next).
  if (Gui *g = get_gui()) g->forget(old_child);
  std::unique_ptr<Component> out = std::move(*it);
  adopt(child.get());
  *it = std::move(child);
  out->gui = nullptr;
  out->parent = nullptr;
  return out;
}

void Container::clear() {
  Gui *g = get_gui();
  // Every child is unlinked while all of them are still alive; deletion starts only afterwards.
  for (auto &c : children) {
    if (!c) continue;
    if (g) g->forget(c.get());
    c->gui = nullptr;
    c->parent = nullptr;
  }
  while (!children.empty()) children.pop_back();
}

bool Container::swap_children(Component *a, Component *b) {
  auto ia = std::find_if(children.begin(), children.end(), [&](auto &c) { return c.get() == a; });
  auto ib = std::find_if(children.begin(), children.end(), [&](auto &c) { return c.get() == b; });
  if (!a || !b || ia == children.end() || ib == children.end()) return false;
  std::iter_swap(ia, ib);
  return true;
}

Component *Container::find_draggable_component_at(vec2 p, int *index) {
  return find_component_at(p, [](Component *c) { return (c->flags & DRAGGABLE) != 0; }, index);
}

Component *Container::find_focusable_component_at(vec2 p, int *index) {
  return find_component_at(p, [](Component *c) { return (c->flags & FOCUSABLE) != 0; }, index);
}

Label *Container::add_label(std::string text) { return emplace<Label>(std::move(text)); }

Component *Container::component_at(vec2 p, int *index) { return find_component_at(p, nullptr, index); }

}  // namespace vunt

// ---- Drawing -------------------------------------------------------------------------------

namespace vunt {

void Container::draw(DrawContext &ctx) {
  vg::Context *v = ctx.vg;
  // Everything up to the opposite translation at the end is drawn in own coordinates. The lists
  // are shared, so without that undo whatever is drawn next would be shifted.
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, pos.x, pos.y);
  ctx.layer->depth += depth_delta;
  if (ctx.theme) {
    ctx.theme->draw_container(ctx, *this);
    if (decoration & BORDER) ctx.theme->draw_border(ctx, *this);
  }
  draw_children(ctx);
  ctx.layer->depth -= depth_delta;
  if (ctx.settings && ctx.settings->debug_draw >= 1) {
    vg::clBeginPath(v, ctx.lists[4]);
    vg::clRect(v, ctx.lists[4], 0, 0, size.x, size.y);
    vg::clStrokePath(v, ctx.lists[4], 0x330000ffu, 3.0f, vg::StrokeFlags::ButtMiterAA);
    vg::TextConfig cfg;
    cfg.font = ctx.mono_font;
    cfg.size = 12;
    cfg.color = 0xffe5e5e5u;
    cfg.align = vg::TextAlign::Left | vg::TextAlign::Top;
    vg::clText(v, ctx.lists[4], cfg, 2, 2, name.data(), name.data() + name.size());
  }
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, -pos.x, -pos.y);
}

void Container::draw_children(DrawContext &ctx) {
  const float alpha = get_effective_opacity();
  const bool reverse = (decoration & REVERSE_ORDER) != 0;
  const size_t n = children.size();
  for (size_t k = 0; k < n; ++k) draw_child(ctx, children[reverse ? n - 1 - k : k].get(), alpha);
  for (vg::CommandListHandle h : ctx.lists) vg::clSetGlobalAlpha(ctx.vg, h, 1.0f);
}

void Container::draw_child(DrawContext &ctx, Component *c, float alpha) {
  vg::Context *v = ctx.vg;
  if (!c || !(c->flags & VISIBLE)) return;
  const vec2 r0 = c->pos, r1 = c->pos + c->size;
  if (!(r1.x > viewport_min.x && r0.x < viewport_max.x && r1.y > viewport_min.y && r0.y < viewport_max.y)) return;
  // With a visible range of 0 to 100, a child at 80 of width 50 is visible from 80 to 100, and its
  // own viewport becomes 0 to 20.
  const vec2 v0{std::max(r0.x, viewport_min.x), std::max(r0.y, viewport_min.y)};
  const vec2 v1{std::min(r1.x, viewport_max.x), std::min(r1.y, viewport_max.y)};
  if (!(v1.x > v0.x && v1.y > v0.y)) return;
  c->viewport_min = v0 - c->pos;
  c->viewport_max = v1 - c->pos;
  // Set anew for each child, since a nested container resets the alpha to 1 when its children are
  // done.
  for (vg::CommandListHandle h : ctx.lists) vg::clSetGlobalAlpha(v, h, alpha * c->opacity);
  const bool shaking = ctx.now < c->shake_until;
  // The shift lasts only from push to pop, so the highlight ring below stays still; hit tests use
  // pos and ignore it.
  if (shaking) {
    const float dx = c->shake_offset(ctx.now);
    for (vg::CommandListHandle h : ctx.lists) {
      vg::clPushState(v, h);
      vg::clTransformTranslate(v, h, dx, 0);
    }
  }
  c->draw(ctx);
  if (shaking)
    for (vg::CommandListHandle h : ctx.lists) vg::clPopState(v, h);
  if (ctx.now < c->highlight_until && ctx.theme) {
    const float s = float(c->highlight_until - ctx.now) * 0.001f;
    // Gives three pulses a second, so each count passed to highlight is one pulse. In each, f runs
    // from 0 to 1 while the ring grows by up to 20 and fades out: at f = 0.5 it has grown by 10
    // and keeps 75% of the colour's alpha. Counting back from the end time makes the last pulse
    // finish there.
    const float t = 10.0f - 3.0f * s;
    const float f = t - std::floor(t);
    const float grow = 20.0f * f;
    const float a = float(vg::color_a(ctx.theme->highlight_color)) * (1.0f - f * f);
    vg::clBeginPath(v, ctx.lists[4]);
    vg::clRoundedRect(v, ctx.lists[4], c->pos.x - grow, c->pos.y - grow, c->size.x + 2 * grow, c->size.y + 2 * grow,
                      float(c->roundness()) * ctx.theme->spacing_unit + grow);
    vg::clStrokePath(v, ctx.lists[4], vg::color_set_alpha(ctx.theme->highlight_color, uint8_t(std::lround(a))), 2.0f,
                     16);
  }
  if (ctx.settings && ctx.settings->debug_draw >= 2) {
    vg::clBeginPath(v, ctx.lists[4]);
    vg::clRect(v, ctx.lists[4], c->pos.x, c->pos.y, c->size.x, c->size.y);
    vg::clStrokePath(v, ctx.lists[4], 0x3300ff00u, 1.0f, vg::StrokeFlags::ButtMiterAA);
    vg::clBeginPath(v, ctx.lists[4]);
    vg::clRect(v, ctx.lists[4], v0.x + 3, v0.y + 3, v1.x - v0.x - 6, v1.y - v0.y - 6);
    vg::clStrokePath(v, ctx.lists[4], 0x26ff00ffu, 1.0f, vg::StrokeFlags::ButtMiterAA);
  }
}

}  // namespace vunt
