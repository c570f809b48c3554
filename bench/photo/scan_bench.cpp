// Scanning a folder of 10,000 raw-named files, 2,000 of them with a sidecar, into a sequence,
// beside a plain std::filesystem listing of the same folder (goal: at most 3x the listing).
// PM_BENCH_SMALL=1 makes 200 files with 40 sidecars.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "corvane/jrs/JRS.h"
#include "corvane/jrs/WorkerCount.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Sidecar.h"

namespace {

using pelmora::photo::EditSequence;

// Builds a throwaway folder of raw-named files and sidecars and times EditSequence's scan of it
// against a bare directory listing. folder() and job_system() create their objects on first use
// and share them among the benchmarks, which fetch the folder before their timed loops. The scan
// runs with the shared workers or with a null job system, as a first scan, as a rescan, and in
// turn with a listing to get their ratio. main() shuts the workers down after the last benchmark,
// and the folder is deleted when static objects are destroyed at exit.
struct Folder {
  std::filesystem::path path;
  size_t files = 0, sidecars = 0;

  Folder() {
    const char *small = std::getenv("PM_BENCH_SMALL");
    const bool is_small = small && std::string(small) == "1";
    files = is_small ? 200 : 10000;
    sidecars = files / 5;
    // The process id keeps simultaneous runs apart; the removal clears what an ended process with
    // the same id may have left.
    path = std::filesystem::temp_directory_path() / ("pm_bench_scan_" + std::to_string(getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);

    // A sidecar as the program writes one for a photo with a few groups changed.
    auto photo = std::make_shared<pelmora::photo::Photo>(path / "model.nef");
    // model.nef is only a path here; no such file is created, so it doesn't add to the photos the
    // scan must find.
    auto edit = std::make_shared<pelmora::photo::Edit>(photo);
    namespace g = corvane::adjustment_groups;
    edit->adjustments->m_modified_groups = g::EXPOSURE | g::WHITE_BALANCE | g::CONTRAST | g::SATURATION | g::CURVE;
    edit->rating = 3;
    photo->edits.push_back(edit);
    const std::string sidecar = pelmora::photo::sidecar_text(photo->to_json());
    photo->edits.clear();

    for (size_t i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "DSC_%05zu.NEF", i);
      const std::filesystem::path file = path / name;
      // Sparse: the size the scan checks, without writing 160 MB.
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::ftruncate(fd, 20000) != 0) std::abort();
      ::close(fd);
      // i = 0, 5, ..., 9995 gives 2,000 sidecars, matching files / 5. The temporary stream is
      // closed, and so flushed, at the end of the statement.
      if (i % 5 == 0) std::ofstream(pelmora::photo::sidecar_path_of(file)) << sidecar;
    }
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

const Folder &folder() {
  static const Folder f;
  return f;
}

corvane::jrs::JobSystem &job_system() {
  // The program's own worker count.
  static corvane::jrs::JobSystem js(corvane::jrs::worker_count_from_environment());
  return js;
}

void BM_FilesystemListing(benchmark::State &state) {
  const Folder &f = folder();
  for (auto _ : state) {
    std::vector<std::filesystem::path> paths;
    for (const auto &entry : std::filesystem::directory_iterator(f.path)) paths.push_back(entry.path());
    benchmark::DoNotOptimize(paths.data());
  }
  state.counters["entries"] = double(f.files + f.sidecars);
}
BENCHMARK(BM_FilesystemListing)->Unit(benchmark::kMillisecond)->UseRealTime();

void scan(benchmark::State &state, corvane::jrs::JobSystem *js) {
  const Folder &f = folder();
  std::unique_ptr<EditSequence> sequence;
  for (auto _ : state) {
    state.PauseTiming();  // freeing the last scan's 10,000 photos is not the scan
    sequence.reset();
    state.ResumeTiming();
    sequence = std::make_unique<EditSequence>(f.path, false, false, EditSequence::thumbnail_provider_provider_t{});
    // The count must match exactly: 10,000 photos, with the 2,000 sidecars not counted among them.
    // After SkipWithError the loop has to be left by hand.
    if (!sequence->rescan_directory(js) || sequence->photos.size() != f.files) {
      state.SkipWithError("the scan did not find every photo");
      break;
    }
    benchmark::DoNotOptimize(sequence->edits.data());
  }
  state.counters["photos"] = double(f.files);
  state.counters["sidecars"] = double(f.sidecars);
}

void BM_ScanFolder(benchmark::State &state) { scan(state, &job_system()); }
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanFolderOneThread(benchmark::State &state) { scan(state, nullptr); }
BENCHMARK(BM_ScanFolderOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rescan of the open, unchanged folder: every photo carried over.
void BM_RescanUnchangedFolder(benchmark::State &state) {
  const Folder &f = folder();
  EditSequence sequence(f.path, false, false, {});
  // This scan fills the sequence before timing starts, so the loop measures only rescans of the
  // same object.
  if (!sequence.rescan_directory(&job_system())) state.SkipWithError("the first scan failed");
  for (auto _ : state) benchmark::DoNotOptimize(sequence.rescan_directory(&job_system()).has_value());
  state.counters["photos"] = double(f.files);
}
BENCHMARK(BM_RescanUnchangedFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both, one after the other in every iteration, so that the ratio sees the same machine load.
void BM_ScanOverListing(benchmark::State &state) {
  const Folder &f = folder();
  using clock = std::chrono::steady_clock;
  double listing = 0, scanning = 0;
  std::unique_ptr<EditSequence> sequence;
  for (auto _ : state) {
    // Done before t0, so freeing the last scan's photos falls into neither interval.
    sequence.reset();
    const auto t0 = clock::now();
    std::vector<std::filesystem::path> paths;
    for (const auto &entry : std::filesystem::directory_iterator(f.path)) paths.push_back(entry.path());
    const auto t1 = clock::now();
    sequence = std::make_unique<EditSequence>(f.path, false, false, EditSequence::thumbnail_provider_provider_t{});
    if (!sequence->rescan_directory(&job_system())) state.SkipWithError("the scan failed");
    const auto t2 = clock::now();
    listing += std::chrono::duration<double>(t1 - t0).count();
    scanning += std::chrono::duration<double>(t2 - t1).count();
    // UseManualTime takes the iteration's time from here, so the listing stays out of the reported
    // time and shows up only in the ratio.
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  // A ratio of sums, not a mean of ratios: 0.3 s of scanning over 0.1 s of listing gives 3, the
  // limit of the goal.
  state.counters["scan_over_listing"] = listing > 0 ? scanning / listing : 0;
}
BENCHMARK(BM_ScanOverListing)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char **argv) {
  spdlog::set_level(spdlog::level::off);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Stops the workers while main still runs, ahead of static destruction. If a filter left out the
  // benchmarks that use them, this call first creates the job system.
  job_system().shutdown();
  return 0;
}
