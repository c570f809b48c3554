/*
 * Turns the relevance of the hints into offers, a toolbar button that counts them, and a popup
 * that lists and plays them. update applies the offer rule and refreshes the button;
 * open_hint_list builds the popup, whose buttons call show_hint, and that sets the current hint
 * which update animates and draw_hint_overlays draws. The popup, content, current hint and list
 * button members describe one open popup and are reset together when it closes. A new offer also
 * sends an icon flying from the mouse to the toolbar button.
 */
#include "pelmora/plugins/ui/UsageHints.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "pelmora/application_services.h"
#include "pelmora/logging.h"
#include "pelmora/settings.h"
#include "pelmora/ui/components/CaptionText.h"
#include "pelmora/ui/components/Toolbar.h"
#include "pelmora/ui/main_window.h"
#include "platform/vg/vg.h"
#include "vunt/Button.h"
#include "vunt/Checkbox.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"
#include "vunt/Popup.h"
#include "vunt/Scroller.h"
#include "vunt/Statistic.h"

namespace pelmora::plugins::ui {

namespace {
using pelmora::ui::components::set_caption;

constexpr const char *k_no_offer_icon = "\U000F0335";
constexpr const char *k_offer_icon = "\U000F06E8";
constexpr uint64_t k_fly_ms = 1200;

vunt::GridLayoutSpec grid(int columns, int rows, float padding, float gap_x, float gap_y) {
  vunt::GridLayoutSpec g;
  g.columns = columns;
  g.rows = rows;
  for (float &p : g.paddings) p = padding;
  g.gaps[0] = gap_x;
  g.gaps[1] = gap_y;
  g.fill_width = g.fill_height = true;
  return g;
}
}  // namespace

std::string hints_button_text(int offers) {
  if (offers == 0) return "Hints";
  if (offers == 1) return "1 hint";
  return fmt::format("{} hints", offers);
}

UsageHints::UsageHints(Application *app) : Plugin(app, "UsageHints"), ui_enable_usage_hints("ui_enable_usage_hints", true) {
  application_settings(app).register_setting(&ui_enable_usage_hints);
  ui_enable_usage_hints.m_tags |= TAG_UI;
  ui_enable_usage_hints.m_help = "Enable usage hints (application tips).";
  after_render_listeners(app).push_back([this](Application *) { draw_hint_overlays(); });
  if (pelmora::ui::MainWindow *w = main_window(app); w && w->toolbar)
    w->toolbar->tips_button->on_click = [this] { open_hint_list(); };
}

// The Gui owns the popup, which may outlive this plugin, so its close callback, which writes to
// members here, is detached; the toolbar button's click is detached for the same reason.
UsageHints::~UsageHints() {
  if (m_popup) m_popup->on_close = nullptr;
  if (pelmora::ui::MainWindow *w = main_window(app); w && w->toolbar) w->toolbar->tips_button->on_click = nullptr;
}

// Null when no such plugin is in the list, so callers have to test the result.
UsageHints *UsageHints::of(Application *app) {
  for (const std::unique_ptr<Plugin> &p : plugin_list(app))
    if (auto *h = dynamic_cast<UsageHints *>(p.get())) return h;
  return nullptr;
}

// Flight start times come from here and are compared with the Gui's last_draw_time, so the Gui's
// clock comes first and SDL's ticks serve only without a window.
uint64_t UsageHints::now_ms() const {
  pelmora::ui::MainWindow *w = main_window(app);
  return w ? w->gui()->now_ms() : SDL_GetTicks();
}

// An offered hint is tested only for withdrawal and any other only for a new offer, so one call
// makes at most one change and the count moves with the flag. Returns true for a new offer alone.
// A hint not yet shown has a last_shown_ms far below zero, which makes its time since showing at
// least 16777215 ms even at time zero.
bool UsageHints::apply_offer_rule(UsageHint &hint, int64_t now) {
  if (hint.offered) {
    if (double(hint.relevance) < k_withdraw_relevance) {
      hint.offered = false;
      --m_offer_count;
      log::pm().debug("[Hint] Remove offer {}", hint.name);
    }
    return false;
  }
  if (now - hint.last_shown_ms > k_offer_again_after_ms && double(hint.relevance) > k_offer_relevance) {
    hint.offered = true;
    hint.offered_at_ms = now;
    ++m_offer_count;
    log::pm().debug("[Hint] Add offer {}", hint.name);
    return true;
  }
  return false;
}

void UsageHints::update(float dt) {
  // With hints switched off, relevance, the button and the animation of an open hint all stand
  // still.
  if (!ui_enable_usage_hints.get()) return;
  const int64_t now = int64_t(now_ms());
  bool new_offer = false;
  for (const std::unique_ptr<UsageHint> &hint : m_hints) {
    hint->update_relevance(app, dt);
    log::pm().trace("Relevance of {}: {}", hint->name, hint->relevance);
    // The rule has to run for every hint, so its result is folded in with |= and not with a
    // short-circuiting ||.
    new_offer |= apply_offer_rule(*hint, now);
  }
  refresh_button(new_offer);
  if (m_current) m_current->animate(app, m_popup, dt);
}

void UsageHints::refresh_button(bool new_offer) {
  pelmora::ui::MainWindow *w = main_window(app);
  if (!w || !w->toolbar) return;
  vunt::Button &b = *w->toolbar->tips_button;
  const std::string text = hints_button_text(m_offer_count);
  const char *icon = m_offer_count == 0 ? k_no_offer_icon : k_offer_icon;
  const bool colored = m_offer_count != 0;
  if (b.text_layout.text != text || b.icon != icon || b.has_color != colored) {
    set_caption(b, text);
    b.icon = icon;
    b.has_color = colored;
    b.color = k_offered_color;
    b.request_update(true, true);
  }
  // Kept apart from the comparison above: if one offer is withdrawn and another added in the same
  // update, the count and the text stay the same, yet the shake and the flight must still start.
  if (new_offer) {
    b.shake(3);
    m_fly_from[0] = w->gui()->mouse.x;
    m_fly_from[1] = w->gui()->mouse.y;
    m_fly_start_ms = now_ms();
    w->request_redraw();
  }
}

void UsageHints::open_hint_list() {
  pelmora::ui::MainWindow *w = main_window(app);
  if (!w) return;
  sdl3::WindowSystem &ws = w->gui()->window_system();
  const bool alt = (ws.mod_state() & SDL_KMOD_ALT) != 0;
  const int64_t now = int64_t(now_ms());

  std::vector<UsageHint *> sorted;
  for (const std::unique_ptr<UsageHint> &h : m_hints) sorted.push_back(h.get());
  // Offered hints come first, the latest offer on top; the others follow by falling relevance.
  // Ties keep the order of m_hints because the sort is stable.
  std::stable_sort(sorted.begin(), sorted.end(), [](const UsageHint *a, const UsageHint *b) {
    if (a->offered != b->offered) return a->offered;
    if (a->offered) return a->offered_at_ms > b->offered_at_ms;
    return a->relevance > b->relevance;
  });

  auto popup = std::make_unique<vunt::Popup>();
  popup->name = "Usage Hints";
  popup->placement.pivot_x = popup->placement.pivot_y = 50;
  popup->placement.target_x = popup->placement.target_y = 50;
  popup->layout_object = vunt::make_grid_layout(grid(2, 1, 0, 0, 6));

  auto *left = popup->emplace<vunt::Container>();
  {
    vunt::GridLayoutSpec g = grid(1, 2, 10, 10, 6);
    g.row_weights = {1.0f, 0.0f};
    left->layout_object = vunt::make_grid_layout(g);
  }
  auto *scroller = left->emplace<vunt::Scroller>();
  auto *list = scroller->emplace<vunt::Container>();
  list->name = "Hint List";
  {
    // The column count must match the widgets added per hint in the loop below: marker or filler,
    // button and, with Alt held, a ring showing the relevance. A mismatch would shift each
    // following row.
    vunt::GridLayoutSpec g = grid(alt ? 3 : 2, int(sorted.size()), 0, 6, 6);
    g.fill_height = false;
    g.col_weights = alt ? std::vector<float>{0.0f, 1.0f, 0.0f} : std::vector<float>{0.0f, 1.0f};
    list->layout_object = vunt::make_grid_layout(g);
  }
  auto *enable = left->emplace<vunt::Checkbox>("Enable interactive hints", ui_enable_usage_hints.get());
  enable->on_change = [this](bool checked) { ui_enable_usage_hints.set(checked); };

  m_content = popup->emplace<vunt::Container>();
  m_content->name = "Hint Content";
  m_content->min_size_request = {500, 400};
  m_content->max_size_request.x = 500;
  {
    vunt::GridLayoutSpec g = grid(1, 2, 15, 6, 6);
    g.row_weights = {0.0f, 1.0f};
    m_content->layout_object = vunt::make_grid_layout(g);
  }

  m_list_buttons.clear();
  bool any_new = false;
  vunt::Button *first_button = nullptr;
  for (UsageHint *h : sorted) {
    // The flag is needed beside the time, since offered_at_ms keeps its old value after an offer
    // is withdrawn.
    const bool is_new = h->offered && h->offered_at_ms > now - k_new_offer_ms;
    if (is_new) {
      vunt::Label *marker = list->add_label(k_offer_icon);
      marker->set_text_size_index(3);
      marker->shake(1);
    } else {
      // Fills the marker's cell; without it the button would slide into the first column.
      list->emplace<vunt::Fill>();
    }
    auto *button = list->emplace<vunt::Button>(h->icon, h->name);
    if (!h->offered) button->opacity = 0.4f;
    if (is_new) button->highlight(2);
    // The lambda holds a plain pointer to a hint owned by m_hints, so hints must stay in place
    // while the popup is open.
    button->on_click = [this, h] { show_hint(h); };
    if (!first_button) first_button = button;
    m_list_buttons.push_back({h, button});
    if (alt) {
      auto *stat = list->emplace<vunt::Statistic>(fmt::format("{:.0f}", h->relevance * 100.0f), vunt::Statistic::RING);
      stat->fraction = h->relevance;
    }
    any_new |= is_new;
  }

  // The content pane and the list buttons belong to the popup, so the pointers to them are dropped
  // as it closes. Clearing m_current stops the calls to animate and draw_overlay.
  popup->on_close = [this] {
    m_current = nullptr;
    m_popup = nullptr;
    m_content = nullptr;
    m_list_buttons.clear();
    end_continuous_updates();
  };
  // Ownership passes to the Gui and m_popup only borrows. It must be set before the click below,
  // because show_hint sets the dimming flag through it.
  m_popup = w->gui()->add_popup(std::move(popup));
  // The sort puts the latest offer on top, so if any offer is new, the first button's is too, and
  // that hint opens at once.
  if (any_new && first_button) {
    w->gui()->animate_for(0.75);
    first_button->on_click();
  }
}

// Works only while the list popup is open, as m_content is null otherwise. Writing last_shown_ms
// restarts the wait that apply_offer_rule demands before a further offer; an offer still in force
// is left standing.
void UsageHints::show_hint(UsageHint *hint) {
  pelmora::ui::MainWindow *w = main_window(app);
  if (!m_content || !w) return;
  m_content->clear();
  vunt::Label *title = m_content->add_label(hint->icon + " " + hint->name);
  title->set_text_size_index(4);  // two steps above a label's: it fits the content's width
  title->opacity = 0.7f;
  if (std::unique_ptr<vunt::Container> content = hint->build_content(app)) m_content->add(std::move(content));
  hint->last_shown_ms = int64_t(now_ms());
  m_current = hint;
  for (auto &[h, button] : m_list_buttons) button->selected = h == hint;
  w->gui()->request_relayout();
  if (m_popup) {
    // A hint that dims the window itself turns the popup's dimming off, or the two would add up.
    // The other branch is needed because the flag persists when the user picks another hint in the
    // same popup.
    if (hint->own_dimming)
      m_popup->popup_flags |= vunt::Popup::NO_DIM;
    else
      m_popup->popup_flags &= uint8_t(~vunt::Popup::NO_DIM);
  }
  request_continuous_updates();
}

void UsageHints::draw_hint_overlays() {
  if (m_current) m_current->draw_overlay(app, m_popup);
  pelmora::ui::MainWindow *w = main_window(app);
  if (!w || !w->toolbar) return;
  const uint64_t drawn = w->gui()->last_draw_time;
  // A flight begun at 5000 is drawn at 5600, as 5000 > 4400, and is over at 6200. With drawn under
  // 1200 the unsigned difference wraps to a huge value and nothing is drawn.
  if (!(m_fly_start_ms > drawn - k_fly_ms)) return;
  const float m = std::clamp(float(drawn - m_fly_start_ms) / float(k_fly_ms), 0.0f, 1.0f);
  // Smoothstep is applied twice, so the icon leaves and arrives gently and is fast midway: m =
  // 0.25 gives s = 0.156 and u = 0.066, and m = 0.5 gives 0.5 for both.
  const float s = 3 * m * m - 2 * m * m * m;
  const float u = 3 * s * s - 2 * s * s * s;
  const vunt::Button &b = *w->toolbar->tips_button;
  const float bx = b.pos.x + b.size.x / 2, by = b.pos.y + b.size.y / 2;
  const float x = u * bx + (1 - u) * m_fly_from[0], y = u * by + (1 - u) * m_fly_from[1];
  // The size grows from 30 to 100 at the midpoint and shrinks back to 30. The opacity a is 0 at
  // both ends and 1 in the middle; m = 0.25 already gives 0.94.
  const float R = 30 + 70 * 4 * s * (1 - s);
  const float q = 1 - 4 * m * (1 - m);
  const float a = 1 - q * q;

  vunt::DrawContext &ctx = *w->draw_context();
  vg::Context *vg = ctx.vg;
  const vg::CommandListHandle cl = ctx.layer->lists[4];
  const vg::GradientHandle glow =
      vg::clCreateRadialGradient(vg, cl, x, y, 0.25f * R, 0.75f * R, 0x28000000u, 0x00000000u);
  vg::clBeginPath(vg, cl);
  // The square reaches 0.75 R each way from the centre, just the outer radius of the gradient, so
  // the glow is not cut off.
  vg::clRect(vg, cl, x - 0.75f * R, y - 0.75f * R, 1.5f * R, 1.5f * R);
  vg::clFillPath(vg, cl, glow, vg::FillFlags::ConvexAA);
  vg::TextConfig text;
  text.font = ctx.ui_font;
  text.size = R;
  text.align = vg::TextAlign::Center | vg::TextAlign::Middle;
  const uint8_t alpha = uint8_t(std::clamp(255.0f * a, 0.0f, 255.0f));
  // No blurred text in the vector layer: a wider, fainter copy stands for the blur.
  text.color = vg::color_set_alpha(0x28ffffu, uint8_t(alpha / 3));
  vg::clText(vg, cl, text, x + 1, y + 1, k_offer_icon);
  vg::clText(vg, cl, text, x - 1, y - 1, k_offer_icon);
  text.color = vg::color_set_alpha(0x78ffffu, alpha);
  vg::clText(vg, cl, text, x, y, k_offer_icon);
  // Each drawn step asks for the next frame, which keeps the flight moving; the time test above
  // returns first once it is over, and the requests stop.
  w->request_redraw();
}

}  // namespace pelmora::plugins::ui
