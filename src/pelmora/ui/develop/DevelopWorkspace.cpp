/*
 * Runs the workspace in which one edit is developed: shot information and presets on the left, the
 * canvas, and histogram and adjustments on the right. set_edit stores the edit and launches a job,
 * whose task calls install to fill the panels. From then on a control change goes through
 * on_panel_change into the model and out on the event bus, while sync_adjustments_panel carries
 * the model back into the controls. Lens choices take their own way, through apply_lens_choice to
 * the photo. These steps share m_edit, which can be null, so the editing commands return early
 * without it.
 */
#include "pelmora/ui/develop/DevelopWorkspace.h"

#include <algorithm>
#include <cmath>

#include "corvane/color/Constants.h"
#include "corvane/color/Temperature.h"
#include "corvane/engine.h"
#include "corvane/engine_data_frame.h"
#include "corvane/jrs/JobTask.h"
#include "corvane/render_geometry.h"
#include "pelmora/Exporter.h"
#include "pelmora/ExportPath.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/exif/LensFunDatabaseJob.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ui/develop/AdjustmentsBinding.h"
#include "pelmora/ui/develop/CreatePresetPanel.h"
#include "pelmora/ui/develop/LensChoosers.h"
#include "pelmora/ui/main_window.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/PieMenu.h"
#include "vunt/Popup.h"

namespace pelmora::ui::workspaces {

namespace groups = corvane::adjustment_groups;
using corvane::jrs::Job;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using ExifValue = std::unique_ptr<ExifData>;

namespace {

vunt::GridDescriptor grid(int cols, int rows, float padding, float col_gap, float row_gap, bool fill_h,
                          std::vector<float> row_weights = {}) {
  vunt::GridDescriptor d;
  d.columns = cols, d.rows = rows;
  for (float &p : d.paddings) p = padding;
  d.gaps[0] = col_gap, d.gaps[1] = row_gap;
  d.fill_width = true;
  d.fill_height = fill_h;
  d.row_weights = std::move(row_weights);
  return d;
}

void set_label(vunt::Label *label, std::string text) { label->text_layout.text = std::move(text); }

}  // namespace

// Closes a share of the remaining gap, 10 * dt, so the motion slows as it nears: from 0 towards 1
// with dt 0.016 it reaches 0.16, then about 0.294. Within epsilon it lands exactly on target. That
// landing step still returns true, so the final value counts as a change; the next call returns
// false.
bool SmoothedValue::step(float dt) {
  const float d = target - current;
  if (d == 0) return false;
  current = std::fabs(d) < epsilon ? target : current + 10.0f * dt * d;
  return true;
}

// Makes the old goal the start of the new move and mirrors progress: a finished fade at 1 starts
// again at 0, one turned round at 0.25 resumes at 0.75 and has a quarter left. Asking for the
// level already aimed at must change nothing, or repeated calls would keep flipping progress.
void AnimatedLevel::retarget(float v) {
  if (to == v) return;
  progress = 1 - progress;
  from = to;
  to = v;
}

// Quadratic ease-out, fast at first and slow at the end. Halfway, e is 1 - 0.5 * 0.5 = 0.75, so a
// fade from 0 to 1 already stands at 0.75; progress 0 and 1 give from and to exactly.
double AnimatedLevel::eased() const {
  const double e = 1.0 - (1.0 - double(progress)) * (1.0 - double(progress));
  return double(from) * (1.0 - e) + double(to) * e;
}

DevelopWorkspace::DevelopWorkspace(Application *app_)
    : Workspace(app_, DEVELOP, "Develop Workspace Root Container") {
  build();
}

DevelopWorkspace::~DevelopWorkspace() {
  // The handler captures this workspace, so it is taken out before teardown, and a late notify
  // from the panel finds nothing to call.
  if (m_adjustments) m_adjustments->m_on_change = nullptr;
  // The tiles go back to their type, which goes before the component tree.
  m_presets->clear_tiles();
}

// Nests two split panes to get three columns: the outer one holds the left panel and the inner
// pane, which holds the canvas and the right panel. The component tree owns what is made here; the
// members only point into it.
void DevelopWorkspace::build() {
  m_outer_pane = root->emplace<vunt::PopoverSplitPane>(vunt::PopoverSplitPane::HORIZONTAL);
  m_outer_pane->set_mode(0);
  m_outer_pane->set_side_size(220);
  auto *left = static_cast<vunt::Container *>(m_outer_pane->set_first(std::make_unique<vunt::Container>()));
  left->name = "LeftPanel";
  m_inner_pane = static_cast<vunt::PopoverSplitPane *>(
      m_outer_pane->set_second(std::make_unique<vunt::PopoverSplitPane>(vunt::PopoverSplitPane::HORIZONTAL)));
  m_inner_pane->set_mode(1);
  m_inner_pane->set_side_size(300);

  // Left: the AI panel's place, the shot information, "Create preset" and the preset list.
  m_ai_panel = left->emplace<components::AIPanel>();
  m_shot_info = left->emplace<components::ShotInfoBox>();
  m_create_preset_button = left->emplace<vunt::Button>("\U000F0415", "Create preset");
  m_create_preset_button->on_click = [this] { open_create_preset_popup(); };
  m_preset_scroller = left->emplace<vunt::Scroller>();
  m_preset_scroller->modes[0] = vunt::Scroller::FIXED;
  m_preset_scroller->modes[1] = vunt::Scroller::AT_LEAST_VIEWPORT;
  m_presets = m_preset_scroller->emplace<components::Masonry>(&m_preset_tile_type);
  m_presets->name = "Presets";
  m_presets->depth_delta = -1;
  m_presets->selection_enabled = false;
  m_presets->on_event = [this](const components::MasonryEvent &e) { on_preset_event(e); };
  m_preset_scroller->backdrop = vunt::Component::BACKGROUND;
  left->layout_object = vunt::make_grid_layout(grid(1, 4, 5, 0, 3, true, {0, 0, 0, 1}));

  m_canvas = static_cast<components::PhotoCanvas *>(m_inner_pane->set_first(std::make_unique<components::PhotoCanvas>(
      [this] { return app->main_window.get() ? app->main_window.get()->get_ui_scale() : 1.0f; })));
  m_canvas->m_loading = true;
  m_canvas->m_rating->on_rate = [this](int stars) {
    if (!m_edit) return;
    // A click on the star that is already the rating clears it: with 3 shown, 3 gives 0 and 4
    // gives 4.
    m_edit->rating = int8_t(stars == m_canvas->m_rating->rating ? 0 : stars);
    m_canvas->set_rating(m_edit->rating);
    if (app->event_bus) app->event_bus->e_edit_rating_changed(m_edit);
  };

  auto *right = static_cast<vunt::Container *>(m_inner_pane->set_second(std::make_unique<vunt::Container>()));
  right->name = "RightPanel";
  m_histogram = right->emplace<vunt::Image>();
  m_histogram->name = "Histogram";
  m_histogram->min_size_request.y = 120;
  m_histogram->aspect = 2;
  // The histogram texture is wider than the pane: its width must not widen the pane.
  m_histogram->shrinkable = true;
  m_histogram->keep_aspect = false;
  m_histogram->corner_radius = 4;
  m_shot_strip_right = right->emplace<components::ShotInfoStrip>("ShotInfo(Right)");
  m_adjustments_scroller = right->emplace<vunt::Scroller>();
  m_adjustments_scroller->modes[0] = vunt::Scroller::FIXED;
  m_adjustments_scroller->modes[1] = vunt::Scroller::OWN_SIZE;
  m_adjustments = m_adjustments_scroller->emplace<components::AdjustmentsPanel>();
  m_adjustments->m_on_change = [this](bool final, uint64_t g) { on_panel_change(final, g); };
  right->layout_object = vunt::make_grid_layout(grid(1, 3, 1, 6, 1, true, {0, 1}));

  // A new mount refills with keep_makers false, a new maker with it true, so that the maker just
  // picked survives its own change. Model and lens choice go straight to apply_lens_choice.
  m_adjustments->m_lens_mount->on_change = [this](int32_t) { populate_lens_choosers(false); };
  m_adjustments->m_lens_maker->on_change = [this](int32_t) { populate_lens_choosers(true); };
  m_adjustments->m_lens_model->on_change = [this](int32_t) { apply_lens_choice(); };
  m_adjustments->m_lens_choice->on_change = [this](int32_t) { apply_lens_choice(); };
  fill_lens_choosers_when_ready();
}

// Fills at once when there is nothing to wait for: no database resource, one that is ready, or no
// engine to run a job on. Otherwise a job that depends on the database does it.
void DevelopWorkspace::fill_lens_choosers_when_ready() {
  // The database loads on a worker; the choosers stay empty until it is settled.
  auto fill = [this] {
    const LensFunDatabase *db = ready_lensfun_database(app->lensfun_db);
    if (!db && app->lensfun_db && app->lensfun_db.state() == corvane::jrs::ResourceState::READY)
      log::pm().error("The lens database could not be read: the lens choosers stay empty.");
    components::fill_mount_chooser(*m_adjustments, db);
    populate_lens_choosers(false);
  };
  if (!app->lensfun_db || app->lensfun_db.state() == corvane::jrs::ResourceState::READY || !app->engine) {
    fill();
    return;
  }
  m_lens_job = app->engine->job_system.create_job("fill lens choosers");
  m_lens_job->kind = Job::GPU;
  m_lens_job->cost = 0.001f;
  m_lens_job->set_fixed_priority(50000);
  corvane::jrs::ResRef<std::unique_ptr<LensFunDatabase>, corvane::jrs::k_optional> db = app->lensfun_db;
  m_lens_job->set_dependencies(db);
  m_lens_job->set_task(
      [fill](const corvane::Result<const std::unique_ptr<LensFunDatabase> *> &) {
        fill();
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<std::unique_ptr<LensFunDatabase>>, Uints<corvane::jrs::k_optional>>{},
      TypeSpec<Types<>, Uints<>>{});
  m_lens_job->launch(true);
}

// Switches the workspace to another edit, or empties it on null. For a new edit it only starts the
// work; the install job fills the panels once the metadata, the colour information and the
// pipeline preparation are through.
void DevelopWorkspace::set_edit(std::shared_ptr<photo::Edit> edit) {
  if (MainWindow *w = app->main_window.get()) w->is_workspace_active(DEVELOP);
  m_edit = std::move(edit);
  m_install_job.reset();
  if (!m_edit) {
    m_canvas->set_image(nullptr);
    m_canvas->set_image_spec({vunt::Image::ImageSpec::MISSING, 0xffff, 0, 0, ""});
    m_canvas->m_gradients = {};
    m_presets->clear_tiles();
    clear_shot_info();
    show_analysis_of(nullptr);
    m_image_size.setZero();
    m_camera_white.reset();
    if (app->event_bus) app->event_bus->e_develop_edit_opened(nullptr);
    m_canvas->m_loading = false;
    return;
  }
  // The task below holds this copy, while m_edit may move on to another photo; comparing the two
  // is how it finds out. The copy also keeps the edit alive until the task is gone.
  const std::shared_ptr<photo::Edit> edit_now = m_edit;
  photo::Photo &photo = *edit_now->photo;
  edit_now->priorities[photo::DEVELOP] = 50000;
  photo.priorities[photo::DEVELOP] = 50000;
  app->update_thumbnail_pausing();
  auto token = photo.get_semaphore_token(app->engine.get());
  // Must come before the dependencies are gathered: the colour information is taken from edf in
  // this handle, and the handle later adds its own dependencies to the job.
  m_prepare_handle = app->prepare_edit(edit_now, photo::Intent::DEVELOP, 0x0A, token);
  corvane::jrs::ResRef<ExifValue, corvane::jrs::k_optional> exif =
      photo::Photo::get_exif_data(edit_now->photo, &app->engine->job_system, app->engine->camera_metadata);
  corvane::jrs::ResRef<corvane::ds::ColorInfo> color = m_prepare_handle.edf->color_info;
  if (!m_prepare_handle.pipeline_prepare_handle->is_ready_to_render()) m_canvas->m_loading = true;

  m_install_job = app->engine->job_system.create_job("install photo in develop");
  m_install_job->description = components::display_file_name(photo.path);
  m_install_job->set_dependencies(exif, color);
  // The metadata is an optional dependency and arrives as a Result, so a photo without readable
  // metadata can still be installed. The colour information is a plain dependency and arrives as a
  // value.
  m_install_job->set_task(
      [this, edit_now](const corvane::Result<const ExifValue *> &exif_result, const corvane::ds::ColorInfo &info) {
        // A job made for a photo that is no longer the one shown does nothing.
        if (edit_now != m_edit) return Job::Status::SUCCESS;
        install(edit_now, exif_result, info);
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<ExifValue, corvane::ds::ColorInfo>, Uints<corvane::jrs::k_optional, 0>>{},
      TypeSpec<Types<>, Uints<>>{});
  // Has to precede launch, so that the job does not start before the pipeline is prepared.
  m_prepare_handle.add_dependencies_to(m_install_job);
  m_install_job->kind = Job::GPU;
  m_install_job->cost = 0.1f;
  m_install_job->set_fixed_priority(50000);
  m_install_job->launch(true);
}

// Brings the panels, canvas and lens choosers in line with the edit. The order matters: the
// illuminant and m_camera_white come before sync_adjustments_panel, which hands them to the
// controls; m_image_size comes before zoom_to_mouse and show_shot_info, which read it; the loading
// mark and the event come last.
void DevelopWorkspace::install(const std::shared_ptr<photo::Edit> &edit,
                               const corvane::Result<const ExifValue *> &exif, const corvane::ds::ColorInfo &info) {
  photo::Photo &photo = *edit->photo;
  if (!photo.color_info) photo.color_info = info;
  edit->fill_source_illuminant(edit->adjustments.get(), false);
  m_camera_white = Eigen::Vector2d(info.illuminant_xy[0], info.illuminant_xy[1]);
  // An x that is zero, negative or not finite cannot be a usable chromaticity, so it counts as no
  // camera white, and the picker reference and slider defaults below are skipped.
  if (!std::isfinite((*m_camera_white)[0]) || (*m_camera_white)[0] <= 0) m_camera_white.reset();
  sync_adjustments_panel(*edit->adjustments);

  if (m_camera_white) {
    components::AdjustmentsPanel &p = *m_adjustments;
    p.m_source_picker->reference = {(*m_camera_white)[0], (*m_camera_white)[1]};
    const Eigen::Vector2d ct = color::xyToCctTint(*m_camera_white);
    p.m_source_temperature->default_value = float(ct[0]);
    p.m_source_tint->default_value = float(ct[1]);
  }
  show_analysis_of(&photo);
  m_canvas->set_rating(edit->rating);
  m_canvas->set_rejected(edit->rejected);
  // A selection, hover or grab of the previous photo's masks must not carry over to this one's.
  components::GradientOverlay overlay;
  overlay.phase = m_canvas->m_gradients.phase;
  // These point into the edit's own adjustments and own nothing, so they are good only as long as
  // the edit is; set_edit empties the overlay when it is given no edit.
  overlay.linear_gradients = &edit->adjustments->linear_gradients;
  overlay.elliptical_gradients = &edit->adjustments->elliptical_gradients;
  m_canvas->m_gradients = overlay;
  m_image_size = Eigen::Vector2f(float(info.width), float(info.height));
  zoom_to_mouse(0, 0, 0, true);

  if (exif.is_error() || !*exif.value()) {
    clear_shot_info();
  } else {
    const ExifData &record = **exif.value();
    show_shot_info(record);
    if (const LensFunDatabase *db = ready_lensfun_database(app->lensfun_db)) {
      const LensFunLens *stored =
          components::find_stored_lens(*db, photo.lens_choice.lens_maker, photo.lens_choice.lens_model);
      if (!stored && !photo.lens_choice.lens_model.empty())
        log::pm().warn("The photo's lens \"{}\" is not in the lens database; no lens chosen.",
                       photo.lens_choice.lens_model);
      const LensLookup lookup = photo.lookup_lens(*db, record);
      log::pm().info("Camera lookup: {} {}", fmt::ptr(lookup.camera),
                     lookup.camera ? std::string(lookup.camera->model) : std::string());
      log::pm().info("Mount lookup: {} {}", fmt::ptr(lookup.mount),
                     lookup.mount ? std::string(lookup.mount->name) : std::string());
      for (uint8_t i = 0; i < lookup.candidate_count; ++i) {
        const LensCandidate &c = lookup.candidates[i];
        log::pm().debug("Lens lookup: {} {} (distance {}, mount matched: {})", fmt::ptr(c.lens),
                        std::string(c.lens->model), c.distance, c.mount_matched);
      }
      components::show_lens_lookup(*m_adjustments, *db, lookup, stored);
      apply_lens_choice();
    }
  }
  m_canvas->m_loading = false;
  if (app->event_bus) app->event_bus->e_develop_edit_opened(m_edit);
}

// A right click goes to the menu callback; another button chooses the preset, but only with its
// first click. The second half of a double click arrives with clicks at 2 and is passed over, so
// the preset is not chosen twice. Entering a tile announces its edit, leaving announces null.
void DevelopWorkspace::on_preset_event(const components::MasonryEvent &e) {
  EventBus *bus = app->event_bus.get();
  if (e.type == components::MasonryEvent::CLICK && e.event && e.event->sdl) {
    const SDL_Event &sdl = *e.event->sdl;
    if (sdl.button.button == SDL_BUTTON_RIGHT) {
      if (preset_menu) preset_menu({sdl.button.x, sdl.button.y}, {e.event->local.x, e.event->local.y}, e.tile);
    } else if (sdl.button.clicks == 1) {
      if (bus) bus->e_grid_preset_chosen(e.tile);
      m_presets->highlight_tile(e.tile);
    }
  } else if (e.type == components::MasonryEvent::HOVER && e.event && bus) {
    const auto *tile = static_cast<const components::EditTile *>(m_presets->tile(size_t(e.hovered)));
    if (e.event->enter && tile)
      bus->e_develop_preset_hovered(tile->edit);
    else if (e.event->leave)
      bus->e_develop_preset_hovered(nullptr);
  }
}

// Shows an analysis only if it is finished and succeeded, and does not wait for one: a pending or
// failed analysis gives null features, which clears the displays. The reference is kept in
// m_shown_features because the panels get a bare pointer into its value.
void DevelopWorkspace::show_analysis_of(photo::Photo *photo) {
  m_shown_features = photo ? photo->features : photo::FeaturesRef();
  const ai::PhotoFeatures *features = nullptr;
  if (m_shown_features && m_shown_features.state() == corvane::jrs::ResourceState::READY)
    if (corvane::Result<const ai::PhotoFeatures *> value = m_shown_features.get()) features = value.value();
  show_edit_in_panels(features, photo);
}

void DevelopWorkspace::show_edit_in_panels(const ai::PhotoFeatures *features, photo::Photo *photo) {
  m_canvas->set_photo_features(features, false);
  if (features)
    m_ai_panel->set_photo_features(features);
  else
    m_ai_panel->clear_photo_features();
  m_shown_predictions = photo ? photo->prediction_set() : nullptr;
  if (m_shown_predictions)
    m_ai_panel->set_predictions(m_shown_predictions.get());
  else
    m_ai_panel->clear_predictions();
}

double DevelopWorkspace::fit_scale() const {
  if (m_image_size.x() <= 1 || m_image_size.y() <= 1 || !m_edit) return 0;
  const float scale = app->main_window.get() ? app->main_window.get()->get_ui_scale() : 1.0f;
  corvane::RenderGeometry g;
  g.crop = m_edit->adjustments->crop_parameters();
  corvane::OutputSizeRequest request;
  request.geometry = &g;
  request.width = int32_t(m_image_size.x());
  request.height = int32_t(m_image_size.y());
  request.orientation = m_edit->photo->get_orientation();
  request.max_width = std::max(1, int32_t(m_canvas->size.x * scale));
  request.max_height = std::max(1, int32_t(m_canvas->size.y * scale));
  return corvane::resolve_output_size(request).fit_factor;
}

// With zoom_in 0 the image is fitted at 97 percent and centred, which leaves a small margin. Any
// other value is the absolute zoom, with the pan worked out from the point (x, y) as seen in the
// fitted view. With fit 0.5, so 0.485 fitted, and UI scale 1, a point 97 units right of the centre
// lies at 200 in crop space, and zoom_in 2 gives pan_x 400.
void DevelopWorkspace::zoom_to_mouse(float x, float y, int zoom_in, bool immediate) {
  if (!m_edit) return;
  if (m_image_size.x() <= 1 || m_image_size.y() <= 1) {
    log::pm().warn("Zoom to mouse cancelled: no image size available.");
    return;
  }
  const double fit = fit_scale();
  float pan_x = 0, pan_y = 0, zoom = float(0.97 * fit);
  if (zoom_in != 0) {
    // The point's offset from the centre, in device pixels, back into crop space.
    const float scale = app->main_window.get() ? app->main_window.get()->get_ui_scale() : 1.0f;
    const double fitted = 0.97 * fit;
    const double cx = (x - m_canvas->size.x / 2) * scale / fitted, cy = (y - m_canvas->size.y / 2) * scale / fitted;
    zoom = float(zoom_in);
    pan_x = float(cx * zoom);
    pan_y = float(cy * zoom);
  }
  set_view(pan_x, pan_y, zoom, immediate);
}

void DevelopWorkspace::set_view(float pan_x, float pan_y, float zoom, bool immediate) {
  bool changed = m_pan_x.target != pan_x || m_pan_y.target != pan_y || m_zoom.target != zoom;
  m_pan_x.target = pan_x, m_pan_y.target = pan_y, m_zoom.target = zoom;
  if (immediate) {
    changed = changed || m_pan_x.current != pan_x || m_pan_y.current != pan_y || m_zoom.current != zoom;
    m_pan_x.current = pan_x, m_pan_y.current = pan_y, m_zoom.current = zoom;
  }
  if (changed)
    if (MainWindow *w = app->main_window.get()) w->is_workspace_active(DEVELOP);
}

void DevelopWorkspace::announce_adjusted(uint64_t g, bool final) {
  if (app->event_bus) app->event_bus->e_edit_adjusted(m_edit, g, final);
}

void DevelopWorkspace::rotate_left() {
  if (!m_edit) return;
  m_edit->rotate_left();
  zoom_to_mouse(0, 0, 0, true);
  announce_adjusted(groups::ORIENTATION, true);
}

void DevelopWorkspace::rotate_right() {
  if (!m_edit) return;
  m_edit->rotate_right();
  zoom_to_mouse(0, 0, 0, true);
  announce_adjusted(groups::ORIENTATION, true);
}

// The lens correction and the orientation belong to the photo, so resetting the adjustments alone
// would leave them. All of this comes before the zoom, because the fit is worked out from the crop
// and the orientation.
void DevelopWorkspace::reset_all() {
  if (!m_edit) return;
  m_edit->adjustments->reset();
  m_edit->photo->disable_lens_correction();
  // The photo's own orientation comes back: the camera's, not the model's default.
  m_edit->photo->user_specified_orientation = -1;
  zoom_to_mouse(0, 0, 0, true);
  announce_adjusted(groups::ALL_GROUPS, true);
}

// Takes from the edit just before this one in the sequence, so index 3 copies index 2. The first
// edit, or one not in the sequence, has no predecessor and stays as it is. Orientation is held by
// the photo and so needs a copy of its own.
void DevelopWorkspace::copy_adjustments_from_previous() {
  if (!m_edit || !app->sequence) return;
  const auto &edits = app->sequence->edits;
  const auto it = std::find(edits.begin(), edits.end(), m_edit);
  if (it == edits.end() || it == edits.begin()) return;
  const std::shared_ptr<photo::Edit> &previous = *(it - 1);
  m_edit->adjustments->copy_from(*previous->adjustments);
  m_edit->photo->user_specified_orientation = previous->photo->user_specified_orientation.load();
  zoom_to_mouse(0, 0, 0, true);
  announce_adjusted(groups::ALL_GROUPS, true);
}

void DevelopWorkspace::export_current_edit() {
  if (!m_edit || !app->exporter) return;
  corvane::Result<std::filesystem::path> path = default_export_path(m_edit);
  if (!path) {
    app->report_error(path.error(), {});
    return;
  }
  ExportSettings settings;
  settings.format = 0;
  settings.quality = uint8_t(app->settings->export_jpeg_quality.get());
  settings.bit_depth = 8;
  settings.save_exif = true;
  app->exporter->queue_export(m_edit, path.value(), settings);
}

void DevelopWorkspace::spawn_right_click_menu() {
  MainWindow *w = app->main_window.get();
  if (!w) return;
  auto popup = std::make_unique<vunt::Popup>();
  popup->popup_flags = vunt::Popup::CLOSE_ON_OUTSIDE | vunt::Popup::CHILDREN_HIT_ONLY;
  auto *menu = popup->emplace<vunt::PieMenu>(4, 40.0f, 130.0f);
  vunt::Popup *raw = popup.get();
  // Wraps an action so that the menu closes after it has run. It captures the bare pointer, which
  // stays good when add_popup takes over ownership below; popup itself is empty from then on.
  auto closing = [w, raw](std::function<void()> action) {
    return [w, raw, action] {
      action();
      w->gui()->close_popup(raw);
    };
  };
  menu->add_item({"Rotate\nLeft", "\U000F0465", closing([this] { rotate_left(); })});
  menu->add_item({"Rotate\nRight", "\U000F0467", closing([this] { rotate_right(); })});
  menu->add_item({"Reset All", "\U000F006A", closing([this] { reset_all(); })});
  menu->add_item({"AutoEdit", "\U000F0068", closing([this] {
                    if (auto_edit) auto_edit();
                  })});
  w->set_popup(raw, this);
  w->gui()->place_at_mouse(*raw);
  w->gui()->add_popup(std::move(popup));
}

void DevelopWorkspace::open_create_preset_popup() {
  MainWindow *w = app->main_window.get();
  if (!w) return;
  auto popup = std::make_unique<vunt::Popup>(m_create_preset_button);
  popup->popup_flags = vunt::Popup::CLOSE_ON_OUTSIDE;
  auto *panel = popup->emplace<components::CreatePresetPanel>();
  vunt::Popup *raw = popup.get();
  // Saves from the edit that is open when Save is clicked, not when the popup was opened. A failed
  // save is reported and leaves the popup up, so the name and ticks are still there for another
  // try.
  panel->m_on_save = [this, w, raw](const std::string &name, uint64_t mask) {
    if (mask == 0 || !m_edit) return;
    corvane::Result<void> saved = app->presets.save_preset(name, *m_edit->adjustments, mask);
    if (!saved) {
      app->report_error(saved.error(), {});
      return;
    }
    w->gui()->close_popup(raw);
    if (app->event_bus) app->event_bus->e_app_presets_changed();
  };
  w->gui()->add_popup(std::move(popup));
  panel->m_name->focus();
}

void DevelopWorkspace::set_left_panel_shown(bool shown) {
  m_outer_pane->hidden = !shown;
  root->request_update(true, true);
}

void DevelopWorkspace::set_right_panel_shown(bool shown) {
  m_inner_pane->hidden = !shown;
  root->request_update(true, true);
}

bool DevelopWorkspace::is_left_panel_shown() const { return !m_outer_pane->hidden; }
bool DevelopWorkspace::is_right_panel_shown() const { return !m_inner_pane->hidden; }

// Carries a control change into the edit. The values are written first, as the listeners are told
// of them afterwards. Group bits are added to m_modified_groups, not put in its place, so groups
// touched earlier stay marked.
void DevelopWorkspace::on_panel_change(bool final, uint64_t g) {
  apply_adjustments_panel();
  if (!m_edit) return;
  if (g & groups::LENS_CORRECTIONS) apply_lens_choice();
  m_edit->adjustments->m_modified_groups |= g;
  // While the event is out, a listener that calls sync_adjustments_panel gets an early return;
  // otherwise the controls would be rewritten in the middle of the user's drag.
  m_adjusting = true;
  announce_adjusted(g, final);
  m_adjusting = false;
}

// Writes the panel into the model, then passes a changed noise amplitude on to the denoiser, which
// works on the engine frame. The value from before the write is compared with the new one, so
// moving another slider does not set the denoiser again.
void DevelopWorkspace::apply_adjustments_panel() {
  if (!m_edit) return;
  components::AdjustmentsPanel &p = *m_adjustments;
  corvane::AdjustmentsModel &m = *m_edit->adjustments;
  const float before = m.raw_noise_amplitude.value;
  if (!components::write_panel_into_model(p, m)) log::pm().warn("Unknown item id for aspect ratio.");
  if (m.raw_noise_amplitude.value != before) {
    std::shared_ptr<corvane::EngineDataFrame> frame;
    {
      std::lock_guard<std::mutex> lock(m_edit->photo->mutex);
      frame = m_edit->photo->engine_data_frame.lock();
    }
    if (!frame) {
      log::pm().error("Couldn't lock the EDF for the current edit.");
    } else if (app->engine->denoising_filter_banks.state() == corvane::jrs::ResourceState::READY) {
      app->apply_edit_denoiser_settings(m_edit.get(), frame.get());
    } else {
      // Never waited for on this thread: a job applies the strength once the banks are loaded.
      log::pm().debug("Denoising filter banks not loaded yet; the denoiser follows once they are.");
      m_denoise_job = app->engine->job_system.create_job("apply denoiser settings");
      m_denoise_job->kind = Job::GPU;
      m_denoise_job->cost = 0.001f;
      m_denoise_job->set_fixed_priority(50000);
      const corvane::jrs::ResRef<corvane::FilterBankArrays, corvane::jrs::k_optional> banks =
          app->engine->denoising_filter_banks;
      m_denoise_job->set_dependencies(banks);
      // Weak, so that a job waiting for the banks does not keep a closed photo in memory; if
      // either is gone by then, the job does nothing.
      std::weak_ptr<photo::Edit> weak_edit = m_edit;
      std::weak_ptr<corvane::EngineDataFrame> weak_frame = frame;
      m_denoise_job->set_task(
          [this, weak_edit, weak_frame](const corvane::Result<const corvane::FilterBankArrays *> &) {
            const std::shared_ptr<photo::Edit> edit = weak_edit.lock();
            const std::shared_ptr<corvane::EngineDataFrame> f = weak_frame.lock();
            if (edit && f) {
              app->apply_edit_denoiser_settings(edit.get(), f.get());
              if (edit == m_edit) announce_adjusted(groups::DENOISE, true);
            }
            return Job::Status::SUCCESS;
          },
          TypeSpec<Types<corvane::FilterBankArrays>, Uints<corvane::jrs::k_optional>>{},
          TypeSpec<Types<>, Uints<>>{});
      m_denoise_job->launch(true);
    }
  }
}

// Refreshes the controls from the model, the opposite way to apply_adjustments_panel. The three
// lens switches are passed separately, as they are kept with the photo.
void DevelopWorkspace::sync_adjustments_panel(const corvane::AdjustmentsModel &model) {
  if (m_adjusting || !m_edit) return;
  const photo::LensChoice &lens = m_edit->photo->lens_choice;
  components::read_model_into_panel(model, *m_adjustments, {lens.distortion, lens.vignetting, lens.tca},
                                    m_camera_white);
  update_section_opacity();
  m_adjustments->request_update(true, false);
}

void DevelopWorkspace::update_section_opacity() { components::dim_by_strengths(*m_adjustments, m_strengths.values()); }

void DevelopWorkspace::clear_shot_info() {
  m_shot_info->m_strip->clear();
  m_shot_strip_right->clear();
  for (vunt::Label *l : {m_shot_info->m_date_time, m_shot_info->m_camera, m_shot_info->m_lens,
                         m_shot_info->m_author, m_shot_info->m_filename, m_shot_info->m_resolution})
    set_label(l, "");
  root->request_update(true, true);
}

void DevelopWorkspace::show_shot_info(const ExifData &exif) {
  m_shot_info->m_strip->update(exif);
  m_shot_strip_right->update(exif);
  components::ShotBoxTexts t =
      components::shot_box_texts(exif, m_edit->photo->path, m_image_size.x(), m_image_size.y());
  set_label(m_shot_info->m_date_time, std::move(t.date_time));
  set_label(m_shot_info->m_filename, std::move(t.filename));
  set_label(m_shot_info->m_author, std::move(t.author));
  set_label(m_shot_info->m_camera, std::move(t.camera));
  set_label(m_shot_info->m_lens, std::move(t.lens));
  set_label(m_shot_info->m_resolution, std::move(t.resolution));
  root->request_update(true, true);
}

void DevelopWorkspace::populate_lens_choosers(bool keep_makers) {
  if (components::populate_lens_choosers(*m_adjustments, ready_lensfun_database(app->lensfun_db), keep_makers))
    apply_lens_choice();
}

// Passes the lens shown in the choosers, with the three switches, to the photo and announces the
// change as final. With no lens chosen the pointer is null and the switches are dimmed.
void DevelopWorkspace::apply_lens_choice() {
  if (!m_edit) return;
  const LensFunDatabase *db = ready_lensfun_database(app->lensfun_db);
  components::AdjustmentsPanel &p = *m_adjustments;
  const LensFunLens *lens = components::chosen_lens(p);
  // Half opacity marks a correction the lens has no calibration data for; the box keeps its tick.
  p.m_distortion->opacity = lens && lens->num_distortion() > 0 ? 1.0f : 0.5f;
  p.m_vignetting->opacity = lens && lens->num_vignetting() > 0 ? 1.0f : 0.5f;
  p.m_tca->opacity = lens && lens->num_tca() > 0 ? 1.0f : 0.5f;
  if (!db) {
    // Without a database there is no lens to correct for; the change is still announced.
    announce_adjusted(groups::LENS_CORRECTIONS, true);
    return;
  }
  // Both stay 0 when the metadata is not ready, the field is unset or its denominator is 0, which
  // also avoids the division. A focal length stored as 350/10 gives 35.
  float focal = 0, f_number = 0;
  if (const ExifData *exif = m_edit->photo->exif_if_ready()) {
    if (exif->focal_length.is_set && exif->focal_length.value.denominator)
      focal = float(exif->focal_length.value.numerator) / float(exif->focal_length.value.denominator);
    if (exif->f_number.is_set && exif->f_number.value.denominator)
      f_number = float(exif->f_number.value.numerator) / float(exif->f_number.value.denominator);
  }
  m_edit->photo->set_lens_correction(*m_edit->adjustments, *db, m_edit->photo->lens_choice.camera, lens, focal,
                                     f_number, 3.0f, p.m_distortion->checked, p.m_vignetting->checked,
                                     p.m_tca->checked);
  announce_adjusted(groups::LENS_CORRECTIONS, true);
}

}  // namespace pelmora::ui::workspaces
