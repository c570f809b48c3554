// pelmora::BindingsTest: a real Application shown on its develop workspace, key events as SDL
// gives them, and a plugin that counts the develop and grid hooks the bindings fire.
#pragma once

#include <memory>
#include <string>

#include "app_test.h"
#include "pelmora/event_bus.h"
#include "pelmora/plugin.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"

namespace pelmora {

// Counts calls without acting on them, so a test can tell one hook from two, or from none.
struct HookCounter : Plugin {
  explicit HookCounter(Application *app) : Plugin(app, "HookCounter") {
    event_mask = EVENT_GROUP_DEVELOP | EVENT_GROUP_GRID;
  }
  void e_develop_next_photo() override { ++next; }
  void e_develop_previous_photo() override { ++previous; }
  void e_develop_strengths_adjusted() override { ++develop_strengths; }
  void e_grid_strengths_adjusted() override { ++grid_strengths; }
  int next = 0, previous = 0, develop_strengths = 0, grid_strengths = 0;
};

// Starts from a zeroed event, so fields not set here are 0. The scancode is looked up from the
// key, which ties it to SDL's current keyboard layout; type and `down` always agree.
inline SDL_Event key_event(bool down, SDL_Keycode key, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  e.key.key = key;
  e.key.scancode = SDL_GetScancodeFromKey(key);
  e.key.mod = mod;
  e.key.down = down;
  e.key.repeat = repeat;
  return e;
}

class BindingsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    develop = dynamic_cast<ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get());
    ASSERT_TRUE(develop);
    hooks = std::make_unique<HookCounter>(app.get());
    // One subscription for each group in the counter's mask; TearDown must undo both.
    app->event_bus->subscribe(hooks.get(), EVENT_GROUP_DEVELOP);
    app->event_bus->subscribe(hooks.get(), EVENT_GROUP_GRID);
    app->main_window->show_develop_workspace();
  }
  void TearDown() override {
    // The bus was given a raw pointer, so the counter leaves it while both still exist; the
    // fixture frees the counter later.
    app->event_bus->unsubscribe(hooks.get(), EVENT_GROUP_DEVELOP);
    app->event_bus->unsubscribe(hooks.get(), EVENT_GROUP_GRID);
    AppTest::TearDown();
  }
  // The first plugin of type T, or null if the application has none. The application keeps
  // ownership.
  template <typename T>
  T *plugin() {
    for (const std::unique_ptr<Plugin> &p : app->plugins)
      if (auto *t = dynamic_cast<T *>(p.get())) return t;
    return nullptr;
  }
  // Through the whole dispatch: the UI first, then the plugins.
  void send(SDL_Event e) { app->handle_event(e); }
  // Knows 1 for the grid, 2 for develop and 4 for the configuration; any other number leaves the
  // workspace as it is.
  void show(int workspace) {
    if (workspace == 1) app->main_window->show_grid_workspace();
    if (workspace == 2) app->main_window->show_develop_workspace();
    if (workspace == 4) app->main_window->show_configuration_workspace();
  }

  ui::workspaces::DevelopWorkspace *develop = nullptr;
  std::unique_ptr<HookCounter> hooks;
};

}  // namespace pelmora
