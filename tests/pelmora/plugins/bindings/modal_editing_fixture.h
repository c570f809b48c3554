// A real Application over a fake window system (relative mode, warps and held keys recorded),
// with a folder of three photos open, the modal-editing plugin, and the edit hooks recorded.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_test.h"
#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/application_services.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/bindings/BlenderDevelopBindings.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "support/fake_window_system.h"

namespace pelmora {

// Keeps every adjustment in the order it arrives, previews and final ones alike, and counts the
// changes of the adjusting state.
struct HookRecorder : Plugin {
  struct Adjusted {
    // For comparing identity only: it does not keep the edit alive.
    photo::Edit *edit;
    uint64_t groups;
    bool final;
  };
  explicit HookRecorder(Application *app) : Plugin(app, "HookRecorder") {}
  void e_edit_adjusted(EditRef edit, uint64_t groups, bool final) override {
    adjusted.push_back({edit.get(), groups, final});
  }
  void e_app_adjusting_changed() override { ++adjusting_changes; }
  // Copies out the final adjustments, in order. A drag may report many changes, but those with
  // `final` unset are left out here.
  std::vector<Adjusted> commits() const {
    std::vector<Adjusted> c;
    for (const Adjusted &a : adjusted)
      if (a.final) c.push_back(a);
    return c;
  }
  std::vector<Adjusted> adjusted;
  int adjusting_changes = 0;
};

class ModalEditingTest : public AppTest {
 protected:
  using Bindings = plugins::bindings::blender::BlenderDevelopBindings;
  using Variant = plugins::bindings::blender::BehaviorVariant;

  void SetUp() override {
    // Window and pixel sizes are equal, so one window unit is one pixel and event positions need
    // no scaling.
    fake.width = fake.pixel_width = 1200;
    fake.height = fake.pixel_height = 800;
    // The same position that motion() and button() report, so events agree with where the fake
    // says the pointer is.
    fake.mouse_x = 640;
    fake.mouse_y = 360;
    // Has to be set before AppTest::SetUp, after which the application is already there.
    init.window_system = &fake;
    AppTest::SetUp();
    for (const std::unique_ptr<Plugin> &p : app->plugins)
      if (auto *b = dynamic_cast<Bindings *>(p.get())) plugin = b;
    ASSERT_NE(plugin, nullptr);
    develop = dynamic_cast<ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get());
    grid = app->grid_workspace();
    ASSERT_TRUE(develop && grid);
    panel = develop->m_adjustments;
    recorder = std::make_unique<HookRecorder>(app.get());
    // The edit group brings e_edit_adjusted and the app group e_app_adjusting_changed; the
    // recorder needs both.
    app->event_bus->subscribe(recorder.get(), EVENT_GROUP_EDIT);
    app->event_bus->subscribe(recorder.get(), EVENT_GROUP_APP);

    folder = root / "photos";
    std::filesystem::create_directories(folder);
    for (const char *name : {"a.dng", "b.dng", "c.dng"}) write_dng(600, 400, std::string("photos/") + name);
    app->open_path(folder);
    // Opening a folder takes several passes, so tests start only when all three photos have tiles;
    // edit(i) relies on the sequence being filled.
    ASSERT_TRUE(run_passes_until([&] { return grid->grid_masonry->num_tiles() == 3; }));
  }
  void TearDown() override {
    // SetUp can stop early at a failed assertion, so the application is checked before it is used.
    if (app && app->event_bus) {
      app->event_bus->unsubscribe(recorder.get(), EVENT_GROUP_EDIT);
      app->event_bus->unsubscribe(recorder.get(), EVENT_GROUP_APP);
    }
    AppTest::TearDown();
    // Freed only after the base teardown, having left the bus above.
    recorder.reset();
  }

  // An index into the filtered sequence, 0 to 2 with the three photos. `at` throws for anything
  // else, also for a negative index, which turns into a huge size_t.
  std::shared_ptr<photo::Edit> edit(int i) const { return app->sequence->filtered.at(size_t(i)); }

  // The photo installed in the develop workspace, as the user opens it.
  std::shared_ptr<photo::Edit> open_in_develop(int i) {
    const std::shared_ptr<photo::Edit> e = edit(i);
    develop_edit(app.get(), e);
    // Both conditions matter: the workspace can hold the edit while its canvas is still loading.
    EXPECT_TRUE(run_passes_until([&] { return develop->m_edit == e && !develop->m_canvas->m_loading; }));
    // Drops adjustments reported while opening, so a test counts only its own. The count of
    // adjusting changes is not reset.
    recorder->adjusted.clear();
    return e;
  }

  void send(SDL_Event e) { app->handle_event(e); }
  // Key and scancode are given separately, so a test can pair them freely, with no lookup in the
  // keyboard layout.
  static SDL_Event key(SDL_Keycode k, SDL_Scancode s, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = k;
    e.key.scancode = s;
    e.key.mod = mod;
    e.key.down = true;
    return e;
  }
  static SDL_Event motion(float xrel, float yrel) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    // The absolute position stays put while xrel and yrel carry the movement, as in relative mouse
    // mode.
    e.motion.x = 640, e.motion.y = 360;
    e.motion.xrel = xrel, e.motion.yrel = yrel;
    return e;
  }
  static SDL_Event wheel(float y) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_WHEEL;
    e.wheel.y = y;
    return e;
  }
  static SDL_Event button(Uint8 b) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = b;
    e.button.down = true;
    e.button.clicks = 1;
    e.button.x = 640, e.button.y = 360;
    return e;
  }
  void press(SDL_Keycode k, SDL_Scancode s, Uint16 mod = 0) { send(key(k, s, mod)); }
  void set_variant(Variant v) { plugin->bindings_blender_variant.set(v); }

  // All groups plus the mask of modified groups as one string. Comparing two strings thus catches
  // a changed value and also a group marked as modified whose values are the same.
  static std::string json_of(const corvane::AdjustmentsModel &m) {
    nlohmann::json j;
    m.to_json(j, corvane::adjustment_groups::ALL_GROUPS);
    return j.dump() + " mask " + std::to_string(m.m_modified_groups);
  }

  // A member of the derived class, so it is destroyed before the members of AppTest; nothing there
  // may use the window system once TearDown is over.
  test_support::FakeWindowSystem fake;
  Bindings *plugin = nullptr;
  ui::workspaces::DevelopWorkspace *develop = nullptr;
  ui::workspaces::GridWorkspace *grid = nullptr;
  ui::components::AdjustmentsPanel *panel = nullptr;
  std::unique_ptr<HookRecorder> recorder;
  std::filesystem::path folder;
};

}  // namespace pelmora
