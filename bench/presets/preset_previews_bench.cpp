// The preset previews of a 6000 x 4000 photo in the develop workspace of a real Application
// (SDL's dummy video driver, OpenGL through EGL, llvmpipe without a GPU): from a preset change
// (a preset stored again and announced, which rebuilds the sidebar from disk) to the first and
// to the last of the 20 previews drawn; and the same for the refresh after a committed
// adjustment, which reuses the tiles. Goal: all 20 within 1 s, the first within 100 ms.
// PM_BENCH_SMALL=1: a 600 x 400 photo and 4 presets, one round.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "corvane/common/lma.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/plugins/ui/PresetSidebar.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "support/bench_mode.h"
#include "support/headless_app.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace groups = corvane::adjustment_groups;
using pelmora::ui::components::EditTile;

int preset_count() { return pm_bench::pick(20, 4); }
int rounds() { return pm_bench::pick(5, 1); }

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Stored preset i: one or two style groups at values that differ from preset to preset.
corvane::AdjustmentsModel preset_model(int i, float shift) {
  corvane::AdjustmentsModel m;
  m.contrast.value = 0.05f * float(i) + shift;
  m.saturation.value = 0.04f * float(i % 10) - 0.2f;
  m.base_exposure.value = 0.1f * float(i % 7) - 0.3f;
  return m;
}
uint64_t preset_groups(int i) { return i % 3 == 0 ? groups::CONTRAST | groups::EXPOSURE : groups::STYLE; }

struct World {
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("pm_bench_presets_" + std::to_string(getpid()));
  corvane::EngineMemoryPools pools;
  pelmora::ApplicationInit init;
  std::unique_ptr<pelmora::Application> app;
  pelmora::ui::workspaces::DevelopWorkspace *ws = nullptr;
  pelmora::plugins::ui::PresetSidebar *sidebar = nullptr;
  std::string error;

  World() {
    corvane::memory::lma_init();
    if (!pm_bench::make_home_and_photos(root, 1)) {
      error = "cannot write the DNG";
      return;
    }
    app = pm_bench::start_headless_app(init, pools);
    ws = dynamic_cast<pelmora::ui::workspaces::DevelopWorkspace *>(app->main_window->develop_workspace.get());
    for (const auto &p : app->plugins)
      if (auto *s = dynamic_cast<pelmora::plugins::ui::PresetSidebar *>(p.get())) sidebar = s;
    for (int i = 0; i < preset_count(); ++i)
      if (!app->presets.save_preset(name(i), preset_model(i, 0), preset_groups(i))) {
        error = "cannot store the presets";
        return;
      }
    app->open_path(root / "photos");
    if (!ws || !sidebar || !app->sequence || app->sequence->filtered.size() != 1) {
      error = "no develop workspace, preset sidebar or sequence";
      return;
    }
    ws->set_edit(app->sequence->filtered[0]);
    app->main_window->show_develop_workspace();
    if (!run_until([&] { return all_drawn(); })) error = "the first previews never arrived";
  }
  ~World() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  static std::string name(int i) { return "Preset " + std::to_string(100 + i); }

  void pass() {
    app->render_frame();
    app->run_pass();
    SDL_Event e{};
    e.type = app->user_event_type.load();
    e.user.code = pelmora::Application::k_event_wake_up;
    SDL_PushEvent(&e);
  }
  template <typename Pred>
  bool run_until(Pred done, double seconds = 300) {
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    while (!done() && Clock::now() < end) pass();
    return done();
  }
  EditTile *tile(size_t i) const { return static_cast<EditTile *>(ws->m_presets->tile(i)); }
  bool shown(size_t i) const {
    const EditTile *t = tile(i);
    return t->render_in_flight.load() == 0 && t->syncer &&
           t->syncer->kind() == pelmora::TextureToImageHandleSyncer::IMAGE;
  }
  size_t drawn_count() const {
    size_t n = 0;
    for (size_t i = 0; i < ws->m_presets->num_tiles(); ++i) n += shown(i);
    return n;
  }
  bool all_drawn() const {
    return ws->m_presets->num_tiles() == size_t(preset_count()) && drawn_count() == size_t(preset_count());
  }

  struct Timing {
    double first_ms = -1, all_ms = -1;
  };
  // From `change` to the first and the last preview on screen (a frame drawn after each).
  Timing measure(const std::function<void()> &change) {
    Timing t;
    const Clock::time_point start = Clock::now();
    change();
    const Clock::time_point end = start + std::chrono::seconds(300);
    while (Clock::now() < end) {
      pass();
      const size_t n = ws->m_presets->num_tiles() == size_t(preset_count()) ? drawn_count() : 0;
      if (n > 0 && t.first_ms < 0) t.first_ms = ms_since(start);
      if (n == size_t(preset_count())) {
        app->render_frame();
        t.all_ms = ms_since(start);
        break;
      }
    }
    return t;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double worst(const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void BM_PresetPreviews(benchmark::State &state) {
  World w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  std::vector<double> change_first, change_all, refresh_first, refresh_all;
  for (auto _ : state) {
    for (int r = 0; r < rounds(); ++r) {
      // A preset change: one preset stored anew and announced, as the create-preset panel does.
      const World::Timing changed = w.measure([&] {
        (void)w.app->presets.save_preset(World::name(r % preset_count()), preset_model(r, 0.3f), groups::STYLE);
        w.app->event_bus->e_app_presets_changed();
      });
      // A committed adjustment of the photo on screen: the same tiles rendered again.
      const World::Timing refreshed = w.measure([&] {
        const std::shared_ptr<pelmora::photo::Edit> &edit = w.app->sequence->filtered[0];
        edit->adjustments->white_level.value = 0.9f + 0.01f * float(r);
        edit->adjustments->m_modified_groups |= groups::WHITE_LEVEL;
        w.app->event_bus->e_edit_adjusted(edit, groups::WHITE_LEVEL, true);
      });
      if (changed.all_ms < 0 || refreshed.all_ms < 0) {
        state.SkipWithError("the previews never arrived");
        return;
      }
      change_first.push_back(changed.first_ms);
      change_all.push_back(changed.all_ms);
      refresh_first.push_back(refreshed.first_ms);
      refresh_all.push_back(refreshed.all_ms);
    }
  }
  state.counters["presets"] = preset_count();
  state.counters["change_first_ms"] = median(change_first);
  state.counters["change_all_ms"] = median(change_all);
  state.counters["change_all_worst_ms"] = worst(change_all);
  state.counters["refresh_first_ms"] = median(refresh_first);
  state.counters["refresh_all_ms"] = median(refresh_all);
  state.counters["refresh_all_worst_ms"] = worst(refresh_all);
}
BENCHMARK(BM_PresetPreviews)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
