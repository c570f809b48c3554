// The file browser's view: layout, drawing of the rows and their animations, the hover walk
// and the mouse.
#include <algorithm>
#include <cmath>

#include "vunt/DrawContext.h"
#include "vunt/FileBrowser.h"
#include "vunt/Gui.h"
#include "vunt/Icons.h"
#include "vunt/Layout.h"

namespace fs = std::filesystem;

namespace vunt {

// Everything that stays the same during one draw, handed by reference down the recursion of
// draw_entry. It refers to the context, the theme and the button text instead of holding them, so
// a record must not outlive the draw() call that builds it.
struct FileBrowser::DrawRecord {
  DrawContext &ctx;
  Theme &theme;
  bool show_hidden;
  const std::string &open_text;
  vec2 viewport_min, viewport_max;
  float button_width;
  Entry *selected;
  float font_size;
  uint32_t now;
};

namespace {

Color mean(Color a, Color b) { return mix_colors(a, b, 0.5f); }

// 40 % of the colour and 60 % of opaque red.
Color error_tint(Color c) {
  auto ch = [&](int shift, float add) {
    const float v = float((c >> shift) & 0xFF) / 255.0f * 0.4f + add;
    return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f) << shift;
  };
  return ch(0, 0.6f) | ch(8, 0) | ch(16, 0) | ch(24, 0.6f);
}

std::string label_of(const FileBrowser::Entry &e) {
  if (!e.parent) return "My Computer";
  // The filename of a path such as "/" is empty, so a drive shows its whole path.
  if (e.flags & FileBrowser::DRIVE) return e.path.generic_string();
  return e.path.filename().generic_string();
}

void set_alpha(DrawContext &ctx, float a) {
  for (vg::CommandListHandle h : ctx.lists) vg::clSetGlobalAlpha(ctx.vg, h, a);
}

}  // namespace

// The height comes from the block that the last draw_entry left on the focused entry, so a change
// in the tree reaches the layout only after a draw; before the first draw it is 0 and the size is
// 100 high.
void FileBrowser::layout(LayoutContext &, int pass) {
  if (pass != LPASS_FIT_WIDTH) return;
  const float w = std::max(250.0f, focused->needed_width());
  const float h = focused->block.h;
  min_size = {w, h};
  size = {w, h + 100};
}

void FileBrowser::draw(DrawContext &ctx) {
  if (!ctx.vg || !ctx.theme) return;
  vg::Context *v = ctx.vg;
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, pos.x, pos.y);
  focused->block = {0, 0, size.x, 0};
  const float alpha = get_effective_opacity();
  const float font_size = ctx.text_size_of(*this);
  vg::TextConfig cfg;
  cfg.font = ctx.ui_font;
  cfg.size = font_size;
  cfg.align = vg::TextAlign::Center | vg::TextAlign::Middle;
  const float button_width =
      vg::measureText(v, cfg, 0, 0, open_button_text.data(), open_button_text.data() + open_button_text.size());
  DrawRecord record{ctx,         *ctx.theme, show_hidden, open_button_text, viewport_min, viewport_max, button_width,
                    selected,    font_size,  uint32_t(now_ms())};
  if (draw_entry(record, focused, alpha, 0)) request_update(true, true);
  set_alpha(ctx, alpha);
  for (vg::CommandListHandle h : ctx.lists) vg::clTransformTranslate(v, h, -pos.x, -pos.y);
}

// The caller sets x, y and width of e->block; the row, its parts and the block's height are worked
// out here, positions going down the tree and heights summed coming back up. Returns whether this
// entry or one drawn below it is still moving.
bool FileBrowser::draw_entry(DrawRecord &r, Entry *e, float alpha_in, int depth) {
  DrawContext &ctx = r.ctx;
  Theme &theme = r.theme;
  vg::Context *v = ctx.vg;
  const float x = e->block.x, y = e->block.y, w = e->block.w;
  const float h = std::floor(r.font_size + 7), inner = h - 4;
  e->row = {x, y, w, h};
  e->toggle = {x + 2, y + 2, inner, inner};
  e->icon = {x + 4 + inner, y + 2, inner, inner};
  if (e->target.empty()) {
    e->open_button = {};
    e->open_hovered = 0;
  } else {
    const float c = r.button_width;
    // With x = 0, w = 300 and a text 40 wide, the button runs from 254 to 298. A viewport ending
    // at 200 pulls it left to 156, but no further than 2 units right of the icon.
    float bx = x + w - c - 6;
    const float bw = c + 4;
    if (bx + bw > r.viewport_max.x) bx = std::max(r.viewport_max.x - bw, e->icon.x + inner + 2);
    e->open_button = {bx, y + 2, bw, inner};
  }
  // Both times are unsigned 32-bit milliseconds, so the difference stays right when the clock
  // wraps. An opening from 0 to 1 is at a = 0.4 after 100 ms.
  const float t = std::min(1.0f, float(r.now - e->anim_start) / 250.0f);
  const float a = e->anim_to * t + e->anim_from * (1 - t);
  float alpha = alpha_in;
  // Only this row is dimmed: the children start again from alpha_in.
  if ((e->flags & HIDDEN) || e->error) alpha *= 0.5f;
  set_alpha(ctx, alpha);
  // A row outside the viewport skips its drawing alone; the code after it must still run, because
  // the positions of later rows depend on the block heights.
  const bool visible = e->row.x < r.viewport_max.x && e->row.y < r.viewport_max.y && r.viewport_min.x < e->row.x + w &&
                       r.viewport_min.y < e->row.y + h;
  if (visible) {
    const Color text = theme.text_color, tint = theme.accent_tints[0];
    const Color hover = theme.adjust_color(theme.row_hover_color, ctx.layer->depth - 1);
    if (e->row_hovered || e->block_hovered || e == r.selected) {
      vg::clBeginPath(v, ctx.lists[0]);
      vg::clRect(v, ctx.lists[0], x, y, w, h);
      vg::clFillPath(v, ctx.lists[0], e->row_hovered ? hover : fade(hover, 0.6f), vg::FillFlags::Convex);
      if (e == r.selected) {
        vg::clBeginPath(v, ctx.lists[0]);
        vg::clRect(v, ctx.lists[0], x + 0.5f, y + 0.5f, w - 1, h - 1);
        vg::clStrokePath(v, ctx.lists[0], mean(text, tint), 1, vg::StrokeFlags::ButtMiterAA);
      }
    }
    Color label_color = e->block_hovered && e->row_hovered ? theme.accent_tints[1]
                        : e->block_hovered                ? theme.accent_tints[0]
                                                          : text;
    if (e->error) label_color = error_tint(label_color);
    const std::string label = label_of(*e);
    vg::TextConfig cfg;
    cfg.font = ctx.ui_font;
    cfg.size = r.font_size;
    cfg.color = label_color;
    cfg.align = vg::TextAlign::Left | vg::TextAlign::Middle;
    if (e->label_width == 0) e->label_width = vg::measureText(v, cfg, 0, 0, label.data(), label.data() + label.size());
    const float lx = e->icon.x + inner + 4, ly = y + h / 2;
    const bool clip = e->row_hovered && e->open_button.w > 0 && lx + e->label_width > e->open_button.x - 2;
    if (clip) {
      vg::clPushState(v, ctx.lists[3]);
      vg::clIntersectScissor(v, ctx.lists[3], lx, ly - 10, e->open_button.x - 2 - lx, 20);
    }
    vg::clText(v, ctx.lists[3], cfg, lx, ly, label.data(), label.data() + label.size());
    if (clip) vg::clPopState(v, ctx.lists[3]);
    if (e->row_hovered && !e->target.empty() && !e->error) {
      const float k = e->open_hovered ? 0.9f : 0.3f;
      const RectF &b = e->open_button;
      vg::clBeginPath(v, ctx.lists[0]);
      vg::clRoundedRect(v, ctx.lists[0], b.x, b.y, b.w, b.h, std::min(4.0f, theme.corner_unit));
      vg::clFillPath(v, ctx.lists[0], mix_colors(theme.row_hover_color, tint, k), vg::FillFlags::ConvexAA);
      vg::clStrokePath(v, ctx.lists[0], mix_colors(text, tint, k), 1, vg::StrokeFlags::ButtMiterAA);
      vg::TextConfig bc = cfg;
      bc.color = text;
      bc.align = vg::TextAlign::Center | vg::TextAlign::Middle;
      vg::clText(v, ctx.lists[3], bc, b.x + b.w / 2, b.y + b.h / 2, r.open_text.data(),
                 r.open_text.data() + r.open_text.size());
    }
    if (e->is_directory()) {
      auto spec_in = [](const RectF &rc) {
        IconSpec s;
        s.centre = {rc.x + rc.w / 2, rc.y + rc.h / 2};
        s.size = {rc.w, rc.h};
        return s;
      };
      if (!e->error) {
        IconSpec s = spec_in(e->toggle);
        s.a = text, s.b = 0x80999999u, s.c = tint;
        // The topmost row shown has a parent when the user has gone into a folder; dots replace
        // the expander there, and a double click on that row leads up (see on_event).
        if (depth == 0 && e->parent)
          draw_dots_icon(v, ctx.lists[2], s);
        else
          draw_expander_icon(v, ctx.lists[2], s, a);
      }
      IconSpec s = spec_in(e->icon);
      s.a = text, s.b = 0x80999999u, s.c = tint;
      if (!e->parent) {
        draw_computer_icon(v, ctx.lists[2], s);
      } else if (e->flags & DRIVE) {
        if (theme.is_dark())
          s.a = 0xFF787878u, s.b = 0xFF505050u, s.c = scale_rgb(tint, 1.3f);
        else
          s.a = 0xFF6E6E6Eu, s.b = 0xFF969696u, s.c = tint;
        draw_drive_icon(v, ctx.lists[2], s);
      } else {
        s.a = text, s.b = 0xFF7AABCCu, s.c = 0xFF304451u;
        draw_folder_icon(v, ctx.lists[2], s, a + (e->toggle_hovered ? 0.4f : 0.0f));
      }
      if (e->user_folder != NOT_A_USER_FOLDER && e->parent) {
        IconSpec star;
        star.centre = {e->icon.x + 0.75f * e->icon.w, e->icon.y + 0.75f * e->icon.h};
        star.size = {0.5f * e->icon.w, 0.5f * e->icon.h};
        star.a = scale_rgb(tint, 0.7f), star.b = tint, star.c = 0x80FF6666u;
        draw_star_icon(v, ctx.lists[2], star, true);
      }
    }
  }
  // An entry that was never opened or closed holds still: the clock starts at zero, as its start does.
  bool animating = t < 1 && e->anim_from != e->anim_to;
  e->block.h = h;
  // Tests the animated amount and not EXPANDED, so the children of a closing entry stay on screen
  // until a reaches 0.
  if (a > 0) {
    const bool squeeze = a < 1;
    if (squeeze)
      for (vg::CommandListHandle l : ctx.lists) {
        // Scales around the lower edge of the row: with that edge at 23 and a = 0.5, a child drawn
        // at 46 appears at 34.5.
        vg::clPushState(v, l);
        vg::clTransformTranslate(v, l, 0, y + h);
        vg::clTransformScale(v, l, 1, a);
        vg::clTransformTranslate(v, l, 0, -(y + h));
      }
    float s = 0;
    for (Entry *c = e->first_child; c; c = c->next_sibling) {
      if ((c->flags & HIDDEN) && !r.show_hidden) continue;
      c->block = {x + 21, y + h + s, w - 21, 0};
      // The |= evaluates its right side even when animating is already true, which matters because
      // the call also draws the child and sets its height. Squaring a makes children fade faster
      // than they shrink: 0.25 at half open.
      animating |= draw_entry(r, c, alpha_in * a * a, depth + 1);
      s += c->block.h;
    }
    // Children 46 high under a row of 23 make a block of 46 at a = 0.5, so the entries below slide
    // along with the animation.
    e->block.h = h + a * s;
    if (squeeze)
      for (vg::CommandListHandle l : ctx.lists) vg::clPopState(v, l);
  }
  return animating;
}

// Follows the hover_child links, not the whole tree, so it reaches flags only as far as hover_at
// has linked the chain. Each link is read before it is cut; a null entry gives false.
bool FileBrowser::clear_hover_chain(Entry *e) {
  bool any = false;
  for (Entry *x = e; x;) {
    any |= x->block_hovered || x->row_hovered || x->toggle_hovered || x->icon_hovered || x->open_hovered;
    x->block_hovered = x->row_hovered = x->toggle_hovered = x->icon_hovered = x->open_hovered = 0;
    Entry *next = x->hover_child;
    x->hover_child = nullptr;
    x = next;
  }
  return any;
}

// Walks from start down to the deepest entry whose block holds p, updating the hover flags and the
// hover_child chain on the way. The result is never null: if p misses start's block, start itself
// comes back.
std::pair<FileBrowser::Entry *, bool> FileBrowser::hover_at(Entry *start, vec2 p) {
  bool changed = false;
  Entry *e = start;
  while (true) {
    const uint8_t inside = e->block.contains(p) ? 1 : 0;
    if (inside != e->block_hovered) {
      e->block_hovered = inside;
      changed = true;
    }
    if (!inside) return {e, changed};
    if (e->row.contains(p)) {
      if (!e->row_hovered) changed = true;
      e->row_hovered = 1;
      e->block_hovered = 1;
      if (e->hover_child) changed |= clear_hover_chain(e->hover_child);
      e->hover_child = nullptr;
      const uint8_t tog = e->toggle.contains(p), ic = e->icon.contains(p), op = e->open_button.contains(p);
      changed |= tog != e->toggle_hovered || ic != e->icon_hovered || op != e->open_hovered;
      e->toggle_hovered = tog, e->icon_hovered = ic, e->open_hovered = op;
      return {e, changed};
    }
    if (e->row_hovered) changed = true;
    e->row_hovered = 0;
    if (!(e->flags & EXPANDED)) return {e, changed};
    // Trying the child hovered last time first spares the scan of the siblings while the pointer
    // stays in one branch.
    if (e->hover_child && e->hover_child->block.contains(p)) {
      e = e->hover_child;
      continue;
    }
    if (e->hover_child) clear_hover_chain(e->hover_child);
    e->hover_child = nullptr;
    changed = true;
    Entry *hit = nullptr;
    for (Entry *c = e->first_child; c; c = c->next_sibling) {
      // contains() includes both edges, so on a border shared by two blocks the earlier sibling
      // wins.
      const uint8_t in = c->block.contains(p) ? 1 : 0;
      c->block_hovered = in;
      if (in) {
        hit = c;
        break;
      }
    }
    if (!hit) return {e, changed};
    e->hover_child = hit;
    hit->block_hovered = 1;
    e = hit;
  }
}

bool FileBrowser::on_event(const Event &ev) {
  Gui *g = get_gui();
  const vec2 p = ev.local;
  if (!ev.sdl && ev.leave) {
    clear_hover_chain(focused);
    request_update(true, false);
    return false;
  }
  if ((!ev.sdl && ev.enter) || (ev.sdl && ev.sdl->type == SDL_EVENT_MOUSE_MOTION)) {
    auto [r, changed] = hover_at(focused, p);
    if ((r->open_hovered || r->toggle_hovered) && g)
      set_cursor(&g->cursors[CURSOR_POINTER]);
    else
      release_cursor();
    if (changed) request_update(true, false);
    return false;
  }
  if (!ev.sdl || ev.sdl->type != SDL_EVENT_MOUSE_BUTTON_DOWN) return false;
  // Hit-tests again at the press, since the branches below read the flags and the last motion may
  // have been elsewhere.
  auto [r, changed] = hover_at(focused, p);
  selected = r;
  const int clicks = ev.sdl->button.clicks;
  // Comes before the button and toggle tests, so a double click on the topmost entry goes up one
  // level wherever on the row it lands.
  if (r == focused && clicks == 2 && r->parent) {
    Entry *up = r->parent;
    focused = up;
    set_expanded(up, true);
    r->anim_start = 0;  // shown fully open inside its parent at once
    // With equal ends the blend in draw_entry yields anim_to for every t, and the entry itself
    // does not count as animating.
    r->anim_from = r->anim_to;
    request_update(true, true);
    send(FileBrowserEvent::FOCUSSED, up->path);
    return true;
  }
  if (r->open_hovered && !r->target.empty() && !r->error) {
    send(FileBrowserEvent::OPEN, r->target);
    return true;
  }
  if (!r->is_directory()) return true;
  // Checked before the click count, so the second press of a double click on the toggle toggles
  // again instead of focusing the folder.
  if (r->toggle.contains(p)) {
    set_expanded(r, !(r->flags & EXPANDED));
    request_update(true, true);
    return true;
  }
  if (clicks != 2) return true;
  focused = r;
  set_expanded(r, true);
  request_update(true, true);
  send(FileBrowserEvent::FOCUSSED, r->path);
  return true;
}

}  // namespace vunt
