/*
 * Supplies the moving parts that hints share: the captions of key, mouse and sequence animations,
 * and an overlay that points at a target. Each animate function adds dt to the elapsed time, works
 * out the caption from it and passes it to show. The overlay is separate from that state and is
 * drawn anew from the coordinates it is given.
 */
#include "pelmora/plugins/ui/UsageHint.h"

#include <cmath>

#include "pelmora/application_services.h"
#include "pelmora/ui/components/CaptionText.h"
#include "pelmora/ui/main_window.h"
#include "platform/vg/vg.h"
#include "vunt/Container.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"
#include "vunt/Popup.h"

namespace pelmora::plugins::ui {

namespace {

constexpr int32_t k_align_centre = 1 | (1 << 2);

// A null label is accepted: the animation's time still advances, but nothing is written.
void show(vunt::Label *label, Application *app, const std::string &text) {
  if (!label || label->text() == text) return;
  pelmora::ui::components::set_caption(*label, text);
  if (pelmora::ui::MainWindow *w = main_window(app)) w->request_redraw();
}

const char *click_icon(int button) {
  switch (button) {
    case 0: return "lclick";
    case 1: return "scroll";
    case 2: return "rclick";
    default: return nullptr;
  }
}

}  // namespace

vunt::Label *add_label(vunt::Container &content) {
  auto *row = content.emplace<vunt::Container>();
  row->padded = false;
  vunt::Label *label = row->add_label("");
  label->set_text_size_index(5);
  label->align = k_align_centre;
  return label;
}

vunt::Label *add_text_row(vunt::Container &content, std::string text) { return content.add_label(std::move(text)); }

// A held key has a 2 s cycle and is down after the first 0.2 s; a tapped key has a 1 s cycle and
// is down for the last 0.2 s. For a tap, 3.9 s leaves phase 0.9, down, and 3.5 s leaves 0.5, up.
// The key is read by its length, so it needs no terminator.
std::string key_animation_text(const KeyAnimation &a) {
  const float period = a.hold ? 2.0f : 1.0f;
  const float phase = std::fmod(a.elapsed, period);
  const bool down = a.hold ? phase > 0.2f : phase > 0.8f;
  return std::string("\x03") + (down ? "key-down(" : "key-up(") + std::string(a.key, a.key_length) + ")\x02";
}

// In each 1.2 s cycle the first click flashes between 0.7 and 0.85 and the second between 0.95 and
// 1.1. With two clicks, 2.2 s gives phase 1.0, inside the second flash. Zero clicks or an unknown
// button leaves the plain mouse.
std::string mouse_animation_text(const MouseAnimation &a) {
  const float phase = std::fmod(a.elapsed, 1.2f);
  const char *click = click_icon(a.button);
  const bool flash = click && ((phase > 0.7f && phase < 0.85f && a.clicks >= 1) ||
                               (phase > 0.95f && phase < 1.1f && a.clicks >= 2));
  return std::string("\x03") + (flash ? click : "mouse") + "\x02";
}

void animate_key(KeyAnimation &a, Application *app, float dt) {
  a.elapsed += dt;
  show(a.label, app, key_animation_text(a));
}

void animate_mouse(MouseAnimation &a, Application *app, float dt) {
  a.elapsed += dt;
  show(a.label, app, mouse_animation_text(a));
}

// Moves on by at most one entry per call. A start below -0.99 marks the end of the used entries,
// as does wrapping to index 0 when all ten are filled; the sequence then waits for loop to pass
// and restarts. With starts 0, 1, 2 and a loop of 3, the entries change just after 1 s and 2 s,
// and the first returns after 3 s.
void animate_sequence(SequenceAnimation &a, Application *app, float dt) {
  a.elapsed += dt;
  if (a.current < 0) {
    a.current = 0;
    show(a.label, app, a.entries[0].text);
    return;
  }
  const int next = (a.current + 1) % int(a.entries.size());
  const SequenceAnimation::Entry &e = a.entries[size_t(next)];
  if (e.start < -0.99f || next == 0) {
    if (a.elapsed > a.loop) {
      a.current = 0;
      a.elapsed = 0;
      show(a.label, app, a.entries[0].text);
    }
  } else if (a.elapsed > e.start) {
    a.current = next;
    show(a.label, app, e.text);
  }
}

void draw_panel(Application *app, float x, float y, float w, float h, vunt::Popup *popup, float margin) {
  pelmora::ui::MainWindow *window = main_window(app);
  if (!window || !window->gui()->root) return;
  vunt::DrawContext &ctx = *window->draw_context();
  vg::Context *vg = ctx.vg;
  const vunt::Theme &theme = *window->gui()->theme;
  const float gx = x - margin, gy = y - margin, gw = w + 2 * margin, gh = h + 2 * margin;
  const vunt::vec2 root = window->gui()->root->size;

  // Above the UI, below the popups: the window dimmed around the target.
  const vg::CommandListHandle below = ctx.layers[0].lists[4];
  vg::clBeginPath(vg, below);
  vg::clRect(vg, below, 0, 0, root.x, root.y);
  vg::clRect(vg, below, gx, gy, gw, gh);
  // Both rectangles are in one path, so the even-odd rule leaves the inner one, the target,
  // unfilled.
  vg::clFillPath(vg, below, theme.dim_color, vg::FillFlags::ConcaveEvenOddAA);

  const vg::CommandListHandle top = ctx.layer->lists[4];
  if (popup) {
    const float pcx = popup->pos.x + popup->size.x / 2, pcy = popup->pos.y + popup->size.y / 2;
    const float tcx = gx + gw / 2, tcy = gy + gh / 2;
    const float dx = tcx - pcx, dy = tcy - pcy, len = std::hypot(dx, dy);
    // Centres closer than 30 get no arrow, which also keeps the division by len away from zero.
    if (len >= 30) {
      const float ux = dx / len, uy = dy / len;
      // Distance along the line to where it leaves a centred box of half sizes (hx, hy).
      auto exit = [&](float hx, float hy) {
        // A direction along one axis never crosses the sides of the other, so that distance is
        // infinite and the minimum picks the real exit.
        const float tx = ux != 0 ? hx / std::fabs(ux) : INFINITY, ty = uy != 0 ? hy / std::fabs(uy) : INFINITY;
        return std::min(tx, ty);
      };
      // Starts 5 beyond the popup's edge and ends 25 short of the target's. With half widths 100
      // and 50 and centres 400 apart on a horizontal line, from is 105 and to is 325. Boxes that
      // are too close give to <= from, and no arrow.
      const float from = exit(popup->size.x / 2, popup->size.y / 2) + 5;
      const float to = len - exit(gw / 2, gh / 2) - 25;
      if (to > from) {
        const float sx = pcx + ux * from, sy = pcy + uy * from, ex = pcx + ux * to, ey = pcy + uy * to;
        vg::clBeginPath(vg, top);
        vg::clMoveTo(vg, top, sx, sy);
        vg::clLineTo(vg, top, ex, ey);
        vg::clMoveTo(vg, top, ex, ey);
        // Each stroke of the head goes 10 back along the line and 8 to one side, (-uy, ux) being
        // the perpendicular.
        vg::clLineTo(vg, top, ex - ux * 10 - uy * 8, ey - uy * 10 + ux * 8);
        vg::clMoveTo(vg, top, ex, ey);
        vg::clLineTo(vg, top, ex - ux * 10 + uy * 8, ey - uy * 10 - ux * 8);
        vg::clStrokePath(vg, top, theme.highlight_color, 4, 0);
      }
    }
  }
  vg::clBeginPath(vg, top);
  vg::clRect(vg, top, gx, gy, gw, gh);
  vg::clStrokePath(vg, top, theme.highlight_color, 4, 0);
}

}  // namespace pelmora::plugins::ui
