#include "pelmora/ui/components/EditTileType.h"

#include <cmath>
#include <new>

#include <fmt/format.h>

#include "corvane/jrs/JRS.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ui/components/BitsViz.h"
#include "pelmora/ui/components/EditTileComponent.h"
#include "vunt/DrawContext.h"
#include "vunt/Image.h"
#include "vunt/Layout.h"
#include "vunt/Rating.h"
#include "vunt/Statistic.h"
#include "vunt/Theme.h"

namespace pelmora::ui::components {

namespace {

constexpr size_t k_first_pool_block = 27648;
constexpr uint32_t k_flash_ms = 450;

// Per channel, alpha included, truncated: k × a + (1 − k) × b.
uint32_t mix(uint32_t a, uint32_t b, float k) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const float v = k * float((a >> (8 * c)) & 0xff) + (1 - k) * float((b >> (8 * c)) & 0xff);
    out |= uint32_t(std::min(255.0f, std::max(0.0f, v))) << (8 * c);
  }
  return out;
}

uint32_t scale_alpha(uint32_t color, float k) {
  return (color & 0x00ffffffu) | (uint32_t(float(color >> 24) * k) << 24);
}

void set_gauge(vunt::Statistic *g, uint32_t state, float value, int color_mode) {
  if (state == 1) {
    g->text = "-";
    g->fraction = 0;
    g->cached_text_width = -1;
    g->opacity = 0.3f;
  } else {
    g->fraction = value;
    g->text = std::to_string(int(std::round(value * 20)));
    g->cached_text_width = -1;
    g->color_mode = color_mode;
    g->opacity = 1.0f;
  }
}

}  // namespace

float tile_flash_pulse(uint32_t flash_time, uint64_t now_ms) {
  if (!(now_ms > flash_time && now_ms < uint64_t(flash_time) + k_flash_ms)) return 0;
  const float t = float(now_ms - flash_time) / float(k_flash_ms);
  return 4 * t * (1 - t);
}

std::string tile_priority_text(int32_t edit_priority, int32_t photo_priority) {
  return fmt::format("E {:+05} | P {:+05}", edit_priority, photo_priority);
}

EditTileType::EditTileType(bool preset) : preset_tiles(preset), m_pool(sizeof(EditTile), k_first_pool_block) {
  aspect_ratio = 1.0f;
  min_size = preset ? 100.0f : 150.0f;
  max_size = 800.0f;
}

EditTileType::~EditTileType() = default;

Tile *EditTileType::create_tile() { return new (m_pool.allocate_node()) EditTile(); }

void EditTileType::destroy_tile(Tile *tile) {
  auto *t = static_cast<EditTile *>(tile);
  t->~EditTile();
  m_pool.deallocate_node(t);
}

std::unique_ptr<vunt::Component> EditTileType::create_component() {
  return std::make_unique<EditTileComponent>(preset_tiles, header_height, footer_height);
}

EditTileType::Appearance EditTileType::appearance(const EditTile &t, uint64_t now, const vunt::Theme &theme,
                                                  int depth) const {
  Appearance a;
  a.opacity = t.edit && t.edit->rejected ? 0.2f : 1.0f;
  const bool focused = t.flags & Tile::FOCUSSED, selected = t.flags & Tile::SELECTED;
  uint32_t card = theme.adjust_color(theme.card_color, depth + 2);
  if (focused)
    card = mix(card, theme.focus_color, 0.76f);
  else if (selected)
    card = mix(card, theme.selection_color, 0.76f);
  const bool flashing = now > t.flash_time && now < uint64_t(t.flash_time) + k_flash_ms;
  const float pulse = tile_flash_pulse(t.flash_time, now);
  if (flashing) card = mix(card, theme.selection_color, 1 - 0.2f * pulse);
  a.card_color = card;
  if (flashing) {
    a.outline = true;
    a.outline_color = (theme.selection_color & 0x00ffffffu) | (uint32_t(pulse * 255) << 24);
    a.outline_width = 2.7f;
  } else if (selected) {
    a.outline = true;
    a.outline_color = focused ? theme.focus_color : theme.selection_color;
    a.outline_width = focused ? 2.5f : 2.0f;
    a.outline_inset = focused ? 0.0f : 1.0f;
  }
  a.title_color = scale_alpha(theme.text_color, a.opacity);
  return a;
}

void EditTileType::update_gauges(EditTile &t) const {
  auto *c = static_cast<EditTileComponent *>(t.component);
  if (!c->quality_gauge || !t.edit) return;
  // The quality score comes with the photo analysis; until it is there the gauge shows "-".
  const uint32_t quality = 1;
  const float confidence = t.edit->auto_edit_confidence;
  const uint32_t conf = confidence < 0 ? 1 : 2;
  if ((t.gauge_state & 3) != quality) set_gauge(c->quality_gauge, quality, 0, vunt::Statistic::RED_TO_GREEN);
  // A second automatic edit brings a new value in the same state.
  const bool new_value = conf == 2 && c->confidence_gauge->fraction != confidence;
  if (((t.gauge_state >> 2) & 3) != conf || new_value) set_gauge(c->confidence_gauge, conf, confidence, vunt::Statistic::BLUE_TO_VIOLET);
  t.gauge_state = quality | (conf << 2);
}

void EditTileType::draw_tile(Tile *tile, vunt::DrawContext &ctx) {
  auto *t = static_cast<EditTile *>(tile);
  auto *c = static_cast<EditTileComponent *>(t->component);
  const vunt::Theme *theme = ctx.theme;
  vg::Context *v = ctx.vg;
  if (!theme || !v) return;
  const float x = c->pos.x, y = c->pos.y, w = c->size.x, h = c->size.y;
  const float pad = padding, margin = image_margin, header = header_height, footer = footer_height;
  const float radius = theme->spacing_unit;

  // 1. The masonry draws with the opacity from the last frame; a change shows from the next.
  const Appearance a = appearance(*t, ctx.now, *theme, ctx.layer->depth);
  c->opacity = a.opacity;

  // 3. The card.
  vg::clBeginPath(v, ctx.lists[0]);
  vg::clRoundedRect(v, ctx.lists[0], x + 0.5f, y + 0.5f, w - 1, h - 1, radius);
  vg::clFillPath(v, ctx.lists[0], a.card_color, vg::FillFlags::ConvexAA);

  // 4. The image follows the syncer from now on.
  if (!(t->image_bound & 1)) {
    if (t->syncer)
      c->image->spec_provider = t->syncer->make_spec_provider();
    else
      c->image->spec_provider = nullptr;
    t->image_bound |= 1;
  }
  // 5.
  c->image->corner_radius = radius;
  c->image->pos = {margin, pad + header + margin};
  c->image->size = {w - 2 * margin, h - 2 * margin - 2 * pad - header - footer};

  if (c->rating) {
    // 6.
    c->rating->rating = t->edit ? t->edit->rating : 0;
    c->rating->layout(ctx, vunt::LPASS_FIT_WIDTH);
    c->rating->layout(ctx, vunt::LPASS_FIT_HEIGHT);
    c->rating->pos = {w - c->rating->size.x - pad, pad + (header - c->rating->size.y) / 2};
    // 7.
    update_gauges(*t);
    const float line = h - pad - footer / 2;
    vunt::Statistic *q = c->quality_gauge, *k = c->confidence_gauge;
    for (vunt::Statistic *g : {q, k}) {
      g->layout(ctx, vunt::LPASS_FIT_WIDTH);
      g->layout(ctx, vunt::LPASS_FIT_HEIGHT);
    }
    q->pos = {pad + 2, line - q->size.y / 2};
    k->pos = {pad + 2 + q->size.x + 2 * margin, line - k->size.y / 2};
  }
  if (c->bits) {
    // 8.
    c->bits->mask = t->edit && t->edit->adjustments ? t->edit->adjustments->m_modified_groups : 0;
    c->bits->size = {float(c->bits->columns) * 7.0f, footer};
    c->bits->pos = {margin, h - footer - margin};
  }

  // 9. The children, in the tile's coordinates.
  const float alpha = c->get_effective_opacity();
  for (vg::CommandListHandle l : ctx.lists) vg::clTransformTranslate(v, l, x, y);
  c->draw_children(ctx);
  for (vg::CommandListHandle l : ctx.lists) vg::clTransformTranslate(v, l, -x, -y);
  // draw_children leaves full alpha behind; the texts keep the tile's.
  for (vg::CommandListHandle l : ctx.lists) vg::clSetGlobalAlpha(v, l, alpha);

  // 10. The title, dimmed once more with the tile.
  if (t->edit && !t->edit->name.empty()) {
    vg::TextConfig cfg;
    cfg.font = ctx.ui_font;
    cfg.size = 14;
    cfg.color = a.title_color;
    cfg.align = vg::TextAlign::Left | vg::TextAlign::Top;
    const std::string &n = t->edit->name;
    vg::clText(v, ctx.lists[3], cfg, x + pad, y + pad - 1, n.data(), n.data() + n.size());
  }
  // 11.
  if (show_priorities && t->edit) {
    const std::string text =
        tile_priority_text(t->edit->get_priority(), t->edit->photo ? t->edit->photo->get_priority() : 0);
    vg::TextConfig cfg;
    cfg.font = ctx.mono_font;
    cfg.size = 11;
    cfg.color = 0xFFCCCCCCu;
    cfg.align = vg::TextAlign::Left | vg::TextAlign::Top;
    vg::clText(v, ctx.lists[4], cfg, x + pad + 44, y + pad + 8, text.data(), text.data() + text.size());
  }
  // 12.
  if (a.outline) {
    const float in = a.outline_inset;
    vg::clBeginPath(v, ctx.lists[2]);
    vg::clRoundedRect(v, ctx.lists[2], x + in, y + in, w - 2 * in, h - 2 * in, radius);
    vg::clStrokePath(v, ctx.lists[2], a.outline_color, a.outline_width, vg::StrokeFlags::ButtMiterAA);
  }
}

std::shared_ptr<corvane::jrs::Job> create_update_thumbnail_job(EditTile *tile, corvane::jrs::JobSystem *jobs,
                                                               std::function<void(EditTile *, bool)> on_done) {
  using corvane::jrs::Job;
  using corvane::jrs::Signal;
  if (!tile->syncer || !tile->render.signal) return {};
  std::shared_ptr<Job> job = jobs->create_job("update thumbnail");
  const corvane::jrs::ResRef<Signal, corvane::jrs::k_optional> done(tile->render.signal);
  job->set_fixed_priority(43000);
  job->kind = Job::GPU;
  job->cost = 0.0005f;
  job->set_dependencies(done);
  std::weak_ptr<uint8_t> alive = tile->alive;
  job->set_task(
      [tile, alive, texture = tile->render.texture, on_done = std::move(on_done)](
          corvane::Result<const Signal *> signal) {
        // The tile went (its masonry was cleared) while the render ran.
        if (alive.expired()) return Job::Status::SUCCESS;
        auto *c = static_cast<EditTileComponent *>(tile->component);
        if (!signal) {
          tile->syncer->set_error(signal.error());
          if (c) c->request_update(true, false);
          if (on_done) on_done(tile, false);
        } else {
          if (texture) tile->syncer->set_texture(texture);
          if (c) c->image->set_image(tile->syncer->get_image_spec(), true);
          if (on_done) on_done(tile, true);
        }
        if (alive.expired()) return Job::Status::SUCCESS;
        tile->job.reset();
        // The texture stays; what made it goes.
        static_cast<EngineDataFrameHandle &>(tile->render).reset();
        tile->render.pipeline_prepare_handle.reset();
        tile->render.frame_buffer.reset();
        tile->render_in_flight.exchange(0);
        return Job::Status::SUCCESS;
      },
      corvane::jrs::TypeSpec<corvane::jrs::detail::Types<Signal>, corvane::jrs::detail::Uints<corvane::jrs::k_optional>>{},
      corvane::jrs::TypeSpec<corvane::jrs::detail::Types<>, corvane::jrs::detail::Uints<>>{});
  tile->job = job;
  return job;
}

}  // namespace pelmora::ui::components
