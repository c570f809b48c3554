/*
 * Lets the user add, select, reshape and delete gradient masks directly on the photo canvas.
 * Canvas events arrive through a listener, are mapped from canvas to mask coordinates and change
 * the mask lists of the current edit; the overlay on the canvas holds the selection, the grabbed
 * handle and whether an uncommitted change exists. Masks are addressed by one running index, the
 * linear ones first and the elliptical ones after them. Drags and wheel turns are announced
 * uncommitted as they happen and committed once at the end, while menu actions and deletions
 * commit at once. Listeners and menu actions can outlive the plugin, so they reach it through a
 * shared pointer that the destructor clears.
 */
#include "pelmora/plugins/bindings/GradientsBindings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <Eigen/LU>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/plugins/bindings/keyboard_focus.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Gui.h"
#include "vunt/Popup.h"

namespace pelmora::plugins::bindings {

namespace {

using pelmora::ui::components::GradientOverlay;
using pelmora::ui::components::PhotoCanvas;
using pelmora::ui::workspaces::DevelopWorkspace;

constexpr uint64_t k_gradients = corvane::adjustment_groups::GRADIENTS;

Eigen::Vector2f apply(const Eigen::Matrix4f &m, Eigen::Vector2f p) {
  const Eigen::Vector4f r = m * Eigen::Vector4f(p.x(), p.y(), 0, 1);
  // The division by w is needed because the transform may be projective.
  return {r.x() / r.w(), r.y() / r.w()};
}

// Canvas (top-left frame) to mask coordinates. Masks lie in the plane z = 0 and the result's
// z is never read, so the plane's 3 x 3 part is inverted rather than the whole matrix, which
// may be singular in z.
Eigen::Matrix3f mask_from_canvas(const PhotoCanvas &canvas) {
  const Eigen::Matrix4f m = canvas.image_transform(0, true);
  // A point with z = 0 makes the third column irrelevant, and the third row only yields the unread
  // z. Rows and columns 0, 1 and 3 therefore map (x, y, 1) to the same x, y and w as the full
  // matrix.
  const int keep[3] = {0, 1, 3};
  Eigen::Matrix3f plane;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) plane(r, c) = m(keep[r], keep[c]);
  return plane.inverse();
}

// A plane that cannot be inverted can give infinite or NaN coordinates here, so drag() checks the
// result before using it.
Eigen::Vector2f to_mask(const Eigen::Matrix3f &inverse, Eigen::Vector2f p) {
  const Eigen::Vector3f r = inverse * Eigen::Vector3f(p.x(), p.y(), 1);
  return {r.x() / r.z(), r.y() / r.z()};
}

// Compares addresses only and never dereferences the given pointer, so it may be asked about a
// popup that is already destroyed.
bool popup_open(vunt::Gui &gui, const vunt::Popup *popup) {
  return std::any_of(gui.popups.begin(), gui.popups.end(), [&](const auto &p) { return p.get() == popup; });
}

}  // namespace

GradientHit hit_test_gradient_handles(const std::vector<corvane::LinearGradient> &linear,
                                      const std::vector<corvane::EllipticalGradient> &elliptical,
                                      const Eigen::Matrix4f &transform, Eigen::Vector2f mouse) {
  GradientHit nearest;
  nearest.distance2 = std::numeric_limits<float>::infinity();
  // Counts through both lists without restarting: with two linear gradients the first ellipse is
  // index 2. The selection, drag() and delete_gradient() use the same numbering.
  int index = 0;
  auto consider = [&](Eigen::Vector2f handle_in_mask, uint16_t handle) {
    const Eigen::Vector2f at = apply(transform, handle_in_mask);
    const float d2 = (mouse - at).squaredNorm();
    // Strict: on a tie the earlier handle stays.
    if (d2 < nearest.distance2) nearest = {index, handle, d2, mouse - at};
  };
  for (const corvane::LinearGradient &g : linear) {
    consider(g.p0, 0);
    consider(g.p1, 1);
    ++index;
  }
  for (const corvane::EllipticalGradient &g : elliptical) {
    const std::array<Eigen::Vector2f, 8> h = PhotoCanvas::gradient_handles(g);
    // For an ellipse drag() takes 0 as the centre, 1 and 2 as the plus and minus ends of
    // control_vec_0, 3 and 4 as those of control_vec_1, and 5 as the feather handle. Handles 5 and
    // 6 of the canvas's array cannot be grabbed, so its entry 7 becomes number 5 here.
    for (uint16_t k = 0; k < 5; ++k) consider(h[k], k);
    consider(h[7], 5);
    ++index;
  }
  // A handle is hit within 10 canvas units, exclusive: a mouse 6 right of it and 8 below has a
  // squared distance of 100 and misses. With no masks the distance is still infinite, which this
  // test rejects as well.
  if (!(nearest.distance2 < 100)) {
    nearest.gradient = -1;
    nearest.handle = GradientHit::k_no_handle;
    nearest.offset.setZero();
  }
  return nearest;
}

GradientsBindings::GradientsBindings(Application *app_)
    : Plugin(app_, "GradientsBindings"), m_self(std::make_shared<GradientsBindings *>(this)) {
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE | EVENT_GROUP_WORKSPACE;
  // Stays null without a main window or a develop workspace; the event handlers check for that
  // before they touch the canvas.
  if (app->main_window) m_workspace = dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get());
  shift_held = [this] {
    ui::MainWindow *w = app->main_window.get();
    if (!w) return false;
    sdl3::WindowSystem &system = w->gui()->window_system();
    return system.key_down(SDL_SCANCODE_LSHIFT) || system.key_down(SDL_SCANCODE_RSHIFT);
  };
  if (m_workspace && m_workspace->m_canvas) {
    // The canvas outlives the plugins: the listener asks whether the plugin is still there.
    m_workspace->m_canvas->add_listener([self = m_self](vunt::Event e) {
      GradientsBindings *b = *self;
      return b && b->handle_canvas_event(e);
    });
  }
}

// The canvas listener and the menu actions hold copies of this shared pointer. Once it points to
// null they do nothing.
GradientsBindings::~GradientsBindings() { *m_self = nullptr; }

bool GradientsBindings::input_event(const SDL_Event &event) {
  // A text field passes Escape on: closing it must not hide the overlay as well.
  if (text_field_has_keyboard(app)) return false;
  if (run_keyboard_shortcuts(event)) return true;
  // Key repeats are ignored, otherwise holding G would toggle the overlay again and again.
  if (!m_workspace || event.type != SDL_EVENT_KEY_DOWN || event.key.repeat) return false;
  if (event.key.key == SDLK_g) {
    show_overlay(!m_overlay_shown);
    return true;
  }
  // Escape is consumed only while the overlay is shown, and otherwise remains available to others.
  if (event.key.key == SDLK_ESCAPE && m_overlay_shown) {
    show_overlay(false);
    return true;
  }
  return false;
}

void GradientsBindings::show_overlay(bool shown) {
  m_workspace->m_gradient_overlay_level.retarget(shown ? 1.0f : 0.0f);
  // Records the requested state, not how far the level has moved, so pressing G again midway turns
  // it around.
  m_overlay_shown = shown;
  if (ui::MainWindow *w = app->main_window.get()) w->request_redraw();
}

void GradientsBindings::e_workspace_switched(int old_workspace, int) {
  if (old_workspace != ui::workspaces::DEVELOP || !m_workspace) return;
  ui::workspaces::AnimatedLevel &level = m_workspace->m_gradient_overlay_level;
  // A level already resting at zero is left alone; one that is moving or shown is put at its end
  // without animation.
  if (!(level.to == 0 && level.progress >= 1)) {
    level.to = 0;
    level.progress = 1;
  }
  m_overlay_shown = false;
  GradientOverlay &g = m_workspace->m_canvas->m_gradients;
  // At once: coming back must not show the overlay it left with for a frame.
  g.phase = 0;
  g.hovered = -1;
  // A wheel change that no release committed yet.
  if (g.moved && lists_ready_for(m_workspace)) announce(true);
  g.moved = false;
  g.grabbed_handle = -1;
  g.grab_position.setZero();
  m_dragging = false;
  m_workspace->m_canvas->release_cursor();
}

bool GradientsBindings::lists_ready_for(const DevelopWorkspace *ws) {
  if (!ws || !ws->m_edit || !ws->m_edit->adjustments) return false;
  const PhotoCanvas &c = *ws->m_canvas;
  const corvane::AdjustmentsModel &a = *ws->m_edit->adjustments;
  // Until the edit is installed the canvas may still point at the previous photo's masks.
  return c.m_gradients.linear_gradients == &a.linear_gradients &&
         c.m_gradients.elliptical_gradients == &a.elliptical_gradients;
}

// Needed wherever a mouse position is turned into a mask position. Commits and menu actions do not
// depend on the view and make do with lists_ready_for().
bool GradientsBindings::lists_ready() const {
  // Without an image the canvas maps nothing to the photo.
  return lists_ready_for(m_workspace) && m_workspace->m_canvas->m_image.kind == vunt::Image::ImageSpec::READY &&
         app->in_develop_workspace();
}

// The upper bound for an overlay index. The caller must have made sure that the workspace has an
// edit with adjustments.
int GradientsBindings::mask_count() const {
  const corvane::AdjustmentsModel &a = *m_workspace->m_edit->adjustments;
  return int(a.linear_gradients.size() + a.elliptical_gradients.size());
}

void GradientsBindings::announce(bool commit) {
  const std::shared_ptr<photo::Edit> edit = m_workspace->m_edit;  // a hook may install another
  if (!edit || !edit->adjustments) return;
  // The sidecar holds only the groups marked modified.
  edit->adjustments->m_modified_groups |= k_gradients;
  // Without commit the change is only a step of a running gesture; with it the gesture or action
  // is complete.
  if (app->event_bus) app->event_bus->e_edit_adjusted(edit, k_gradients, commit);
}

void GradientsBindings::redraw() {
  if (ui::MainWindow *w = app->main_window.get()) w->request_redraw();
}

bool GradientsBindings::handle_canvas_event(const vunt::Event &event) {
  if (!m_workspace) return false;
  PhotoCanvas &canvas = *m_workspace->m_canvas;
  GradientOverlay &g = canvas.m_gradients;
  // Shared exit for events not consumed here. It gives the cursor back, except during a drag,
  // which keeps its resize cursor even when an event is passed on.
  auto pass = [&] {
    if (!m_dragging) canvas.release_cursor();
    return false;
  };
  // Lost drags and leaving are handled before the SDL event is looked at, because these notices
  // are acted on without one.
  if (event.drag_lost) {
    // The release went elsewhere (focus lost, canvas left the tree): the drag ends as it stands.
    if (m_dragging) end_grab();
    return pass();
  }
  if (event.leave) {
    if (g.hovered != -1) {
      g.hovered = -1;
      redraw();
    }
    return pass();
  }
  if (!event.sdl) return false;
  const SDL_Event &e = *event.sdl;
  const bool shift = shift_held && shift_held();
  const Uint32 type = e.type;
  const bool handled_kind = type == SDL_EVENT_MOUSE_MOTION || type == SDL_EVENT_MOUSE_BUTTON_DOWN ||
                            type == SDL_EVENT_MOUSE_BUTTON_UP || type == SDL_EVENT_MOUSE_WHEEL ||
                            type == SDL_EVENT_KEY_DOWN;
  // Masks react only once the overlay is more than half faded in, and only when the lists belong
  // to the current edit and the image is ready. The code below relies on the edit being there.
  if (!handled_kind || !(g.phase > 0.5f) || !lists_ready()) return pass();
  const corvane::AdjustmentsModel &model = *m_workspace->m_edit->adjustments;
  const Eigen::Vector2f mouse(event.local.x, event.local.y);
  const Eigen::Vector2f window(event.window.x, event.window.y);
  vunt::Gui *gui = app->main_window ? app->main_window->gui() : nullptr;
  auto hit_test = [&] {
    return hit_test_gradient_handles(model.linear_gradients, model.elliptical_gradients,
                                     canvas.image_transform(0, true), mouse);
  };

  switch (type) {
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
      // A wheel change made while no left button was held is committed before it is forgotten.
      if (g.moved) announce(true);
      const GradientHit hit = hit_test();
      redraw();
      // A press on empty canvas gives -1 and so deselects. With the left button the event is then
      // passed on, so the canvas can still use it.
      g.selected = int16_t(hit.gradient);
      g.grabbed_handle = hit.gradient >= 0 ? int16_t(hit.handle) : int16_t(-1);
      // Where inside the handle the press landed. drag() subtracts it, so the handle does not jump
      // to the pointer on the first motion.
      g.grab_position = hit.offset;
      g.moved = false;
      if (e.button.button == SDL_BUTTON_RIGHT) {
        if (hit.gradient < 0)
          spawn_add_menu(mouse, window);
        else
          spawn_right_click_menu(mouse, window, hit.gradient);
        return true;
      }
      if (e.button.button == SDL_BUTTON_LEFT && hit.gradient >= 0) {
        if (gui) {
          canvas.set_cursor(&gui->cursors[vunt::CURSOR_NWSE_RESIZE]);
          // The canvas keeps the motion and the release while the pointer is elsewhere.
          gui->start_drag(&canvas);
        }
        m_dragging = true;
        return true;
      }
      return pass();
    }
    case SDL_EVENT_MOUSE_BUTTON_UP:
      // Releasing another button, or the left one without a grabbed handle, is no end of a
      // gesture.
      if (e.button.button != SDL_BUTTON_LEFT || g.grabbed_handle < 0) return pass();
      end_grab();
      return true;
    case SDL_EVENT_MOUSE_MOTION: {
      const Uint32 state = e.motion.state;
      // The state must equal the left button's mask exactly, so a drag pauses while a second
      // button is down. The index is checked against the current count because masks may have been
      // removed since the press.
      if (state == SDL_BUTTON_LMASK && g.selected >= 0 && g.selected < mask_count() && g.grabbed_handle >= 0)
        return drag(e, mouse, shift);
      // Hovering shows the hovered style with or without the left button held.
      if (state != SDL_BUTTON_LMASK && state != 0) return pass();
      const GradientHit hit = hit_test();
      if (hit.gradient != g.hovered) {
        g.hovered = int16_t(hit.gradient);
        redraw();
      }
      if (hit.gradient >= 0) {
        if (gui) canvas.set_cursor(&gui->cursors[vunt::CURSOR_POINTER]);
        // Not consumed, but it does not go through pass() either, which would release the pointer
        // cursor just set.
        return false;
      }
      return pass();
    }
    case SDL_EVENT_MOUSE_WHEEL:
      return wheel(e, shift) || pass();
    case SDL_EVENT_KEY_DOWN:
      return handle_key(e, mouse, window) || pass();
    default:
      return pass();
  }
}

bool GradientsBindings::handle_key(const SDL_Event &e, Eigen::Vector2f mouse, Eigen::Vector2f window) {
  GradientOverlay &g = m_workspace->m_canvas->m_gradients;
  const SDL_Keycode key = e.key.key;
  if (key == SDLK_BACKSPACE || key == SDLK_x) {
    // Held down it deletes one mask: the first deletion clears the selection.
    if (g.selected < 0 || g.selected >= mask_count()) return false;
    // delete_gradient() does not announce, so the commit follows here. The menu is closed first,
    // since hooks run by the commit may install another edit.
    delete_gradient(g.selected);
    // An open context menu would now address the mask that moved up into the place.
    if (m_menu_kind == CONTEXT_MENU) close_own_menu();
    announce(true);
    return true;
  }
  if (key == SDLK_a) {
    // Lock keys are states, not modifiers: Num Lock on must not disable the key.
    if ((e.key.mod & ~(SDL_KMOD_NUM | SDL_KMOD_CAPS | SDL_KMOD_SCROLL)) != 0) return false;
    if (e.key.repeat) return true;  // held: the menu neither flickers nor passes the key on
    ui::MainWindow *w = app->main_window.get();
    // A second press of A closes the add menu instead of opening another. The key gets here while
    // the menu is open through forward_from_menu().
    if (w && w->popup() && w->popup_owner() == this && m_menu_kind == ADD_MENU) {
      close_own_menu();
      return true;
    }
    spawn_add_menu(mouse, window);
    return true;
  }
  return false;
}

bool GradientsBindings::drag(const SDL_Event &e, Eigen::Vector2f mouse, bool shift) {
  PhotoCanvas &canvas = *m_workspace->m_canvas;
  GradientOverlay &g = canvas.m_gradients;
  corvane::AdjustmentsModel &model = *m_workspace->m_edit->adjustments;
  const Eigen::Matrix3f inverse = mask_from_canvas(canvas);
  // The canvas position of the handle itself: the mouse less the offset at which it was grabbed.
  const Eigen::Vector2f at = mouse - g.grab_position;
  const Eigen::Vector2f v = to_mask(inverse, at);
  // The step in mask coordinates since the last motion. Both end points are mapped and subtracted,
  // because under a projective view a canvas step has no fixed size in the mask.
  const Eigen::Vector2f a = v - to_mask(inverse, at - Eigen::Vector2f(e.motion.xrel, e.motion.yrel));
  // A view that maps the photo to nothing moves nothing.
  if (!v.allFinite() || !a.allFinite()) return true;
  const int linear_count = int(model.linear_gradients.size());
  const int i = g.selected;
  if (i < linear_count) {
    corvane::LinearGradient &m = model.linear_gradients[size_t(i)];
    // With Shift both ends move by the same step, so the gradient keeps its length and direction;
    // without it only the grabbed end follows the mouse.
    if (shift) {
      m.p0 += a;
      m.p1 += a;
    } else if (g.grabbed_handle == 0) {
      m.p0 = v;
    } else if (g.grabbed_handle == 1) {
      m.p1 = v;
    }
  } else {
    corvane::EllipticalGradient &m = model.elliptical_gradients[size_t(i - linear_count)];
    // Half the step, for resizing from one side with Shift. With a step of 0.04 on handle 1 the
    // centre and control_vec_0 each gain 0.02: the grabbed end at centre plus vector moves by
    // 0.04, and the opposite end at centre minus vector stays.
    const Eigen::Vector2f f = a / 2;
    switch (g.grabbed_handle) {
      case 0:
        if (shift) {
          m.center += a;
          m.control_vec_0 -= a;
          m.control_vec_1 -= a;
        } else {
          // The control vectors are relative to the centre, so the whole ellipse moves unchanged.
          m.center = v;
        }
        break;
      case 1:
        if (shift) {
          m.center += f;
          m.control_vec_0 += f;
        } else {
          // The centre stays, so the opposite end mirrors the movement and the ellipse resizes
          // symmetrically.
          m.control_vec_0 = v - m.center;
        }
        break;
      case 2:
        if (shift) {
          m.center += f;
          m.control_vec_0 -= f;
        } else {
          // This handle lies at centre minus vector, hence the reversed difference; the same holds
          // for handle 4.
          m.control_vec_0 = m.center - v;
        }
        break;
      case 3:
        if (shift) {
          m.center += f;
          m.control_vec_1 += f;
        } else {
          m.control_vec_1 = v - m.center;
        }
        break;
      case 4:
        if (shift) {
          m.center += f;
          m.control_vec_1 -= f;
        } else {
          m.control_vec_1 = m.center - v;
        }
        break;
      case 5: {
        // The feather handle slides on a vertical track 0.06 long in mask coordinates, centred on
        // the ellipse. At the centre's height the feather is 0.5, at 0.015 more in y it is 0.045 /
        // 0.06 = 0.75, and beyond the ends it stays at 0 or 1. Shift makes no difference.
        const float top = m.center.y() - 0.03f, bottom = m.center.y() + 0.03f;
        m.feather = std::clamp((v.y() - top) / (bottom - top), 0.0f, 1.0f);
        break;
      }
      default:
        break;
    }
  }
  // Tells end_grab() that there is something to commit; a press and release without motion leaves
  // it false.
  g.moved = true;
  redraw();
  announce(false);
  return true;
}

bool GradientsBindings::wheel(const SDL_Event &e, bool shift) {
  GradientOverlay &g = m_workspace->m_canvas->m_gradients;
  corvane::AdjustmentsModel &model = *m_workspace->m_edit->adjustments;
  const int linear_count = int(model.linear_gradients.size());
  // Index among the ellipses; negative when a linear gradient is selected.
  const int k = g.selected - linear_count;
  // Only an ellipse whose centre is held.
  if (g.selected < 0 || k < 0 || k >= int(model.elliptical_gradients.size()) || g.grabbed_handle != 0) return false;
  corvane::EllipticalGradient &m = model.elliptical_gradients[size_t(k)];
  const float s = 0.1f * e.wheel.y;
  if (shift) {
    // Turns both vectors by the same angle, 0.1 radians or about 5.7 degrees for a wheel step of
    // 1, so their lengths and the angle between them stay.
    const float c = std::cos(s), n = std::sin(s);
    for (Eigen::Vector2f *w : {&m.control_vec_0, &m.control_vec_1}) {
      const float x = w->x(), y = w->y();
      *w = {x * c - y * n, y * c + x * n};
    }
  } else {
    // Exponential, so steps cancel out: a step of 1 scales by about 1.105 and a step of -1 by
    // about 0.905, which together restore the size. The factor is always positive, so the vectors
    // never flip.
    const float f = std::exp(s);
    m.control_vec_0 *= f;
    m.control_vec_1 *= f;
  }
  // Nothing is committed here. That happens at the button release, at the next press, or when
  // develop is left.
  g.moved = true;
  redraw();
  announce(false);
  return true;
}

void GradientsBindings::end_grab() {
  GradientOverlay &g = m_workspace->m_canvas->m_gradients;
  // One commit per gesture, and only when it changed anything.
  if (g.moved && lists_ready_for(m_workspace)) announce(true);
  g.moved = false;
  g.grabbed_handle = -1;
  g.grab_position.setZero();
  m_dragging = false;
}

// Takes the running index: with two linear gradients, 3 is the second ellipse. An index past both
// lists changes nothing. Callers announce the change themselves.
void GradientsBindings::delete_gradient(int gradient) {
  if (!lists_ready_for(m_workspace) || gradient < 0) return;
  corvane::AdjustmentsModel &model = *m_workspace->m_edit->adjustments;
  const size_t i = size_t(gradient), linear_count = model.linear_gradients.size();
  if (i < linear_count)
    model.linear_gradients.erase(model.linear_gradients.begin() + std::ptrdiff_t(i));
  else if (i - linear_count < model.elliptical_gradients.size())
    model.elliptical_gradients.erase(model.elliptical_gradients.begin() + std::ptrdiff_t(i - linear_count));
  else
    return;
  GradientOverlay &g = m_workspace->m_canvas->m_gradients;
  g.selected = -1;
  g.hovered = -1;  // later masks moved up under it
  redraw();
}

void GradientsBindings::close_own_menu() {
  ui::MainWindow *w = app->main_window.get();
  // The window's current popup may belong to someone else; only one opened by this plugin is
  // closed.
  if (w && w->popup() && w->popup_owner() == this) w->gui()->close_popup(w->popup());
}

// Passes key presses from an open menu on to the canvas handler, so A and the delete keys work
// while it is up. The local position is recomputed from the window position, because the one in
// the event does not refer to the canvas.
bool GradientsBindings::forward_from_menu(const vunt::Event &event) {
  if (!event.sdl || event.sdl->type != SDL_EVENT_KEY_DOWN || !m_workspace) return false;
  vunt::Event at = event;
  at.local = event.window - m_workspace->m_canvas->get_absolute_position();
  return handle_canvas_event(at);
}

void GradientsBindings::open_menu(std::vector<vunt::PieMenu::Item> items, int kind, Eigen::Vector2f window_mouse) {
  ui::MainWindow *w = app->main_window.get();
  if (!w) return;
  vunt::Gui *gui = w->gui();
  auto menu = std::make_unique<vunt::PieMenu>(int(items.size()), 40.0f, 130.0f);
  vunt::PieMenu *pie = menu.get();
  std::unique_ptr<vunt::Popup> popup = vunt::make_pie_menu_popup(std::move(menu));
  // Kept because ownership goes to the Gui at the end, while the actions, the placement and the
  // window still need the popup.
  vunt::Popup *raw = popup.get();
  for (size_t i = 0; i < items.size(); ++i) {
    vunt::PieMenu::Item item = std::move(items[i]);
    // Wraps each action so that the menu closes after it. The action runs first and may itself
    // have led to the popup being closed, hence the check.
    item.action = [gui, raw, action = std::move(item.action)] {
      action();
      // Closing a popup that is not open would close every popup.
      if (popup_open(*gui, raw)) gui->close_popup(raw);
    };
    pie->set_item(int(i), std::move(item));
  }
  raw->add_listener([self = m_self](vunt::Event e) {
    GradientsBindings *b = *self;
    return b && b->forward_from_menu(e);
  });
  // Centred at the mouse: the target in percent of the window, toward zero.
  const vunt::vec2 root = gui->root ? gui->root->size : vunt::vec2{0, 0};
  // The target is stored in 8 bits, so the percentage is clamped before the cast: a float outside
  // that range has no defined conversion. In a window 1920 wide, x = 480 gives 25 and x = 1439
  // gives 74. An empty window gives 0.
  auto percent = [](float v, float extent) {
    return int8_t(std::clamp(extent > 0 ? v / extent * 100.0f : 0.0f, -128.0f, 127.0f));
  };
  raw->placement.target_x = percent(window_mouse.x(), root.x);
  raw->placement.target_y = percent(window_mouse.y(), root.y);
  w->set_popup(raw, this);
  // Lets handle_key() tell the two menus apart: A closes only the add menu, and a deletion closes
  // only the context menu.
  m_menu_kind = kind;
  gui->add_popup(std::move(popup));
}

void GradientsBindings::spawn_add_menu(Eigen::Vector2f canvas_mouse, Eigen::Vector2f window_mouse) {
  if (!m_workspace) return;
  // Mapped when the menu opens, so the new mask appears where it was called up and not where the
  // pointer is when an item is chosen.
  const Eigen::Vector2f p = to_mask(mask_from_canvas(*m_workspace->m_canvas), canvas_mouse);
  // Wraps an insertion so that it looks up the plugin, the edit and the overlay only when the item
  // is chosen, then redraws and commits.
  auto adding = [self = m_self](std::function<void(corvane::AdjustmentsModel &, GradientOverlay &)> add) {
    return [self, add = std::move(add)] {
      GradientsBindings *b = *self;
      if (!b || !lists_ready_for(b->m_workspace)) return;
      add(*b->m_workspace->m_edit->adjustments, b->m_workspace->m_canvas->m_gradients);
      b->redraw();
      b->announce(true);
    };
  };
  auto ellipse = [p](bool outside) {
    return [p, outside](corvane::AdjustmentsModel &m, GradientOverlay &g) {
      corvane::EllipticalGradient e;
      e.center = p;
      // Two perpendicular vectors of equal length: a circle of radius 0.05 in mask coordinates.
      e.control_vec_0 = {0.05f, 0};
      e.control_vec_1 = {0, 0.05f};
      e.feather = 0.5f;
      e.outside = outside;
      m.elliptical_gradients.push_back(e);
      // The running index of the new ellipse: with two linear gradients and one ellipse after the
      // push it is 2 + 1 - 1 = 2.
      g.selected = int16_t(m.linear_gradients.size() + m.elliptical_gradients.size() - 1);
    };
  };
  std::vector<vunt::PieMenu::Item> items(3);
  items[0] = {"Linear", "\U000F00B6", adding([p](corvane::AdjustmentsModel &m, GradientOverlay &g) {
                corvane::LinearGradient l;
                // A horizontal gradient 0.1 long in mask coordinates, with its middle at the
                // mouse.
                l.p0 = {p.x() - 0.05f, p.y()};
                l.p1 = {p.x() + 0.05f, p.y()};
                m.linear_gradients.push_back(l);
                // Linear gradients come first in the numbering, so the last one's place in its own
                // list is already its running index.
                g.selected = int16_t(m.linear_gradients.size() - 1);
              })};
  items[1] = {"Radial", "\U000F00B8", adding(ellipse(false))};
  items[2] = {"Radial (Outside)", "\U000F00B8", adding(ellipse(true))};
  open_menu(std::move(items), ADD_MENU, window_mouse);
}

void GradientsBindings::spawn_right_click_menu(Eigen::Vector2f, Eigen::Vector2f window_mouse, int gradient) {
  if (!m_workspace) return;
  // Each action finds its mask again when chosen; a mask that is gone by then changes nothing.
  using Change = std::function<bool(corvane::AdjustmentsModel &, GradientOverlay &)>;
  // Like the wrapper of the add menu, but the change reports whether it found its mask; if not,
  // nothing is redrawn or committed.
  auto changing = [self = m_self](Change change) {
    return [self, change = std::move(change)] {
      GradientsBindings *b = *self;
      if (!b || !lists_ready_for(b->m_workspace)) return;
      if (!change(*b->m_workspace->m_edit->adjustments, b->m_workspace->m_canvas->m_gradients)) return;
      b->redraw();
      b->announce(true);
    };
  };
  // The selected mask: a linear one or an elliptical one, or neither.
  struct Selected {
    corvane::LinearGradient *linear = nullptr;
    corvane::EllipticalGradient *elliptical = nullptr;
  };
  // The pointers refer into the lists and hold only until a list grows or shrinks, so they are
  // looked up inside each action and not kept.
  auto selected = [](corvane::AdjustmentsModel &m, const GradientOverlay &g) {
    Selected s;
    const size_t linear_count = m.linear_gradients.size();
    if (g.selected < 0) return s;
    const size_t i = size_t(g.selected);
    if (i < linear_count)
      s.linear = &m.linear_gradients[i];
    else if (i - linear_count < m.elliptical_gradients.size())
      s.elliptical = &m.elliptical_gradients[i - linear_count];
    return s;
  };
  std::vector<vunt::PieMenu::Item> items(4);
  // Deletes the mask that was clicked, by its index, while the other items act on the selection at
  // the time they are chosen. The range is checked first because delete_gradient() does not report
  // whether it removed anything.
  items[0] = {"Delete", "\U000F0A79", changing([self = m_self, gradient](corvane::AdjustmentsModel &m, GradientOverlay &) {
                if (gradient < 0 || size_t(gradient) >= m.linear_gradients.size() + m.elliptical_gradients.size())
                  return false;
                (*self)->delete_gradient(gradient);
                return true;
              })};
  items[1] = {"Reset", "\U000F006A", changing([selected](corvane::AdjustmentsModel &m, GradientOverlay &g) {
                const Selected s = selected(m, g);
                // Clears only the adjustment the mask applies; its position, shape and feather
                // stay.
                if (s.linear) s.linear->delta = {};
                if (s.elliptical) s.elliptical->delta = {};
                return s.linear || s.elliptical;
              })};
  items[2] = {"Invert", "\U000F0301", changing([selected](corvane::AdjustmentsModel &m, GradientOverlay &g) {
                const Selected s = selected(m, g);
                // Swapping the ends reverses a linear gradient's direction; an ellipse is inverted
                // by its flag, with the shape untouched.
                if (s.linear) std::swap(s.linear->p0, s.linear->p1);
                if (s.elliptical) s.elliptical->outside = !s.elliptical->outside;
                return s.linear || s.elliptical;
              })};
  items[3] = {"Duplicate", "\U000F0418", changing([selected](corvane::AdjustmentsModel &m, GradientOverlay &g) {
                const Selected s = selected(m, g);
                // Copied before the push: the list may move its elements.
                if (s.linear) m.linear_gradients.push_back(corvane::LinearGradient(*s.linear));
                // The copy goes to the end of its own list, so the original keeps its index and
                // stays selected. It lies exactly on the original, and since the hit test keeps
                // the earlier handle on a tie, the next drag moves the original off the copy.
                if (s.elliptical) m.elliptical_gradients.push_back(corvane::EllipticalGradient(*s.elliptical));
                return s.linear || s.elliptical;
              })};
  open_menu(std::move(items), CONTEXT_MENU, window_mouse);
}

}  // namespace pelmora::plugins::bindings
