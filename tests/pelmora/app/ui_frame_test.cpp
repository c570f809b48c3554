// The UI in the frame loop of a real Application (SDL's dummy driver, off screen): events the
// UI consumes do not reach the second input layer, plugin updates wait while a keys-first
// component holds the focus, a frame draws the UI and ticks its animators, and a new window
// size is drawn at once.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app_scratch_folder.h"

#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/plugin.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Container.h"
#include "vunt/Layout.h"

namespace pelmora {
namespace {

struct Counter : Plugin {
  explicit Counter(Application *app) : Plugin(app, "counter") {
    input_layer = 0;
    event_mask = EVENT_INPUT_KEYBOARD | EVENT_INPUT_MOUSE | EVENT_INPUT_OTHER;
  }
  bool input_event(const SDL_Event &) override {
    ++inputs;
    return false;
  }
  void update(float) override { ++updates; }
  int inputs = 0, updates = 0;
};

// A component that consumes left presses and takes the keyboard when focused.
class Field : public vunt::Component {
 public:
  Field() {
    flags |= FOCUSABLE | KEYS_FIRST;
    add_listener([](vunt::Event e) { return e.sdl && e.sdl->type == SDL_EVENT_MOUSE_BUTTON_DOWN; });
  }
  void layout(vunt::LayoutContext &, int) override {}
  void draw(vunt::DrawContext &) override {}
};

struct Fixed : vunt::Layout {
  void layout(vunt::LayoutContext &, vunt::Container &, int) override {}
};

class UiFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch = std::make_unique<AppScratchFolder>("ui");
    init.video_driver = "dummy";
    init.memory_pools = &pools;
    init.renderer = bgfx::RendererType::OpenGL;
    app = std::make_unique<Application>(&init);
    app->initialize_sdl_and_bgfx_and_ui(&init);
    app->plugins.push_back(std::make_unique<Counter>(app.get()));
    counter = static_cast<Counter *>(app->plugins.back().get());
    app->event_bus->set_plugins(app->plugin_pointers());
    ASSERT_NE(app->main_window, nullptr);
    auto *root = static_cast<vunt::Container *>(app->main_window->gui()->root.get());
    root->layout_object = std::make_unique<Fixed>();
    field = root->emplace<Field>();
    field->pos = {10, 10};
    field->size = {100, 20};
  }
  void TearDown() override {
    app.reset();
    scratch.reset();
  }
  static SDL_Event press(float x, float y, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x, e.button.y = y;
    return e;
  }

  std::unique_ptr<AppScratchFolder> scratch;
  corvane::EngineMemoryPools pools;
  ApplicationInit init;
  std::unique_ptr<Application> app;
  Counter *counter = nullptr;
  Field *field = nullptr;
};

TEST_F(UiFrameTest, WhatTheUiConsumesSkipsTheSecondLayer) {
  SDL_Event outside = press(300, 300);
  app->handle_event(outside);
  EXPECT_EQ(counter->inputs, 1);
  SDL_Event inside = press(20, 15);
  app->handle_event(inside);
  EXPECT_EQ(counter->inputs, 1);
  EXPECT_EQ(app->main_window->gui()->focused, field);
}

TEST_F(UiFrameTest, PluginUpdatesWaitWhileAKeysFirstComponentHasTheFocus) {
  app->run_pass();
  const int before = counter->updates;
  EXPECT_GT(before, 0);
  SDL_Event inside = press(20, 15);
  app->handle_event(inside);
  ASSERT_TRUE(app->main_window->gui()->focused_takes_keyboard());
  app->run_pass();
  EXPECT_EQ(counter->updates, before);
  app->main_window->gui()->forget(field);
  app->run_pass();
  EXPECT_EQ(counter->updates, before + 1);
}

TEST_F(UiFrameTest, AFrameDrawsTheUiAndItsRedrawRequestsWakeTheLoop) {
  vunt::Gui &gui = *app->main_window->gui();
  app->render_frame();
  EXPECT_FALSE(app->needs_redraw());
  EXPECT_GT(gui.last_draw_time, 0u);
  gui.request_redraw();
  EXPECT_TRUE(app->needs_redraw());
  app->render_frame();
  EXPECT_FALSE(app->needs_redraw());
  // An animator is stepped once per frame until it is done.
  int steps = 0;
  vunt::Animator a;
  a.step = [&](vunt::Animator &) { return ++steps == 2; };
  gui.add_animator(field, a);
  app->render_frame();
  app->render_frame();
  app->render_frame();
  EXPECT_EQ(steps, 2);
}

TEST_F(UiFrameTest, ANewWindowSizeIsDrawnAtTheNextFrame) {
  app->render_frame();
  ASSERT_FALSE(app->needs_redraw());
  int w = 0, h = 0;
  SDL_GetWindowSize(app->window, &w, &h);
  SDL_SetWindowSize(app->window, w / 2, h / 2);
  app->main_window->on_resize();
  EXPECT_TRUE(app->needs_redraw());
  app->render_frame();
  EXPECT_FALSE(app->needs_redraw());
  app->main_window->on_resize();  // the same size again: the back buffer is reset all the same
  EXPECT_TRUE(app->needs_redraw());
}

}  // namespace
}  // namespace pelmora
