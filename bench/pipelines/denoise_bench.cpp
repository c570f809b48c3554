// The learned denoiser on every level of a 24-megapixel photo with the trained
// bank, beside non-local means (OpenCV's fastNlMeansDenoisingColored, run by
// python3-opencv) on the same noisy image in the same run, with both PSNRs.
// PM_BENCH_SMALL=1 uses a 603 x 452 image.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <HalideRuntime.h>
#include <benchmark/benchmark.h>

#include "blade_train.h"
#include "corvane/pipeline/blade_files.h"
#include "pipelines/entry_points.h"

namespace {

namespace bt = pm::blade_train;

constexpr float kAmplitude = 0.015f;  // a medium ISO

bool small() {
  const char *v = std::getenv("PM_BENCH_SMALL");
  return v != nullptr && std::string(v) == "1";
}

struct Scene {
  bt::Image clean;
  std::vector<bt::Image> noisy;  // levels 0 .. levels
  corvane::BLADE::BLADE_Multiscale_FilterBank_Array bank;
  int levels = 0;
  bool ok = false;
  std::string error;
};

// A held-back photograph in linear light, resized to 6000 x 4000 (or 600 x 400).
Scene &scene() {
  static Scene s = [] {
    Scene s;
    const auto path = std::filesystem::path(PM_SOURCE_DIR) / "res/corvane" /
                      "phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade";
    if (!corvane::BLADE::load_filter_bank_array(path, s.bank)) {
      s.error = "no trained bank";
      return s;
    }
    // 4224 x 3168: averaged down to 603 x 452 when small, else resized up to 6000 x 4000.
    auto photo = bt::load_linear(bt::held_back_photos()[1], small() ? 7 : 1);
    if (!photo) {
      s.error = "held-back photograph missing (lomiri-wallpapers-16.04)";
      return s;
    }
    if (small()) {
      s.clean = std::move(photo.value());
    } else {
      s.clean = bt::Image(6000, 4000, 3);
      s.clean.allocate_host();
      corvane_bilinear_resizer_u16(photo.value().raw(), s.clean.raw());
    }
    s.levels = bt::tiled_levels(s.bank, kAmplitude);
    s.noisy = bt::pyramid(bt::add_noise(s.clean, {kAmplitude}, 7), s.levels + 1);
    s.ok = true;
    return s;
  }();
  return s;
}

void BM_BladeAllLevels(benchmark::State &state) {
  Scene &s = scene();
  if (!s.ok) return state.SkipWithError(s.error.c_str());
  halide_set_num_threads(8);
  double db = 0;
  for (auto _ : state) {
    auto out = bt::denoise_levels(s.bank, s.noisy, kAmplitude, s.levels);
    if (!out) return state.SkipWithError("denoise failed");
    state.PauseTiming();
    db = bt::psnr(out.value()[0], s.clean);
    state.ResumeTiming();
  }
  state.counters["levels"] = s.levels;
  state.counters["psnr_noisy_dB"] = bt::psnr(s.noisy[0], s.clean);
  state.counters["psnr_blade_dB"] = db;
  state.SetItemsProcessed(state.iterations() * int64_t(s.clean.dim[0].extent) * s.clean.dim[1].extent);
}
BENCHMARK(BM_BladeAllLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Non-local means on the square root of the image (which evens out the shot
// noise), 8 bits as OpenCV takes them; h is the best of a few on a crop.
const char *kScript = R"(
import sys, time, numpy as np, cv2
cv2.setNumThreads(8)
w, h = int(sys.argv[1]), int(sys.argv[2])
noisy = np.fromfile(sys.argv[3], dtype=np.uint16).reshape(3, h, w).transpose(1, 2, 0)
clean = np.fromfile(sys.argv[4], dtype=np.uint16).reshape(3, h, w).transpose(1, 2, 0)
enc = lambda a: np.clip(np.sqrt(a / 65535.0) * 255.0 + 0.5, 0, 255).astype(np.uint8)
dec = lambda a: np.clip((a.astype(np.float64) / 255.0) ** 2 * 65535.0, 0, 65535)
def psnr(a, b): return 10 * np.log10(65535.0 ** 2 / np.mean((a - b.astype(np.float64)) ** 2))
cy, cx, s = h // 2, w // 2, min(300, h // 2, w // 2)
crop = (slice(cy - s, cy + s), slice(cx - s, cx + s))
best = max((psnr(dec(cv2.fastNlMeansDenoisingColored(enc(noisy[crop]), None, hv, hv, 7, 21)), clean[crop]), hv)
           for hv in (1.0, 1.5, 2.0, 3.0, 4.0))[1]
img = enc(noisy)
t = time.perf_counter()
out = cv2.fastNlMeansDenoisingColored(img, None, best, best, 7, 21)
t = time.perf_counter() - t
print(t, psnr(dec(out), clean), best)
)";

void BM_NonLocalMeans(benchmark::State &state) {
  Scene &s = scene();
  if (!s.ok) return state.SkipWithError(s.error.c_str());
  const auto dir = std::filesystem::temp_directory_path() / ("pm_denoise_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char *name, const bt::Image &img) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(img.data()), std::streamsize(img.host_bytes()));
  };
  write("noisy.raw", s.noisy[0]);
  write("clean.raw", s.clean);
  {
    std::ofstream(dir / "nlm.py") << kScript;
  }
  // Debian's interpreter, which python3-opencv serves (not whatever python3 is first on the path).
  const std::string command = "/usr/bin/python3 " + (dir / "nlm.py").string() + " " + std::to_string(s.clean.dim[0].extent) +
                              " " + std::to_string(s.clean.dim[1].extent) + " " + (dir / "noisy.raw").string() + " " +
                              (dir / "clean.raw").string();
  for (auto _ : state) {
    double seconds = 0, db = 0, h = 0;
    FILE *pipe = popen(command.c_str(), "r");
    const bool read = pipe != nullptr && std::fscanf(pipe, "%lf %lf %lf", &seconds, &db, &h) == 3;
    const int rc = pipe != nullptr ? pclose(pipe) : -1;
    if (!read || rc != 0) {
      std::filesystem::remove_all(dir);
      return state.SkipWithError("python3-opencv not available");
    }
    state.SetIterationTime(seconds);
    state.counters["psnr_nlm_dB"] = db;
    state.counters["h"] = h;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NonLocalMeans)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
