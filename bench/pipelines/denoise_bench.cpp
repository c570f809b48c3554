// The learned denoiser with the trained bank against a 16-bit non-local means
// (OpenCV's fastNlMeansDenoising on CV_16U with NORM_L1, run by python3-opencv)
// at sensor noise like ISO 800, 3200 and 12800, on ten photographs outside the
// training set at half their size (averaged down, never enlarged). The means'
// strength h is searched per noise level on crops of four other photographs.
// Both run on the same number of threads; the times are of the denoising alone
// (the denoiser's includes making its levels of detail), the fastest of three runs.
// PSNR and SSIM are against the clean photograph. PM_BENCH_SMALL=1 uses two
// photographs at an eighth of their size and one small tuning crop.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <HalideRuntime.h>
#include <benchmark/benchmark.h>

#include "blade_train.h"
#include "corvane/pipeline/blade_files.h"

namespace {

namespace bt = pm::blade_train;
namespace fs = std::filesystem;

constexpr int kThreads = 8;

bool small() {
  const char *v = std::getenv("PM_BENCH_SMALL");
  return v != nullptr && std::string(v) == "1";
}

// plasma-workspace-wallpapers: photographs, none of them in the training set.
const char *const kBenchPhotos[] = {"BytheWater", "ColdRipple", "ColorfulCups", "DarkestHour", "EveningGlow",
                                    "FallenLeaf", "Kite",       "OneStandsOut", "Path",        "summer_1am"};
// mate-backgrounds: the photographs on which the means' strength is tuned.
const char *const kTuningPhotos[] = {"Dune", "LadyBird", "Storm", "Wood"};

fs::path bench_photo(const char *name) {
  return fs::path("/usr/share/wallpapers") / name / "contents/images/2560x1600.jpg";
}
fs::path tuning_photo(const char *name) {
  return fs::path("/usr/share/backgrounds/mate/nature") / (std::string(name) + ".jpg");
}

struct Level {
  const char *iso;
  float amplitude;
};
const Level kLevels[] = {{"800", 0.016f}, {"3200", 0.032f}, {"12800", 0.064f}};

bt::Image crop(const bt::Image &img, int size) {
  const int w = img.dim[0].extent, h = img.dim[1].extent;
  const int cw = std::min(size, w), ch = std::min(size, h), x0 = (w - cw) / 2, y0 = (h - ch) / 2;
  bt::Image out(cw, ch, 3);
  out.allocate_host();
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < ch; ++y)
      std::copy_n(img.data() + size_t(c) * w * h + size_t(y + y0) * w + x0, cw,
                  out.data() + size_t(c) * cw * ch + size_t(y) * cw);
  out.set_host_dirty(true);
  return out;
}

struct Photos {
  std::vector<std::string> names;
  std::vector<bt::Image> bench, tuning;
  corvane::BLADE::BLADE_Multiscale_FilterBank_Array bank;
  std::string error;
};

Photos &photos() {
  static Photos p = [] {
    Photos p;
    const fs::path path = fs::path(PM_SOURCE_DIR) / "res/corvane" /
                          "phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade";
    if (!corvane::BLADE::load_filter_bank_array(path, p.bank)) {
      p.error = "no trained bank";
      return p;
    }
    const int downscale = small() ? 8 : 2;
    const size_t bench_count = small() ? 2 : std::size(kBenchPhotos);
    for (size_t i = 0; i < bench_count; ++i) {
      auto img = bt::load_linear(bench_photo(kBenchPhotos[i]), downscale);
      if (!img) {
        p.error = "photographs of plasma-workspace-wallpapers missing";
        return p;
      }
      p.names.emplace_back(kBenchPhotos[i]);
      p.bench.push_back(std::move(img.value()));
    }
    const size_t tuning_count = small() ? 1 : std::size(kTuningPhotos);
    for (size_t i = 0; i < tuning_count; ++i) {
      auto img = bt::load_linear(tuning_photo(kTuningPhotos[i]), downscale);
      if (!img) {
        p.error = "photographs of mate-backgrounds missing";
        return p;
      }
      p.tuning.push_back(crop(img.value(), small() ? 96 : 400));
    }
    return p;
  }();
  return p;
}

// Searches h on the tuning crops, then denoises every benchmark photograph with it;
// prints one "psnr ssim seconds cpu_seconds blade_ssim" line per photograph, then "h <value>".
// SSIM is the usual one (Gaussian window of 1.5 pixels) per channel on the 16-bit values.
const char *kScript = R"(
import sys, time, numpy as np, cv2
cv2.setNumThreads(int(sys.argv[1]))
sigma, small = float(sys.argv[3]), sys.argv[4] == '1'
def load(path, w, h): return np.fromfile(path, dtype=np.uint16).reshape(3, h, w).transpose(1, 2, 0).copy()
def psnr(a, b): return 10 * np.log10(65535.0 ** 2 / np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2))
def ssim(a, b):
    a, b = a.astype(np.float64), b.astype(np.float64)
    blur = lambda x: cv2.GaussianBlur(x, (11, 11), 1.5)
    c1, c2 = (0.01 * 65535) ** 2, (0.03 * 65535) ** 2
    ma, mb = blur(a), blur(b)
    va, vb, cab = blur(a * a) - ma * ma, blur(b * b) - mb * mb, blur(a * b) - ma * mb
    m = ((2 * ma * mb + c1) * (2 * cab + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))
    return float(m[5:-5, 5:-5].mean())
def nlm(img, h): return cv2.fastNlMeansDenoising(img, h=np.array([h, h, h], np.float32), templateWindowSize=7,
                                                 searchWindowSize=21, normType=cv2.NORM_L1)
tune, bench = [], []
for line in open(sys.argv[2]):
    f = line.split()
    w, h = int(f[1]), int(f[2])
    item = [load(path, w, h) for path in f[3:]]
    (tune if f[0] == 'tune' else bench).append(item)
scores = {}
def score(h):
    if h not in scores: scores[h] = np.mean([psnr(nlm(n, h), c) for n, c in tune])
    return scores[h]
# Over the noise at mid grey: a coarse geometric grid, then quarter steps around its best.
grid = [sigma * 2 ** (k / 2) for k in ((-1, 0, 1) if small else range(-4, 4))]
best = max(grid, key=score)
if not small: best = max([best * 2 ** (k / 4) for k in (-1, 0, 1)], key=score)
for n, c, blade in bench:
    t, cpu = 1e30, 1e30
    for run in range(3):
        start, start_cpu = time.perf_counter(), time.process_time()
        out = nlm(n, best)
        t, cpu = min(t, time.perf_counter() - start), min(cpu, time.process_time() - start_cpu)
    print(psnr(out, c), ssim(out, c), t, cpu, ssim(blade, c))
print('h', best)
)";

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void write_raw(const fs::path &path, const bt::Image &img) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(img.data()), std::streamsize(img.host_bytes()));
}

void BM_DenoiseAgainstNonLocalMeans(benchmark::State &state) {
  Photos &p = photos();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  const Level level = kLevels[state.range(0)];
  halide_set_num_threads(kThreads);
  const fs::path dir = fs::temp_directory_path() / ("pm_denoise_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{dir};

  // The learned denoiser, photograph by photograph (after one run to warm up).
  std::vector<bt::Image> noisy;
  for (size_t i = 0; i < p.bench.size(); ++i)
    noisy.push_back(bt::add_noise(p.bench[i], {level.amplitude}, uint32_t(100 + 7 * i + state.range(0))));
  const int levels = bt::tiled_levels(p.bank, level.amplitude);
  double blade_db = 0, noisy_db = 0, blade_seconds = 0, blade_cpu = 0;
  std::vector<double> blade_each;
  std::vector<bt::Image> denoised;
  // Each photograph three times, the fastest run counting (the machine may be shared): the
  // non-local means is timed alike.
  for (size_t k = 0; k < p.bench.size(); ++k) {
    double seconds = 1e30, cpu = 1e30;
    std::vector<bt::Image> out;
    for (int run = 0; run < 3; ++run) {
      bt::Image input = bt::copy_of(noisy[k]);
      const auto start = std::chrono::steady_clock::now();
      const double start_cpu = process_cpu_seconds();
      auto result = bt::denoise_levels(p.bank, bt::pyramid(std::move(input), levels + 1), level.amplitude, levels);
      seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      cpu = std::min(cpu, process_cpu_seconds() - start_cpu);
      if (!result) return state.SkipWithError("denoise failed");
      out = std::move(result.value());
    }
    blade_seconds += seconds;
    blade_cpu += cpu;
    blade_each.push_back(bt::psnr(out[0], p.bench[k]));
    blade_db += blade_each.back() / double(p.bench.size());
    noisy_db += bt::psnr(noisy[k], p.bench[k]) / double(p.bench.size());
    denoised.push_back(std::move(out[0]));
  }

  // The non-local means on the same noisy photographs.
  std::ofstream listing(dir / "listing.txt");
  auto add = [&](const char *role, const std::string &name, const bt::Image &n, const bt::Image &c,
                 const bt::Image *blade) {
    write_raw(dir / (name + ".noisy"), n);
    write_raw(dir / (name + ".clean"), c);
    listing << role << ' ' << c.dim[0].extent << ' ' << c.dim[1].extent << ' ' << (dir / (name + ".noisy")).string()
            << ' ' << (dir / (name + ".clean")).string();
    if (blade != nullptr) {
      write_raw(dir / (name + ".blade"), *blade);
      listing << ' ' << (dir / (name + ".blade")).string();
    }
    listing << '\n';
  };
  for (size_t i = 0; i < p.tuning.size(); ++i)
    add("tune", "tune" + std::to_string(i),
        bt::add_noise(p.tuning[i], {level.amplitude}, uint32_t(900 + 7 * i + state.range(0))), p.tuning[i], nullptr);
  for (size_t i = 0; i < p.bench.size(); ++i)
    add("bench", "bench" + std::to_string(i), noisy[i], p.bench[i], &denoised[i]);
  listing.close();
  std::ofstream(dir / "nlm.py") << kScript;
  const double sigma = double(level.amplitude) * std::sqrt(0.18 + 0.03 * 0.03) * 65535.0;
  // Debian's interpreter, which python3-opencv serves (not whatever python3 is first on the path).
  const std::string command = "/usr/bin/python3 " + (dir / "nlm.py").string() + " " + std::to_string(kThreads) + " " +
                              (dir / "listing.txt").string() + " " + std::to_string(sigma) + " " +
                              (small() ? "1" : "0");
  double nlm_db = 0, nlm_ssim = 0, blade_ssim = 0, nlm_seconds = 0, nlm_cpu = 0, h = 0;
  std::vector<double> nlm_each, nlm_ssim_each, blade_ssim_each;
  for (auto _ : state) {
    FILE *pipe = popen(command.c_str(), "r");
    bool read = pipe != nullptr;
    for (size_t i = 0; read && i < p.bench.size(); ++i) {
      double db = 0, ssim = 0, seconds = 0, cpu = 0, ours = 0;
      read = std::fscanf(pipe, "%lf %lf %lf %lf %lf", &db, &ssim, &seconds, &cpu, &ours) == 5;
      nlm_each.push_back(db);
      nlm_ssim_each.push_back(ssim);
      blade_ssim_each.push_back(ours);
      nlm_db += db / double(p.bench.size());
      nlm_ssim += ssim / double(p.bench.size());
      blade_ssim += ours / double(p.bench.size());
      nlm_seconds += seconds;
      nlm_cpu += cpu;
    }
    read = read && std::fscanf(pipe, " h %lf", &h) == 1;
    const int rc = pipe != nullptr ? pclose(pipe) : -1;
    if (!read || rc != 0) return state.SkipWithError("python3-opencv not available");
    state.SetIterationTime(blade_seconds);
  }
  for (size_t i = 0; i < p.bench.size(); ++i)
    std::printf("ISO %-5s %-12s blade %.2f dB SSIM %.4f, non-local means %.2f dB SSIM %.4f\n", level.iso,
                p.names[i].c_str(), blade_each[i], blade_ssim_each[i], nlm_each[i], nlm_ssim_each[i]);
  state.counters["levels"] = levels;
  state.counters["psnr_noisy_dB"] = noisy_db;
  state.counters["psnr_blade_dB"] = blade_db;
  state.counters["psnr_nlm_dB"] = nlm_db;
  state.counters["ssim_blade"] = blade_ssim;
  state.counters["ssim_nlm"] = nlm_ssim;
  state.counters["nlm_h"] = h;
  state.counters["blade_s"] = blade_seconds;
  state.counters["nlm_s"] = nlm_seconds;
  state.counters["time_share"] = blade_seconds / nlm_seconds;  // goal: at most 0.1
  // The processor time of all threads: less at the mercy of other work on a shared machine.
  state.counters["blade_cpu_s"] = blade_cpu;
  state.counters["nlm_cpu_s"] = nlm_cpu;
  state.counters["cpu_share"] = blade_cpu / nlm_cpu;
}
BENCHMARK(BM_DenoiseAgainstNonLocalMeans)
    ->ArgName("iso_level")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
