// The grid over 1,000 synthetic 300 x 200 DNGs in a real Application (SDL's dummy driver,
// OpenGL through EGL, llvmpipe without a GPU): the time from opening the folder to the first
// screen of thumbnails drawn, on the first open (decoding) and on the second (from the folder's
// thumbnail database); the UI frame times while the wheel scrolls through all of them; the
// resident memory after 100 and after 1,000 photos scrolled past. The photos are hard links to
// one DNG, so only the names differ. PM_BENCH_SMALL=1: 60 photos.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "DngWriter.h"
#include "corvane/engine_memory_pools.h"
#include "pelmora/application.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"
#include "vunt/Scroller.h"
#include "support/bench_mode.h"
#include "support/headless_app.h"
#include "support/scratch_home.h"

namespace {

using Clock = std::chrono::steady_clock;

int photo_count() { return pm_bench::pick(1000, 60); }

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double rss_mib() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The scratch home with a folder of photos.
struct Scratch : pm_bench::ScratchHome {
  std::filesystem::path photos = root / "photos";
  Scratch() : ScratchHome("pm_grid_bench") {
    std::filesystem::create_directories(photos);
    dngwrite::DngParams params;
    params.width = 300;
    params.height = 200;
    dngwrite::set_camera_colour(params);
    const auto first = photos / "photo_0000.dng";
    dngwrite::write_scene_dng(params, first);
    for (int i = 1; i < photo_count(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "photo_%04d.dng", i);
      std::filesystem::create_hard_link(first, photos / name);
    }
  }
};

struct Session {
  corvane::EngineMemoryPools pools;
  pelmora::ApplicationInit init;
  std::unique_ptr<pelmora::Application> app;
  Session() {
    app = pm_bench::start_headless_app(init, pools);
  }
  pelmora::ui::workspaces::GridWorkspace *grid() { return app->grid_workspace(); }
  // A frame, then a pass of the loop (jobs, events, plugin updates); the frame's time in ms.
  double pass() {
    const Clock::time_point t0 = Clock::now();
    app->render_frame();
    const double ms = seconds_since(t0) * 1000.0;
    app->run_pass();
    SDL_Event e{};
    e.type = app->user_event_type.load();
    e.user.code = pelmora::Application::k_event_wake_up;
    SDL_PushEvent(&e);
    return ms;
  }
  // Every visible tile shows its thumbnail (and has been drawn at least once since).
  bool screen_drawn() {
    pelmora::ui::workspaces::GridWorkspace *ws = grid();
    if (!ws || ws->grid_masonry->num_tiles() == 0) return false;
    const auto [first, last] = ws->grid_masonry->visible_tile_range();
    if (first > last) return false;
    for (int i = first; i <= last; ++i) {
      auto *t = static_cast<pelmora::ui::components::EditTile *>(ws->grid_masonry->tile(size_t(i)));
      if (!t->syncer || t->syncer->kind() != pelmora::TextureToImageHandleSyncer::IMAGE) return false;
    }
    return true;
  }
  double open_and_wait(const std::filesystem::path &folder, benchmark::State &state) {
    const Clock::time_point t0 = Clock::now();
    app->open_path(folder);
    const Clock::time_point deadline = t0 + std::chrono::seconds(300);
    while (!screen_drawn() && Clock::now() < deadline) pass();
    if (!screen_drawn()) {
      state.SkipWithError("the first screen of thumbnails never arrived");
      return 0;
    }
    pass();  // the frame that draws them
    return seconds_since(t0);
  }
};

void BM_GridFirstScreen(benchmark::State &state) {
  Scratch scratch;
  double first = 0, second = 0;
  for (auto _ : state) {
    {
      Session s;
      first = s.open_and_wait(scratch.photos, state);
    }
    Session s;
    second = s.open_and_wait(scratch.photos, state);
  }
  state.counters["photos"] = photo_count();
  state.counters["first_open_s"] = first;
  state.counters["second_open_s"] = second;
}
BENCHMARK(BM_GridFirstScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_GridScrolling(benchmark::State &state) {
  Scratch scratch;
  for (auto _ : state) {
    {
      Session warm;  // fills the thumbnail database
      warm.open_and_wait(scratch.photos, state);
    }
    Session s;
    s.open_and_wait(scratch.photos, state);
    pelmora::ui::workspaces::GridWorkspace *ws = s.grid();
    std::vector<double> frames;
    double rss_100 = 0, rss_end = 0;
    uint64_t ts = 0;
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = 600, motion.motion.y = 400;
    s.app->handle_event(motion);
    for (int notch = 0; notch < 100000; ++notch) {
      SDL_Event wheel{};
      wheel.type = SDL_EVENT_MOUSE_WHEEL;
      wheel.wheel.y = -1;
      wheel.wheel.mouse_x = 600, wheel.wheel.mouse_y = 400;
      wheel.wheel.timestamp = ts += 100'000'000;  // 10 notches a second
      s.app->handle_event(wheel);
      // Three frames a notch: the scroll animates and finished thumbnails come in meanwhile.
      for (int k = 0; k < 3; ++k) frames.push_back(s.pass());
      const auto [first, last] = ws->grid_masonry->visible_tile_range();
      if (rss_100 == 0 && first >= 100) rss_100 = rss_mib();
      if (last >= photo_count() - 1 || notch > 20 * photo_count()) break;
    }
    rss_end = rss_mib();
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) { return frames.empty() ? 0.0 : frames[size_t(q * double(frames.size() - 1))]; };
    state.counters["frames"] = double(frames.size());
    state.counters["frame_p50_ms"] = at(0.5);
    state.counters["frame_p95_ms"] = at(0.95);
    state.counters["frame_max_ms"] = frames.empty() ? 0 : frames.back();
    state.counters["rss_after_100_MiB"] = rss_100;
    state.counters["rss_after_all_MiB"] = rss_end;
  }
}
BENCHMARK(BM_GridScrolling)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
