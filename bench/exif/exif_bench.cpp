// Reading the EXIF of 1,000 files (the real samples and a synthetic DNG,
// repeated) with the EXIF library, beside LibRaw's open + identify and
// `exiftool -fast` on the same files. PM_BENCH_SMALL=1 reads 20 files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <libraw/libraw.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DngWriter.h"
#include "corvane/common/file_map.h"
#include "taglore/parse.h"
#include "support/temp_file.h"

// Times three readers over one shared list of paths, two inside this process and one as a child
// process. The list is built on the first call from the sources present on the machine and
// repeated to the wanted length, so the readers get the same files in the same order. The
// in-process loops count successes and pass the count to DoNotOptimize, so that the work is kept.
extern char **environ;

namespace {

const std::vector<std::string> &files() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> sources;
    // Static because the list keeps only its path: the file has to outlive this lambda for the
    // benchmarks to open it.
    static const pm_bench::TempFile file("pm_bench_exif", ".dng");
    const auto &synthetic = file.path;
    dngwrite::DngParams params;
    params.width = 600;
    params.height = 400;
    if (!dngwrite::write_scene_dng(params, synthetic)) std::abort();
    sources.push_back(synthetic.string());
    const char *goexif = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif";
    for (const std::string &p : {std::string(PM_SOURCE_DIR "/../shared/samples/colorchart.dng"),
                                std::string("/usr/share/doc/rawtran/IMG_5952.CR2"), std::string(goexif) + "/sample1.jpg",
                                std::string(goexif) + "/samples/has-lens-info.jpg"})
      if (std::filesystem::exists(p)) sources.push_back(p);
    const char *small = std::getenv("PM_BENCH_SMALL");
    const size_t count = small && std::string(small) == "1" ? 20 : 1000;
    std::vector<std::string> out;
    // The synthetic file is always in sources, so the modulo never divides by zero. With all five
    // present, i = 7 takes sources[2] and 1000 entries hold each file 200 times.
    for (size_t i = 0; i < count; ++i) out.push_back(sources[i % sources.size()]);
    return out;
  }();
  return list;
}

void BM_TagloreMapAndParse(benchmark::State &state) {
  for (auto _ : state) {
    size_t fields = 0;
    for (const std::string &f : files()) {
      uint64_t size = 0;
      const void *view = corvane::map_file_read_only(f.c_str(), &size);
      const taglore::ParseResult r = taglore::parse_buffer(view, size_t(size));
      // Counts files, not fields: 1 when the parse succeeded and found a make, else 0. data() is
      // reached only after ok().
      fields += r.ok() && r.data().make.is_set;
      corvane::unmap_file(view);
    }
    benchmark::DoNotOptimize(fields);
  }
  state.counters["files"] = double(files().size());
}
BENCHMARK(BM_TagloreMapAndParse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibRawOpenAndIdentify(benchmark::State &state) {
  LibRaw raw(0);
  for (auto _ : state) {
    size_t opened = 0;
    for (const std::string &f : files()) {
      opened += raw.open_file(f.c_str()) == LIBRAW_SUCCESS;
      // One LibRaw object serves every file, so its state is dropped after each, also after a
      // failed open.
      raw.recycle();
    }
    benchmark::DoNotOptimize(opened);
  }
  state.counters["files"] = double(files().size());
}
BENCHMARK(BM_LibRawOpenAndIdentify)->Unit(benchmark::kMillisecond)->UseRealTime();

// One exiftool process over the whole list, its best case.
void BM_ExiftoolFast(benchmark::State &state) {
  const std::string list = std::filesystem::temp_directory_path() / ("pm_bench_exif_" + std::to_string(getpid()) + ".txt");
  {
    // The enclosing block closes the stream, which flushes the list before exiftool reads it.
    std::ofstream out(list);
    for (const std::string &f : files()) out << f << '\n';
  }
  std::vector<std::string> args = {"exiftool", "-fast", "-q", "-j", "-@", list};
  std::vector<char *> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the last spawn.
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "exiftool", &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("exiftool is not installed");
      // Leaves by break, not return, so that the clean-up below still runs.
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::filesystem::remove(list);
  state.counters["files"] = double(files().size());
}
BENCHMARK(BM_ExiftoolFast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
