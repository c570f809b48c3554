// The gradient bindings on a real Application, driven by window-system events through the frame
// loop's road: the hit test, the overlay toggle and its pass-through while hidden, the drag table
// with its Shift variants, the wheel on a held centre, deleting, the add and context menus, and
// one commit per gesture.
#include "pelmora/plugins/bindings/GradientsBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app_test.h"
#include "corvane/adjustments/AdjustmentGroups.h"
#include "nlohmann/json.hpp"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "vunt/PieMenu.h"
#include "vunt/Popup.h"

namespace pelmora::plugins::bindings {
namespace {

using corvane::EllipticalGradient;
using corvane::LinearGradient;
using pelmora::ui::workspaces::DevelopWorkspace;
using V2 = Eigen::Vector2f;

constexpr uint64_t k_gradients = corvane::adjustment_groups::GRADIENTS;

TEST(GradientHitTest, NearestHandleWithinTenUnitsEarlierOnATie) {
  // Mask coordinates times 100 are canvas units.
  Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
  m(0, 0) = m(1, 1) = 100;
  LinearGradient l0, l1;
  l0.p0 = {1, 1}, l0.p1 = {3, 1};
  l1.p0 = {1.1f, 1}, l1.p1 = {5, 5};
  EllipticalGradient e;
  e.center = {3, 3}, e.control_vec_0 = {0.5f, 0}, e.control_vec_1 = {0, 0.5f}, e.feather = 0.5f;
  struct Case {
    const char *name;
    V2 mouse;
    int gradient, handle;
  } cases[] = {
      {"on p0 of the first", {100, 100}, 0, 0},
      {"nearer to the second mask's p0", {108, 100}, 1, 0},
      {"halfway between two masks: the lower index", {105, 100}, 0, 0},
      {"p1 of the first", {300, 102}, 0, 1},
      {"just inside the radius", {300, 109.9f}, 0, 1},
      {"exactly ten units off is a miss", {300, 110}, -1, 0xFFFF},
      {"centre of the ellipse", {300, 300}, 2, 0},
      {"c + control_vec_0", {350, 300}, 2, 1},
      {"c - control_vec_0", {250, 300}, 2, 2},
      {"c + control_vec_1", {300, 350}, 2, 3},
      {"c - control_vec_1", {300, 250}, 2, 4},
      {"the feather knob", {300 + 100 * 0.25f, 300}, 2, 5},
      {"empty space", {700, 700}, -1, 0xFFFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const GradientHit hit = hit_test_gradient_handles({l0, l1}, {e}, m, c.mouse);
    EXPECT_EQ(hit.gradient, c.gradient);
    EXPECT_EQ(hit.handle, c.handle);
    if (hit.gradient >= 0) {
      EXPECT_FLOAT_EQ(hit.distance2, hit.offset.squaredNorm());
    }
  }
  const GradientHit hit = hit_test_gradient_handles({l0}, {}, m, {103, 96});
  EXPECT_NEAR(hit.offset.x(), 3, 1e-4);
  EXPECT_NEAR(hit.offset.y(), -4, 1e-4);
  EXPECT_EQ(hit_test_gradient_handles({}, {}, m, {0, 0}).gradient, -1);
}

// What the edit hooks announce.
struct Hooks : Plugin {
  explicit Hooks(Application *app) : Plugin(app, "hooks") { event_mask = EVENT_GROUP_EDIT; }
  void e_edit_adjusted(EditRef, uint64_t groups, bool final) override { adjusted.emplace_back(groups, final); }
  int commits() const {
    int n = 0;
    for (const auto &a : adjusted) n += a.second;
    return n;
  }
  std::vector<std::pair<uint64_t, bool>> adjusted;
};

class GradientBindings : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ws = dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get());
    ASSERT_NE(ws, nullptr);
    for (const auto &p : app->plugins)
      if (auto *g = dynamic_cast<GradientsBindings *>(p.get())) bindings = g;
    ASSERT_NE(bindings, nullptr);
    bindings->shift_held = [this] { return shift; };
    auto hooks_plugin = std::make_unique<Hooks>(app.get());
    hooks = hooks_plugin.get();
    app->plugins.push_back(std::move(hooks_plugin));
    app->event_bus->subscribe(hooks, EVENT_GROUP_EDIT);

    app->main_window->show_develop_workspace();
    canvas = ws->m_canvas;
    // Laid out until the sizes settle: the view below is fitted to the canvas's size.
    for (int i = 0; i < 3; ++i) app->render_frame();
    ASSERT_GT(canvas->size.x, 420);
    ASSERT_GT(canvas->size.y, 320);
    // The photo as the install leaves it, without a render: the view maps the unit square of
    // the mask to 400 x 300 canvas units around the canvas centre.
    photo = std::make_shared<photo::Photo>(root / "p.dng");
    edit = std::make_shared<photo::Edit>(photo);
    photo->edits.push_back(edit);
    ws->m_edit = edit;
    canvas->m_gradients.linear_gradients = &edit->adjustments->linear_gradients;
    canvas->m_gradients.elliptical_gradients = &edit->adjustments->elliptical_gradients;
    vunt::Image::ImageSpec spec;
    spec.kind = vunt::Image::ImageSpec::READY;
    spec.handle = 0xffff;  // no texture: nothing to draw, only the size to fit
    spec.width = spec.height = 100;
    canvas->set_image_spec(spec);
    const float s = canvas->fit_factor();
    corvane::RenderGeometry &g = canvas->m_geometry;
    g.view.matrix = Eigen::Matrix4d::Identity();
    g.crop_transform = Eigen::Matrix4d::Identity();
    g.orient = Eigen::Matrix4d::Identity();
    g.orient(0, 0) = 200.0 / s, g.orient(1, 1) = 150.0 / s;
  }

  // Mask to canvas units (top-left frame) and back.
  V2 on_canvas(V2 mask) const {
    return {canvas->size.x / 2 + 400 * (mask.x() - 0.5f), canvas->size.y / 2 + 300 * (mask.y() - 0.5f)};
  }
  SDL_Event at(SDL_Event e, V2 local) const {
    const vunt::vec2 origin = canvas->get_absolute_position();
    const float scale = app->main_window->gui()->settings.scale;
    const float x = (origin.x + local.x()) * scale, y = (origin.y + local.y()) * scale;
    if (e.type == SDL_EVENT_MOUSE_MOTION) {
      e.motion.x = x, e.motion.y = y;
      e.motion.xrel *= scale, e.motion.yrel *= scale;
    } else {
      e.button.x = x, e.button.y = y;
    }
    return e;
  }
  void send(SDL_Event e) { app->handle_event(e); }
  void move(V2 local, V2 rel = {0, 0}, Uint32 state = 0) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.state = state;
    e.motion.xrel = rel.x(), e.motion.yrel = rel.y();
    send(at(e, local));
  }
  void button(bool down, V2 local, Uint8 which = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.button = which, e.button.down = down;
    send(at(e, local));
  }
  void key(SDL_Keycode k, bool repeat = false, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = k, e.key.down = true, e.key.repeat = repeat, e.key.mod = mod;
    e.key.scancode = SDL_GetScancodeFromKey(k);
    send(e);
    e.type = SDL_EVENT_KEY_UP;
    e.key.down = false;
    send(e);
  }
  void wheel(float y) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_WHEEL;
    e.wheel.y = y;
    send(e);
  }
  // Presses the left button at `from`, moves by `by` in `steps` equal motions, releases.
  void drag(V2 from, V2 by, int steps = 1) {
    move(from);
    button(true, from);
    V2 p = from;
    for (int i = 0; i < steps; ++i) {
      p += by / float(steps);
      move(p, by / float(steps), SDL_BUTTON_LMASK);
    }
    button(false, p);
  }
  void frames(int n) {
    run_passes_until([&] {
      app->render_frame();
      return n-- <= 0;
    });
  }
  // `g`, then frames until the overlay is faded in.
  void show_overlay() {
    key(SDLK_g);
    ASSERT_TRUE(run_passes_until([&] { return canvas->m_gradients.phase >= 1; }));
  }
  std::vector<LinearGradient> &linear() { return edit->adjustments->linear_gradients; }
  std::vector<EllipticalGradient> &elliptical() { return edit->adjustments->elliptical_gradients; }
  EllipticalGradient circle(V2 c) const {
    EllipticalGradient e;
    e.center = c, e.control_vec_0 = {0.1f, 0}, e.control_vec_1 = {0, 0.1f}, e.feather = 0.5f;
    return e;
  }
  vunt::Popup *popup() const { return app->main_window->popup(); }
  bool own_menu(int kind) const {
    return popup() && app->main_window->popup_owner() == bindings && bindings->m_menu_kind == kind;
  }
  vunt::PieMenu *menu() const {
    return popup() && !popup()->children.empty() ? dynamic_cast<vunt::PieMenu *>(popup()->children[0].get())
                                                  : nullptr;
  }
  void choose(int item) {
    ASSERT_NE(menu(), nullptr);
    std::function<void()> action = menu()->item(item).action;
    action();
  }

  DevelopWorkspace *ws = nullptr;
  ui::components::PhotoCanvas *canvas = nullptr;
  GradientsBindings *bindings = nullptr;
  Hooks *hooks = nullptr;
  std::shared_ptr<photo::Photo> photo;
  std::shared_ptr<photo::Edit> edit;
  bool shift = false;
};

void expect_near(V2 got, V2 want) {
  EXPECT_NEAR(got.x(), want.x(), 1e-4) << "x";
  EXPECT_NEAR(got.y(), want.y(), 1e-4) << "y";
}

TEST_F(GradientBindings, GTogglesTheEasedOverlayAndEscapeHidesItOnlyWhileShown) {
  key(SDLK_g);
  EXPECT_TRUE(bindings->m_overlay_shown);
  std::vector<float> phases;
  ASSERT_TRUE(run_passes_until([&] {
    phases.push_back(canvas->m_gradients.phase);
    return canvas->m_gradients.phase >= 1;
  }));
  // The fade passes through values between hidden and shown.
  EXPECT_TRUE(std::any_of(phases.begin(), phases.end(), [](float p) { return p > 0.05f && p < 0.95f; }));
  key(SDLK_g, true);  // a repeat toggles nothing
  EXPECT_TRUE(bindings->m_overlay_shown);
  SDL_Event esc{};
  esc.type = SDL_EVENT_KEY_DOWN;
  esc.key.key = SDLK_ESCAPE;
  EXPECT_TRUE(bindings->input_event(esc));
  EXPECT_FALSE(bindings->m_overlay_shown);
  EXPECT_EQ(ws->m_gradient_overlay_level.to, 0);
  EXPECT_FALSE(bindings->input_event(esc));
  key(SDLK_g);
  EXPECT_TRUE(bindings->m_overlay_shown);
  key(SDLK_g);
  EXPECT_FALSE(bindings->m_overlay_shown);
}

TEST_F(GradientBindings, LeavingDevelopHidesTheOverlayAtOnce) {
  show_overlay();
  app->main_window->show_grid_workspace();
  EXPECT_FALSE(bindings->m_overlay_shown);
  EXPECT_EQ(ws->m_gradient_overlay_level.to, 0);
  EXPECT_EQ(ws->m_gradient_overlay_level.progress, 1);
  EXPECT_EQ(canvas->m_gradients.phase, 0);
  app->main_window->show_develop_workspace();
  EXPECT_EQ(canvas->m_gradients.phase, 0);
}

TEST_F(GradientBindings, HiddenOverlayPassesKeysAndRightClicksToTheCanvas) {
  linear().push_back({{0.2f, 0.2f}, {0.4f, 0.2f}, {}});
  canvas->m_gradients.selected = 0;
  for (float phase : {0.0f, 0.5f}) {
    SCOPED_TRACE(phase);
    canvas->m_gradients.phase = phase;  // no frame runs in between to move it
    const V2 p0 = on_canvas({0.2f, 0.2f});
    move(p0);
    key(SDLK_a);
    EXPECT_EQ(popup(), nullptr);
    key(SDLK_BACKSPACE);
    EXPECT_EQ(linear().size(), 1u);
    // The develop workspace's own menu, not the gradient menus.
    button(true, p0, SDL_BUTTON_RIGHT);
    button(false, p0, SDL_BUTTON_RIGHT);
    EXPECT_EQ(app->main_window->popup_owner(), ws);
    app->main_window->gui()->close_popup(popup());
    // x rejects the photo, as it does without gradients.
    const bool rejected = edit->rejected;
    key(SDLK_x);
    EXPECT_NE(edit->rejected, rejected);
    EXPECT_EQ(linear().size(), 1u);
  }
  EXPECT_TRUE(hooks->adjusted.empty());
}

TEST_F(GradientBindings, ShownOverlayTakesTheKeysOverTheCanvasBeforeOtherBindings) {
  show_overlay();
  linear().push_back({{0.2f, 0.2f}, {0.4f, 0.2f}, {}});
  elliptical().push_back(circle({0.6f, 0.6f}));
  elliptical().push_back(circle({0.3f, 0.7f}));
  canvas->m_gradients.selected = 1;
  move(on_canvas({0.5f, 0.5f}));
  key(SDLK_x);
  EXPECT_FALSE(edit->rejected);  // the key deleted the mask instead
  ASSERT_EQ(elliptical().size(), 1u);
  expect_near(elliptical()[0].center, {0.3f, 0.7f});  // the later mask moved up
  EXPECT_EQ(canvas->m_gradients.selected, -1);
  ASSERT_EQ(hooks->adjusted.size(), 1u);
  EXPECT_EQ(hooks->adjusted[0], std::make_pair(k_gradients, true));
  EXPECT_NE(edit->adjustments->m_modified_groups & k_gradients, 0u);
  // Held Backspace deletes one mask: the first deletion ends the selection.
  canvas->m_gradients.selected = 0;
  key(SDLK_BACKSPACE);
  key(SDLK_BACKSPACE, true);
  key(SDLK_BACKSPACE, true);
  EXPECT_EQ(linear().size(), 0u);
  EXPECT_EQ(elliptical().size(), 1u);
  EXPECT_EQ(hooks->commits(), 2);
  // With nothing selected x passes on: the photo is rejected.
  key(SDLK_x);
  EXPECT_TRUE(edit->rejected);
  EXPECT_EQ(elliptical().size(), 1u);
}

TEST_F(GradientBindings, HoverShowsTheHoveredMaskWithoutAButton) {
  show_overlay();
  linear().push_back({{0.2f, 0.2f}, {0.4f, 0.2f}, {}});
  elliptical().push_back(circle({0.6f, 0.6f}));
  vunt::Gui *gui = app->main_window->gui();
  move(on_canvas({0.7f, 0.6f}) + V2(3, 0));
  EXPECT_EQ(canvas->m_gradients.hovered, 1);
  EXPECT_EQ(canvas->held_cursor, &gui->cursors[vunt::CURSOR_POINTER]);
  move(on_canvas({0.4f, 0.2f}) + V2(0, -2));
  EXPECT_EQ(canvas->m_gradients.hovered, 0);
  move(on_canvas({0.5f, 0.4f}));
  EXPECT_EQ(canvas->m_gradients.hovered, -1);
  EXPECT_EQ(canvas->held_cursor, nullptr);
  EXPECT_TRUE(hooks->adjusted.empty());
}

TEST_F(GradientBindings, DragTableWithShiftVariants) {
  // A drag of (40, 30) canvas units is (0.1, 0.1) in the mask; F is half of it.
  const V2 a(0.1f, 0.1f), f = a / 2;
  const V2 c(0.5f, 0.5f), w0(0.1f, 0), w1(0, 0.1f);
  struct Case {
    const char *name;
    bool elliptical;
    V2 handle;  // where the press lands, in the mask
    bool shift;
    V2 want_a, want_b, want_c;  // p0, p1 (linear); centre, control_vec_0, control_vec_1
    float want_feather;
  } cases[] = {
      {"linear p0", false, {0.2f, 0.2f}, false, {0.3f, 0.3f}, {0.4f, 0.2f}, {}, 0},
      {"linear p1", false, {0.4f, 0.2f}, false, {0.2f, 0.2f}, {0.5f, 0.3f}, {}, 0},
      {"linear Shift moves both ends", false, {0.4f, 0.2f}, true, {0.3f, 0.3f}, {0.5f, 0.3f}, {}, 0},
      {"centre", true, c, false, c + a, w0, w1, 0.5f},
      {"centre with Shift", true, c, true, c + a, w0 - a, w1 - a, 0.5f},
      {"c + w0", true, c + w0, false, c, w0 + a, w1, 0.5f},
      {"c + w0 with Shift", true, c + w0, true, c + f, w0 + f, w1, 0.5f},
      {"c - w0", true, c - w0, false, c, w0 - a, w1, 0.5f},
      {"c - w0 with Shift", true, c - w0, true, c + f, w0 - f, w1, 0.5f},
      {"c + w1", true, c + w1, false, c, w0, w1 + a, 0.5f},
      {"c + w1 with Shift", true, c + w1, true, c + f, w0, w1 + f, 0.5f},
      {"c - w1", true, c - w1, false, c, w0, w1 - a, 0.5f},
      {"c - w1 with Shift", true, c - w1, true, c + f, w0, w1 - f, 0.5f},
      // The knob at feather 0.5 sits at c.y; 30 units down is 0.1, past the bar's end at 0.03.
      {"feather clamped at 1", true, {0.55f, 0.5f}, false, c, w0, w1, 1},
      {"feather with Shift, the same", true, {0.55f, 0.5f}, true, c, w0, w1, 1},
  };
  show_overlay();
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    linear().clear();
    elliptical().clear();
    if (k.elliptical)
      elliptical().push_back(circle(c));
    else
      linear().push_back({{0.2f, 0.2f}, {0.4f, 0.2f}, {}});
    shift = k.shift;
    // Off the handle's centre by a few units: the grab keeps that offset.
    drag(on_canvas(k.handle) + V2(2, -3), {40, 30});
    shift = false;
    if (k.elliptical) {
      const EllipticalGradient &e = elliptical()[0];
      expect_near(e.center, k.want_a);
      expect_near(e.control_vec_0, k.want_b);
      expect_near(e.control_vec_1, k.want_c);
      EXPECT_NEAR(e.feather, k.want_feather, 1e-4);
    } else {
      expect_near(linear()[0].p0, k.want_a);
      expect_near(linear()[0].p1, k.want_b);
    }
    EXPECT_EQ(canvas->m_gradients.grabbed_handle, -1);
    EXPECT_FALSE(canvas->m_gradients.moved);
  }
  // Shift-dragging c + w0 leaves the opposite end where it was.
  const EllipticalGradient moved = [&] {
    elliptical().assign(1, circle(c));
    shift = true;
    drag(on_canvas(c + w0), {40, 30});
    shift = false;
    return elliptical()[0];
  }();
  expect_near(moved.center - moved.control_vec_0, c - w0);
  expect_near(moved.center + moved.control_vec_0, c + w0 + a);
  // Upwards the knob stops at 0, midway it follows the bar.
  elliptical().assign(1, circle(c));
  drag(on_canvas({0.55f, 0.5f}), {0, -60});
  EXPECT_NEAR(elliptical()[0].feather, 0, 1e-4);
  drag(on_canvas({0.55f, 0.47f}), {0, 4.5f});
  EXPECT_NEAR(elliptical()[0].feather, 0.25f, 1e-3);
}

TEST_F(GradientBindings, OneCommitPerGestureEvenWhenReleasedOffTheCanvas) {
  show_overlay();
  linear().push_back({{0.2f, 0.2f}, {0.4f, 0.2f}, {}});
  drag(on_canvas({0.2f, 0.2f}), {40, 30}, 5);
  ASSERT_EQ(hooks->adjusted.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(hooks->adjusted[i], std::make_pair(k_gradients, false));
  EXPECT_EQ(hooks->adjusted[5], std::make_pair(k_gradients, true));
  // The saver wrote the sidecar with the moved mask.
  std::ifstream in(photo->sidecar_path());
  ASSERT_TRUE(in.good());
  const nlohmann::json side = nlohmann::json::parse(in);
  const std::string text = side.dump();
  EXPECT_NE(text.find("linear_gradients"), std::string::npos) << text;
  // A press and release without motion commits nothing.
  hooks->adjusted.clear();
  move(on_canvas({0.4f, 0.2f}));
  button(true, on_canvas({0.4f, 0.2f}));
  button(false, on_canvas({0.4f, 0.2f}));
  EXPECT_TRUE(hooks->adjusted.empty());
  // Dragged out over the side panel: the canvas keeps the motion and the release.
  const V2 start = on_canvas({0.4f, 0.2f});
  move(start);
  button(true, start);
  const V2 outside(canvas->size.x + 40, start.y());
  move(outside, outside - start, SDL_BUTTON_LMASK);
  button(false, outside);
  EXPECT_NEAR(linear()[0].p1.x(), 0.4f + (outside.x() - start.x()) / 400, 1e-4);
  EXPECT_EQ(hooks->commits(), 1);
  EXPECT_EQ(canvas->m_gradients.grabbed_handle, -1);
  EXPECT_EQ(app->main_window->gui()->dragged, nullptr);
}

TEST_F(GradientBindings, WheelScalesAndRotatesOnlyAHeldCentre) {
  show_overlay();
  elliptical().push_back(circle({0.5f, 0.5f}));
  const V2 c = on_canvas({0.5f, 0.5f});
  // Over the ellipse but not holding it: the wheel is not the bindings'.
  move(c);
  wheel(1);
  expect_near(elliptical()[0].control_vec_0, {0.1f, 0});
  // Holding another handle: nothing either.
  move(on_canvas({0.6f, 0.5f}));
  button(true, on_canvas({0.6f, 0.5f}));
  wheel(1);
  button(false, on_canvas({0.6f, 0.5f}));
  expect_near(elliptical()[0].control_vec_0, {0.1f, 0});
  EXPECT_TRUE(hooks->adjusted.empty());
  // The centre held: one notch scales by e^0.1, with Shift it rotates by 0.1 rad.
  move(c);
  button(true, c);
  wheel(1);
  const float k = std::exp(0.1f);
  expect_near(elliptical()[0].control_vec_0, {0.1f * k, 0});
  expect_near(elliptical()[0].control_vec_1, {0, 0.1f * k});
  shift = true;
  wheel(1);
  shift = false;
  expect_near(elliptical()[0].control_vec_0, {0.1f * k * std::cos(0.1f), 0.1f * k * std::sin(0.1f)});
  expect_near(elliptical()[0].control_vec_1, {-0.1f * k * std::sin(0.1f), 0.1f * k * std::cos(0.1f)});
  expect_near(elliptical()[0].center, {0.5f, 0.5f});
  EXPECT_EQ(hooks->commits(), 0);
  button(false, c);
  EXPECT_EQ(hooks->commits(), 1);
}

TEST_F(GradientBindings, AddMenuByKeyAndRightClick) {
  show_overlay();
  const V2 p = on_canvas({0.3f, 0.6f});
  move(p);
  key(SDLK_a);
  EXPECT_TRUE(own_menu(GradientsBindings::ADD_MENU));
  key(SDLK_a);
  EXPECT_EQ(popup(), nullptr);
  key(SDLK_a, false, SDL_KMOD_CTRL);  // not with a modifier
  EXPECT_EQ(popup(), nullptr);
  key(SDLK_a, false, SDL_KMOD_NUM);  // a lock state is no modifier
  EXPECT_TRUE(own_menu(GradientsBindings::ADD_MENU));
  // Pressed with the pointer on one of the menu's items it still closes the menu.
  frames(3);  // laid out
  ASSERT_NE(menu(), nullptr);
  const vunt::vec2 item = menu()->get_absolute_position() + menu()->centre() + vunt::vec2{0, -85};
  move(V2(item.x, item.y) - V2(canvas->get_absolute_position().x, canvas->get_absolute_position().y));
  key(SDLK_a);
  EXPECT_EQ(popup(), nullptr);

  struct Case {
    int item;
    bool linear, outside;
  } cases[] = {{0, true, false}, {1, false, false}, {2, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    const V2 p = on_canvas({0.3f, 0.6f});  // the layout moved since the menu was drawn
    // One mask of each kind far from the click: the new one is numbered after them.
    linear().assign(1, {{0.8f, 0.8f}, {0.9f, 0.8f}, {}});
    elliptical().assign(1, circle({0.85f, 0.2f}));
    hooks->adjusted.clear();
    move(p);
    button(true, p, SDL_BUTTON_RIGHT);
    button(false, p, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(own_menu(GradientsBindings::ADD_MENU));
    choose(c.item);
    EXPECT_EQ(popup(), nullptr);
    ASSERT_EQ(hooks->adjusted.size(), 1u);
    EXPECT_EQ(hooks->adjusted[0], std::make_pair(k_gradients, true));
    EXPECT_EQ(canvas->m_gradients.selected, c.linear ? 1 : 2);
    EXPECT_EQ(linear().size() + elliptical().size(), 3u);
    if (c.linear) {
      expect_near(linear().back().p0, {0.25f, 0.6f});
      expect_near(linear().back().p1, {0.35f, 0.6f});
    } else {
      const EllipticalGradient &e = elliptical().back();
      expect_near(e.center, {0.3f, 0.6f});
      expect_near(e.control_vec_0, {0.05f, 0});
      expect_near(e.control_vec_1, {0, 0.05f});
      EXPECT_EQ(e.feather, 0.5f);
      EXPECT_EQ(e.outside, c.outside);
    }
  }
}

TEST_F(GradientBindings, ContextMenuOnAHandleAndAReplacingAddMenu) {
  show_overlay();
  LinearGradient l{{0.2f, 0.2f}, {0.4f, 0.2f}, {}};
  l.delta.exposure = 1;
  const EllipticalGradient e = [&] {
    EllipticalGradient x = circle({0.6f, 0.6f});
    x.delta.saturation = 0.5f;
    return x;
  }();
  enum Item { DELETE, RESET, INVERT, DUPLICATE };
  struct Case {
    const char *name;
    Item item;
    int on;  // the mask right-clicked
  } cases[] = {{"delete linear", DELETE, 0}, {"delete elliptical", DELETE, 1}, {"reset linear", RESET, 0},
               {"reset elliptical", RESET, 1},  {"invert linear", INVERT, 0},    {"invert elliptical", INVERT, 1},
               {"duplicate linear", DUPLICATE, 0}, {"duplicate elliptical", DUPLICATE, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    linear().assign(1, l);
    elliptical().assign(1, e);
    hooks->adjusted.clear();
    const V2 at = c.on == 0 ? on_canvas(l.p1) : on_canvas(e.center);
    move(at);
    button(true, at, SDL_BUTTON_RIGHT);
    button(false, at, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(own_menu(GradientsBindings::CONTEXT_MENU));
    EXPECT_EQ(canvas->m_gradients.selected, c.on);
    choose(c.item);
    EXPECT_EQ(popup(), nullptr);
    ASSERT_EQ(hooks->adjusted.size(), 1u);
    EXPECT_EQ(hooks->adjusted[0], std::make_pair(k_gradients, true));
    const size_t lin = c.on == 0 ? 1 : 0;  // the list the item works on
    switch (c.item) {
      case DELETE:
        EXPECT_EQ(linear().size(), 1 - lin);
        EXPECT_EQ(elliptical().size(), lin);
        EXPECT_EQ(canvas->m_gradients.selected, -1);
        break;
      case RESET:
        EXPECT_EQ(linear()[0].delta.exposure, c.on == 0 ? 0 : 1);
        EXPECT_EQ(elliptical()[0].delta.saturation, c.on == 1 ? 0 : 0.5f);
        break;
      case INVERT:
        if (c.on == 0) {
          expect_near(linear()[0].p0, l.p1);
          expect_near(linear()[0].p1, l.p0);
        } else {
          EXPECT_TRUE(elliptical()[0].outside);
        }
        break;
      case DUPLICATE:
        EXPECT_EQ(linear().size(), 1 + lin);
        EXPECT_EQ(elliptical().size(), 2 - lin);
        if (c.on == 0) {
          EXPECT_EQ(linear()[1].delta.exposure, 1);
        } else {
          EXPECT_EQ(elliptical()[1].delta.saturation, 0.5f);
        }
        EXPECT_EQ(canvas->m_gradients.selected, c.on);
        break;
    }
  }
  // A right click on a mask, then `a`: the add menu takes the context menu's place.
  const V2 at = on_canvas(e.center);
  move(at);
  button(true, at, SDL_BUTTON_RIGHT);
  button(false, at, SDL_BUTTON_RIGHT);
  ASSERT_TRUE(own_menu(GradientsBindings::CONTEXT_MENU));
  key(SDLK_a);
  EXPECT_TRUE(own_menu(GradientsBindings::ADD_MENU));
  EXPECT_EQ(app->main_window->gui()->popups.size(), 1u);
}

}  // namespace
}  // namespace pelmora::plugins::bindings
