/*
 * Keeps the image on the develop canvas in step with the current edit, its adjustments, the zoom
 * and the canvas size. Events and the per-frame update() end in fire_render, which prepares the
 * edit, writes the view into its frame, starts the render and launches a job that waits for it.
 * That job calls update_image_in_ui to show the texture and histogram. m_rendering lets one
 * request through at a time; others are folded into m_dirty and m_pending_source, and are taken up
 * when the render ends or in a later update().
 */
#include "pelmora/plugins/develop/Develop.h"

#include <algorithm>
#include <cmath>

#include "corvane/engine.h"
#include "corvane/engine_frame.h"
#include "corvane/gpu/GpuShared.h"
#include "corvane/jrs/JobTask.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/develop/UH_ResetSlider.h"
#include "pelmora/plugins/develop/UH_TabToSwitch.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"

namespace pelmora::plugins::ui {

using corvane::jrs::Job;
using corvane::jrs::Signal;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using pelmora::ui::workspaces::DevelopWorkspace;

namespace {

constexpr uint8_t k_develop_prepare_level = 42;
// Serves both as the least priority expected of the frame in develop and as the priority of the
// job that shows the image.
constexpr int32_t k_develop_priority = 50000;

// A signal that ended in an error is READY as well, so READY alone does not mean success. The
// state is tested first, so get() is called only on a finished signal.
bool failed(const corvane::jrs::ResRef<Signal> &s) {
  return s.state() == corvane::jrs::ResourceState::READY && s.get().is_error();
}

}  // namespace

Develop::Develop(Application *app_, DevelopWorkspace *workspace, std::unique_ptr<DevelopRenderService> service)
    : Plugin(app_, "DevelopUI"), m_workspace(workspace), m_service(std::move(service)) {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE | EVENT_GROUP_EDIT | EVENT_GROUP_DEVELOP | EVENT_GROUP_FEATURES;
  // A service passed in by the caller wins; otherwise the application's own is used.
  if (!m_service) m_service = application_render_service(app);
  if (UsageHints *hints = UsageHints::of(app)) {
    hints->m_hints.push_back(std::make_unique<UH_ResetSlider>(workspace));
    auto tab_hint = std::make_unique<UH_TabToSwitch>(app);
    // The hint list owns the hint; this plain pointer is kept so that e_workspace_switched can
    // count on it.
    m_tab_hint = tab_hint.get();
    hints->m_hints.push_back(std::move(tab_hint));
  }

  m_resolution_multiplier.m_icon = "\U000F0435";
  m_resolution_multiplier.m_unit = "\u00d7";
  m_resolution_multiplier.m_decimals = 3;
  m_resolution_multiplier.m_help =
      "Set the resolution multiplier for the image size in the develop module. If you computer is old or slow, you "
      "may reduce this below one, which will speed up rendering in exchange for a lower-quality result.\n\nIf on the "
      "other hand, your hardware is really fast, you can go higher than 1 which will get you higher quality results "
      "for non-zoomed in renders. You can think of increasing this as multisampling anti-aliasing (MSAA).";
  m_resolution_multiplier.m_tags |= TAG_UI | TAG_SYSTEM | TAG_PERFORMANCE;
  // The setting is registered by address, and e_app_setting_changed recognizes it by that same
  // address.
  app->settings->register_setting(&m_resolution_multiplier);
  m_approximate_animation.m_icon = "\U000F0A0C";
  m_approximate_animation.m_help =
      "Sharpening and denoising is a slightly more expensive image operation to calculate quickly. When animating "
      "in the develop module (zooming, panning) this can make the animation considerably slower when you have slow "
      "hardware. This option lets you disable these expensive effects during animations to make the animations "
      "smoother and use less energy.";
  m_approximate_animation.m_tags |= TAG_UI | TAG_ANIMATION | TAG_PERFORMANCE;
  app->settings->register_setting(&m_approximate_animation);

  // Without an engine or with bgfx's Noop renderer the histogram members stay null, and
  // update_image_in_ui then skips the histogram.
  if (app->engine && bgfx::getRendererType() != bgfx::RendererType::Noop) {
    m_histogram = std::make_unique<corvane::gpu::GpuHistogram>();
    m_histogram_state = std::make_unique<corvane::gpu::GpuHistogramState>();
    m_histogram_texture = corvane::gpu::make_gpu_shared<corvane::gpu::Texture>(app->engine->job_system);
    m_histogram_texture->allocate_2d(512, 256, false, bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_RT);
  }
  m_workspace->m_canvas->add_listener([this](vunt::Event e) {
    if (!e.sdl || e.sdl->type != SDL_EVENT_MOUSE_BUTTON_DOWN || e.sdl->button.button != SDL_BUTTON_RIGHT) return false;
    m_workspace->spawn_right_click_menu();
    return true;
  });
}

Develop::~Develop() = default;

// Cut to 32 bits, which is enough because the number is only compared for equality with
// m_last_texture_frame.
uint32_t Develop::frame_number() const { return uint32_t(app->last_frame_number); }

// Returns true only if a render was started. With no current edit the request is dropped; in the
// other refusals it is remembered as dirty. The source edit supplies just the adjustments, while
// photo, preparation and priority come from m_current_edit, which is how a hovered preset is shown
// without being applied.
bool Develop::fire_render(const std::shared_ptr<photo::Edit> &source_edit_in, bool with_restart) {
  if (!m_current_edit) {
    log::pm().trace("Fire render cancelled: no current edit.");
    return false;
  }
  std::shared_ptr<photo::Edit> source_edit = source_edit_in;
  if (!source_edit) {
    log::pm().error("Provide source edit to take adjustments from.");
    source_edit = m_current_edit;
  }
  // Only the latest source is kept, so many requests during one render lead to a single follow-up.
  // It returns false so that fire_render can return it directly.
  auto mark_dirty = [&] {
    log::pm().trace("Marking dirty (rendering: {})", m_rendering.load());
    m_dirty = true;
    m_pending_source = source_edit;
    return false;
  };
  const vunt::vec2 size = m_workspace->m_canvas->size;
  // A canvas of 10 units or less on its shorter side is not worth a render; the request waits
  // until there is room.
  if (std::min(size.x, size.y) <= 10) return mark_dirty();
  if (!app->in_develop_workspace()) return mark_dirty();
  // After a texture arrived in this frame, the current edit's own adjustments wait for a later
  // one, which limits them to one image per frame. A preview's adjustments are a different source
  // and pass.
  if (m_last_texture_frame == frame_number() && source_edit == m_current_edit) {
    log::pm().trace("Not rendering, because of the frame counter check.");
    return mark_dirty();
  }
  bool expected = false;
  // Claims the renderer in one atomic step. It comes after the other refusals, so a refused
  // request never leaves the flag set.
  if (!m_rendering.compare_exchange_strong(expected, true)) {
    log::pm().trace("Not trigger render, because we are still rendering");
    return mark_dirty();
  }
  // Cleared only once the claim succeeded; a request that comes in during this render sets it
  // again.
  m_dirty = false;
  log::pm().trace("Trigger render, because we aren't rendering: {}", m_rendering.load());

  auto token = m_current_edit->photo->get_semaphore_token(app->engine.get());
  {
    // The new handle is made while the old one is still held. After the swap `prepared` holds the
    // old one and releases it at the end of the block.
    EditPrepareHandle prepared = m_service->prepare(m_current_edit, k_develop_prepare_level, token);
    std::swap(m_prepare_handle, prepared);
  }
  const std::shared_ptr<corvane::EngineFrame> frame = m_prepare_handle.pipeline_prepare_handle->frame;
  // A frame without a priority callback counts as 0. Too low a priority is only logged and the
  // render goes on.
  const int priority = frame->priority ? frame->priority() : 0;
  if (priority < k_develop_priority)
    log::pm().critical("Photo in develop gets rendered, without having the accompanying priority. priority={}",
                       priority);
  // render() is not given the view, so it must be in the prepared frame before that call.
  write_view(*frame);
  {
    // Keeps the previous render's handle alive until the new one is stored.
    EditRenderHandle previous = std::move(m_render_handle);
    m_render_handle = m_service->render(m_current_edit, source_edit->adjustments, with_restart, token);
  }
  m_restart_job.reset();
  corvane::jrs::JobSystem &js = app->engine->job_system;
  if (with_restart && m_render_handle.restart_signal) {
    m_restart_job = js.create_job("restart render");
    m_restart_job->kind = Job::GPU;
    m_restart_job->cost = 0.001f;
    m_restart_job->set_fixed_priority(1000);
    m_restart_job->set_dependencies(m_render_handle.restart_signal);
    // Renders once more when the restart signal arrives, unless a newer request is already
    // waiting. If the first render is still running, fire_render only marks the request dirty. A
    // render started directly from here gets no restart job, because it passes false.
    m_restart_job->set_task(
        [this, source_edit](const corvane::Result<const Signal *> &restart) {
          if (restart.is_error() || m_dirty) return Job::Status::SUCCESS;
          log::pm().trace("restaring render on restart-signal");
          fire_render(source_edit, false);
          return Job::Status::SUCCESS;
        },
        TypeSpec<Types<Signal>, Uints<corvane::jrs::k_optional>>{}, TypeSpec<Types<>, Uints<>>{});
    m_restart_job->launch(true);
  }
  m_update_job = js.create_job("update develop image");
  m_update_job->kind = Job::GPU;
  m_update_job->cost = 0.001f;
  m_update_job->set_fixed_priority(k_develop_priority);
  const corvane::jrs::ResRef<Signal, corvane::jrs::k_optional> done = m_render_handle.signal;
  m_update_job->set_dependencies(done);
  // The signal comes as an optional Result, so the task also handles a failed render, which has to
  // free m_rendering too.
  m_update_job->set_task(
      [this](const corvane::Result<const Signal *> &signal) {
        if (signal.is_error()) {
          log::pm().warn("Texture was invalid: {}", signal.error().message);
          // Must be cleared before fire_render below, which would otherwise find the renderer
          // taken and only mark itself dirty. A failed render is not repeated by itself; only a
          // request that came in meanwhile leads to a new one.
          m_rendering = false;
          m_last_texture_frame = frame_number();
          if (m_dirty) {
            log::pm().trace("fire_render after failed render");
            fire_render(m_pending_source, true);
          }
          return Job::Status::FAILED;
        }
        update_image_in_ui();
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<Signal>, Uints<corvane::jrs::k_optional>>{}, TypeSpec<Types<>, Uints<>>{});
  m_update_job->launch(true);
  return true;
}

Develop::View Develop::write_view(corvane::EngineFrame &frame) {
  DevelopWorkspace &ws = *m_workspace;
  const double g = ws.m_crop_editing_level.eased();
  // Crop editing shrinks the view by up to 15 percent: at level 1, zoom 1 becomes 0.85.
  const double u = (1.0 - 0.15 * g) * double(ws.m_zoom.current);
  const double k = m_resolution_multiplier.get();
  const float h = float(std::min(1.0, u * k) / u);
  View view;
  view.supersampling = h;
  view.scale = u * h;
  frame.geometry.zoom = view.scale;
  frame.geometry.pan = Eigen::Vector2d(ws.m_pan_x.current, ws.m_pan_y.current);
  frame.geometry.crop_flag = 0;
  frame.geometry.crop_value = float(0.33 * g);
  // Strengths and slots are matched by index, so the workspace needs at least as many strengths as
  // the frame has slots.
  for (size_t i = 0; i < frame.quad_slots.size(); ++i) {
    corvane::QuadSlot &slot = frame.quad_slots[i];
    slot.value = std::clamp(ws.m_strengths.strengths[i].value, slot.minimum, slot.maximum);
  }
  // Runs after the loop to override slot 0 while the view moves, with the value nearest to 0 that
  // the slot allows. The final render from update() brings the set strength back.
  if (m_animating && m_approximate_animation.get())
    frame.quad_slots[0].value = std::clamp(0.0f, frame.quad_slots[0].minimum, frame.quad_slots[0].maximum);
  const float l = app->main_window ? app->main_window->get_ui_scale() : 1.0f;
  const vunt::vec2 size = ws.m_canvas->size;
  // Kept without the factor h, because e_workspace_layout_changed compares it with the plain
  // canvas size; with h in it, a mere zoom would look like a new layout.
  m_fit_size[0] = size.x * l;
  m_fit_size[1] = size.y * l;
  // A canvas 800 wide at UI scale 2 and h = 1.5 gives a box of 2400; the integer conversion below
  // drops any fraction.
  view.box_width = double(size.x) * l * h;
  view.box_height = double(size.y) * l * h;
  log::pm().debug("render fit to: {} {} (ratio {}) factor: {} -> {}, MSAA scale: {}", view.box_width,
                  view.box_height, l, ws.m_zoom.current, view.scale, h);
  frame.output_bit_depth = 16;
  frame.fixed_size = true;
  frame.fixed_width = int64_t(uint64_t(view.box_width));
  frame.fixed_height = int64_t(uint64_t(view.box_height));
  frame.gpu_cost = 0.5f;
  return view;
}

void Develop::update_image_in_ui() {
  const auto state = m_render_handle.signal.state();
  if (!m_rendering)
    log::pm().error(
        "Updating develop texture while not rendering. (dirty={}, texture.valid={}, texture.ready={}, "
        "texture.failed={})",
        m_dirty, bool(m_render_handle.signal), state == corvane::jrs::ResourceState::READY,
        bool(m_render_handle.signal) && failed(m_render_handle.signal));
  if (!m_render_handle.signal) {
    log::pm().error("Rendered texture not valid in develop.");
    return;
  }
  if (state != corvane::jrs::ResourceState::READY || failed(m_render_handle.signal)) {
    log::pm().trace("Rendered texture is again not ready.");
    return;
  }
  const std::shared_ptr<corvane::gpu::Texture> texture = m_render_handle.texture;
  if (texture)
    log::pm().trace("Texture ready for develop: {} x {} ({})", texture->width, texture->height,
                    texture->height ? double(texture->width) / double(texture->height) : 0.0);
  vg::Context *vg = app->main_window ? app->main_window->vg_context() : nullptr;
  if (m_histogram && texture && !m_histogram->error()) {
    m_histogram_state->source = texture.get();
    corvane::Engine &engine = *app->engine;
    // bgfx runs views in the order of their ids, so the ids are requested in the order of the
    // passes: clear, compute, reduce, and render last.
    const uint16_t clear = engine.next_view_id("clear histogram"), compute = engine.next_view_id("compute histogram"),
                   reduce = engine.next_view_id("reduce histogram");
    if (m_histogram->compute(clear, compute, reduce, *m_histogram_state))
      (void)m_histogram->render(*m_histogram_state, engine.next_view_id("render histogram"), *m_histogram_texture);
    m_histogram_image.set(vg, m_histogram_texture);
    m_workspace->m_histogram->spec_provider = [this] { return m_histogram_image.spec(); };
  }
  m_develop_image.set(vg, texture);
  // The canvas gets a function instead of an image and so asks for the current spec each time it
  // needs one.
  m_workspace->m_canvas->set_image([this] { return m_develop_image.spec(); });
  // The geometry is handed over together with the image it belongs to, so that the canvas does not
  // pair one with an older other.
  if (m_render_handle.geometry) m_workspace->m_canvas->m_geometry = *m_render_handle.geometry;
  // Freed before the dirty check below, since fire_render has to claim it again.
  m_rendering = false;
  m_last_texture_frame = frame_number();
  if (app->event_bus) app->event_bus->e_develop_image_updated();
  if (app->main_window) app->main_window->gui()->request_redraw();
  m_workspace->m_canvas->m_loading = false;
  // If the waiting source is the current edit, the frame check just set makes fire_render put it
  // off to update(); a preview can start right here.
  if (m_dirty) {
    log::pm().trace("Develop::update_image_in_ui(): dirty -> fire");
    fire_render(m_pending_source, true);
  }
}

// Runs the animations by `dt` seconds and starts the renders they need. While a render is running
// it starts none and leaves the continuous updates on, so the next call after it ends carries on
// from the latest values.
void Develop::update(float dt) {
  DevelopWorkspace &ws = *m_workspace;
  bool moving = false;
  // The |= with a call on its right steps all three values; a short-circuiting || would stop at
  // the first that moves.
  for (pelmora::ui::workspaces::SmoothedValue *v : {&ws.m_pan_x, &ws.m_pan_y, &ws.m_zoom}) moving |= v->step(dt);
  // Takes a level from 0 to 1 in a quarter of a second. It still reports true for the step that
  // reaches 1, so the end position counts as a movement too.
  auto advance = [&](pelmora::ui::workspaces::AnimatedLevel &l) {
    if (l.progress >= 1) return false;
    l.progress = std::min(l.progress + 4 * dt, 1.0f);
    return true;
  };
  moving |= advance(ws.m_crop_editing_level);
  // Taken before the gradient overlay advances: its fading needs a redraw of the window but no new
  // render of the photo.
  m_animating = moving;
  moving |= advance(ws.m_gradient_overlay_level);
  if (!m_rendering) {
    bool attempted = false;
    if (moving) {
      request_continuous_updates();
      if (m_animating) {
        fire_render(m_current_edit, true);
        attempted = true;
      }
    } else if (continuous_updates) {
      log::pm().trace("Final render at the end of an animation!");
      attempted = true;
      // Without an edit, or outside develop, no final render can start here; the owed one
      // follows when develop is entered. Waiting for it would spin the loop meanwhile.
      if (fire_render(m_current_edit, true) || !m_current_edit || !app->in_develop_workspace())
        end_continuous_updates();
    }
    ws.m_canvas->m_crop_grid_opacity = float(ws.m_crop_editing_level.eased());
    ws.m_canvas->m_gradients.phase = float(ws.m_gradient_overlay_level.eased());
    // `attempted` prevents a second request in the same call, right after one that was refused and
    // left m_dirty set.
    if (!attempted && m_dirty && m_current_edit) {
      log::pm().trace("Develop::update(): dirty -> fire");
      fire_render(m_pending_source ? m_pending_source : m_current_edit, true);
    }
  }
  if (moving && app->main_window) app->main_window->request_redraw();
}

void Develop::e_edit_adjusted(EditRef edit, uint64_t groups, bool) {
  if (!app->in_develop_workspace()) {
    // Outside develop nothing is rendered; the change is only noted, and
    // e_workspace_entered_develop makes up for it.
    m_dirty = true;
    m_pending_source = m_current_edit;
    return;
  }
  if (edit != m_current_edit || !edit) return;
  // Filled in before the panel and the render read these adjustments.
  edit->fill_source_illuminant(edit->adjustments.get(), false);
  m_workspace->sync_adjustments_panel(*edit->adjustments);
  // Bits 7 to 9 are the groups that reset_crop resets. The zoom is adjusted before the render
  // because write_view reads it.
  if (groups & 0x380) m_workspace->zoom_to_mouse(0, 0, 0, true);
  log::pm().trace("fire_render after edit adjusted");
  fire_render(m_current_edit, true);
}

void Develop::e_edit_unloaded(EditRef edit) {
  if (edit && edit == m_current_edit) m_workspace->set_edit(nullptr);
}

void Develop::e_edit_rating_changed(EditRef edit) {
  if (!app->in_develop_workspace() || !edit) return;
  m_workspace->m_canvas->set_rating(edit->rating);
  m_workspace->m_canvas->set_rejected(edit->rejected);
  m_workspace->m_canvas->request_update(true, false);
}

// New features (and their predictions) of the photo being developed reach the AI panel.
void Develop::e_features_changed(PhotoRef photo) {
  if (!photo || !m_workspace->m_edit || m_workspace->m_edit->photo != photo) return;
  m_workspace->show_analysis_of(photo.get());
  m_workspace->m_ai_panel->request_update(true, false);
}

void Develop::e_develop_edit_opened(EditRef edit) {
  // A different edit does not wait for the old one's render: its handle is dropped and the
  // renderer freed, so fire_render below can start.
  if (edit != m_current_edit) {
    m_render_handle = EditRenderHandle();
    m_rendering = false;
  }
  // The edit being left gives up its develop priority, as does its photo; this has to happen
  // before m_current_edit is replaced.
  if (m_current_edit && m_current_edit != edit) {
    m_current_edit->priorities[photo::DEVELOP] = photo::k_no_priority;
    m_current_edit->photo->priorities[photo::DEVELOP] = photo::k_no_priority;
  }
  m_current_edit = edit;
  // A null edit closes the view, so pending work is cleared as well and nothing is left for
  // update() to start.
  if (!edit) {
    m_pending_source.reset();
    m_dirty = false;
    m_rendering = false;
    m_render_handle = EditRenderHandle();
    return;
  }
  m_photo_token = edit->photo->get_semaphore_token(app->engine.get());
  m_prepare_handle = m_service->prepare(edit, k_develop_prepare_level, m_photo_token);
  // The loading mark stays until update_image_in_ui has an image to show.
  if (m_prepare_handle.pipeline_prepare_handle && !m_prepare_handle.pipeline_prepare_handle->is_ready_to_render())
    m_workspace->m_canvas->m_loading = true;
  log::pm().trace("fire_render after edit opened");
  fire_render(m_current_edit, true);
}

void Develop::e_develop_preset_hovered(EditRef preview) {
  if (!m_current_edit) return;
  uint64_t mask = 0;
  if (preview) {
    log::pm().trace("hover preset");
    // The current edit fills in the preview's illuminant, because the preview's adjustments are
    // rendered on the current photo.
    m_current_edit->fill_source_illuminant(preview->adjustments.get(), false);
    fire_render(preview, true);
    m_workspace->sync_adjustments_panel(*preview->adjustments);
    mask = preview->adjustments->m_modified_groups;
  } else {
    log::pm().trace("unhover preset");
    m_current_edit->fill_source_illuminant(m_current_edit->adjustments.get(), false);
    fire_render(m_current_edit, true);
    m_workspace->sync_adjustments_panel(*m_current_edit->adjustments);
  }
  // Keeps the lowest 15 group bits: modified groups 0x8380 leave 0x380. With no preview the mask
  // is 0 and nothing stays highlighted.
  m_highlighted_groups = mask & 0x7fff;
}

void Develop::e_develop_strengths_adjusted() {
  if (!app->in_develop_workspace()) return;
  log::pm().trace("fire_render after edit strenghts adjusted");
  // The strengths themselves are read from the workspace by write_view, so a plain new render
  // picks them up.
  fire_render(m_current_edit, true);
  m_workspace->update_section_opacity();
}

// `direction` must be +1 or -1, as it is added to the index. At either end the canvas shakes
// instead: with 5 photos, a next from index 4 finds 5 >= 5 and stays.
void Develop::step_photo(int direction) {
  if (!m_current_edit) return;
  if (app->event_bus) app->event_bus->e_edit_leaving(m_current_edit);
  m_photo_token.reset();
  if (!app->sequence) return;
  const int index = app->sequence->index_of(m_current_edit);
  const int n = int(app->sequence->filtered.size());
  if (direction > 0) {
    log::pm().debug("Next photo: current_edit={} current index={}", fmt::ptr(m_current_edit.get()), index);
    if (index + 1 >= n) {
      m_workspace->m_canvas->shake(1);
      return;
    }
  } else {
    log::pm().debug("Prev photo: current index={}", index);
    if (index < 1) {
      m_workspace->m_canvas->shake(1);
      return;
    }
  }
  m_workspace->set_edit(app->sequence->filtered[size_t(index + direction)]);
}

void Develop::e_develop_next_photo() { step_photo(+1); }
void Develop::e_develop_previous_photo() { step_photo(-1); }

void Develop::e_develop_zoom_adjusted() {
  if (!app->in_develop_workspace()) {
    m_dirty = true;
    m_pending_source = m_current_edit;
    return;
  }
  log::pm().trace("fire_render after zoom adjusted");
  fire_render(m_current_edit, true);
}

void Develop::e_workspace_layout_changed() {
  const float l = app->main_window ? app->main_window->get_ui_scale() : 1.0f;
  const vunt::vec2 size = m_workspace->m_canvas->size;
  // Compares with the size of the last render and ignores differences up to 0.2 pixels. At UI
  // scale 2, growing from 800 to 800.05 is 0.1 and ignored, while 801 is 2 and renders again.
  if (std::fabs(size.x * l - m_fit_size[0]) > 0.2f || std::fabs(size.y * l - m_fit_size[1]) > 0.2f) {
    m_workspace->zoom_to_mouse(0, 0, 0, true);
    log::pm().trace("fire_render after layout change");
    fire_render(m_current_edit, true);
  }
}

void Develop::e_workspace_entered_develop() {
  if (!m_current_edit) {
    log::pm().warn("Cannot open develop if edit is null.");
    return;
  }
  // Takes the token again that e_workspace_switched gave up on leaving develop.
  m_photo_token = m_current_edit->photo->get_semaphore_token(app->engine.get());
  // Renders only if something was put off meanwhile; otherwise the image on the canvas still
  // holds.
  if (m_dirty && m_pending_source) {
    log::pm().trace("fire_render develop opened with dirty");
    fire_render(m_pending_source, true);
  }
}

void Develop::e_workspace_switched(int old_workspace, int new_workspace) {
  // Workspace 2 is develop, so only leaving it matters here; 1 is the grid, as the counter below
  // shows.
  if (old_workspace != 2) return;
  if (new_workspace == 1 && m_tab_hint) ++m_tab_hint->develop_to_grid_switches;
  if (m_current_edit && app->event_bus) app->event_bus->e_edit_leaving(m_current_edit);
  m_photo_token.reset();
  if (app->main_window && app->main_window->popup()) {
    // The popup is closed before the window's pointer to it is cleared, because popup() is what
    // finds it.
    app->main_window->gui()->close_popup(app->main_window->popup());
    app->main_window->set_popup(nullptr, nullptr);
  }
}

void Develop::e_app_setting_changed(const Setting *setting) {
  m_workspace->m_canvas->m_show_features = app->settings->ui_display_photo_features.get();
  m_workspace->m_canvas->m_resolution_multiplier = m_resolution_multiplier.get();
  // Of all the settings, only the resolution multiplier renders again at once; the one for
  // animations is read by write_view at the next render.
  if (setting == &m_resolution_multiplier) fire_render(m_current_edit, true);
}

void Develop::e_app_quit_requested() {
  // Quitting counts as leaving the edit, with the same event as a change of photo or workspace.
  if (m_current_edit && app->event_bus) app->event_bus->e_edit_leaving(m_current_edit);
}

}  // namespace pelmora::plugins::ui
