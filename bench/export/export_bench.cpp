// The parts of exporting a 24 MP picture as JPEG quality 80, its render already done: the
// read-back of the rendered texture, the encode on one thread and on the job system's workers,
// the atomic write, and all of them through the Exporter's jobs; then the peak memory of a batch
// of six exports, each with a texture of its own as a render makes one. The wait with the render
// and its goal are export_render_bench's. The picture is a photograph from
// lomiri-wallpapers-16.04 (4352 x 2448) tiled to 6000 x 4000, or a synthetic one without it.
// PM_BENCH_SMALL=1 uses 600 x 400. Runs the GL back end through EGL.
#include <benchmark/benchmark.h>

#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "corvane/common/lma.h"
#include "corvane/gpu/Texture.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/ExportEncoding.h"
#include "pelmora/ExportReadBack.h"
#include "pelmora/Exporter.h"
#include "pelmora/atomic_file.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "platform/gfx/gfx.h"
#include "taglore/ExifWriter.h"

namespace {

using corvane::gpu::Texture;
using corvane::jrs::JobSystem;

bool small() {
  const char *v = std::getenv("PM_BENCH_SMALL");
  return v != nullptr && std::string(v) == "1";
}

// A photograph at its own resolution, or a synthetic picture when there is none.
pelmora::Image make_picture(uint32_t w, uint32_t h) {
  pelmora::Image out = pelmora::Image::allocate(w, h, 8);
  std::ifstream in("/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg", std::ios::binary);
  const std::vector<uint8_t> jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int sw = 0, sh = 0, sub = 0, cs = 0;
  std::vector<uint8_t> src;
  tjhandle tj = tjInitDecompress();
  if (!jpeg.empty() && tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &sw, &sh, &sub, &cs) == 0) {
    src.resize(size_t(sw) * sh * 4);
    if (tjDecompress2(tj, jpeg.data(), jpeg.size(), src.data(), sw, 0, sh, TJPF_RGBX, 0) != 0) src.clear();
  }
  tjDestroy(tj);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t *p = out.row(y) + 4 * x;
      if (src.empty()) {
        p[0] = uint8_t((x * 7 + y * 3) ^ (x >> 3)), p[1] = uint8_t(y * 5 + (x * y >> 9)), p[2] = uint8_t(x + y);
      } else {
        // Tiled, every other copy mirrored, at the photograph's own resolution: a 24 MP photo
        // has that much detail, an enlarged 10 MP one would not.
        const uint32_t tx = x / uint32_t(sw), ty = y / uint32_t(sh);
        uint32_t sx = x % uint32_t(sw), sy = y % uint32_t(sh);
        if (tx & 1) sx = uint32_t(sw) - 1 - sx;
        if (ty & 1) sy = uint32_t(sh) - 1 - sy;
        std::memcpy(p, &src[(size_t(sy) * sw + sx) * 4], 3);
      }
      p[3] = 255;
    }
  return out;
}

// The peak resident size since the last reset, in MiB.
double peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
double current_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct World {
  uint32_t width = small() ? 600 : 6000, height = small() ? 400 : 4000;
  pelmora::Image picture;
  std::unique_ptr<JobSystem> js;
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("pm_bench_export_" + std::to_string(getpid()));
  std::shared_ptr<pelmora::photo::Edit> edit;
  std::shared_ptr<Texture> rendered;  // the one texture of the whole-export runs
  bool fresh_textures = false;        // a texture per export, as renders make them
  bool ok = false;

  World() {
    corvane::memory::lma_init();  // as the program does: large blocks are reused, not mapped anew
    picture = make_picture(width, height);
    bgfx::Init init;
    init.type = bgfx::RendererType::OpenGL;
    init.resolution.width = 16;
    init.resolution.height = 16;
    if (!bgfx::init(init)) return;
    js = std::make_unique<JobSystem>(8);
    js->m_gpu_thread_id = std::this_thread::get_id();
    std::filesystem::create_directories(folder);
    // The photo: a small JPEG with a camera's EXIF, which every export copies.
    taglore::ExifData exif;
    exif.store("Pelmoracam", exif.make);
    exif.store("PX-1", exif.model);
    exif.exposure_time.set({1, 250});
    pelmora::Image tiny = pelmora::Image::allocate(16, 16, 8);
    std::memset(tiny.pixels.get(), 100, tiny.byte_size());
    const std::vector<uint8_t> photo = pelmora::encode_export(tiny, 90, taglore::write_exif_app1(exif)).value();
    std::ofstream(folder / "photo.jpg", std::ios::binary)
        .write(reinterpret_cast<const char *>(photo.data()), std::streamsize(photo.size()));
    edit = std::make_shared<pelmora::photo::Edit>(std::make_shared<pelmora::photo::Photo>(folder / "photo.jpg"));
    rendered = texture();
    ok = true;
  }
  ~World() {
    rendered.reset();
    edit.reset();
    if (js) {
      pump([&] { return js->launched_count() == js->finished_count(); });
      js->shutdown();
      js.reset();
      bgfx::shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::shared_ptr<Texture> texture() {
    JobSystem *j = js.get();
    auto t = std::shared_ptr<Texture>(new Texture, [j](Texture *p) { j->destroy_on_gpu_thread([p] { delete p; }, "Texture"); });
    t->allocate_2d(int32_t(width), int32_t(height), false, bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_RT);
    t->upload_2d(picture.pixels.get());
    bgfx::frame();
    return t;
  }

  template <typename Pred>
  void pump(Pred done) {
    while (!done()) {
      if (js->run_gpu_thread_jobs(10.0f).jobs_run == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      bgfx::frame();
    }
  }

  pelmora::Exporter exporter() {
    pelmora::Exporter::Services services;
    services.job_system = js.get();
    services.render = [this](const std::shared_ptr<pelmora::photo::Edit> &,
                             uint8_t) -> corvane::Result<pelmora::EditRenderHandle> {
      pelmora::EditRenderHandle handle;
      handle.texture = fresh_textures ? texture() : rendered;
      corvane::jrs::ResSlot<corvane::jrs::Signal> slot;
      slot.make_signal("render signal");
      handle.signal = slot.acquire(js.get(), true).first;
      handle.signal.set_ready();
      return handle;
    };
    services.report_error = [](const corvane::Error &e) { fprintf(stderr, "export failed: %s\n", e.to_string().c_str()); };
    return pelmora::Exporter(services);
  }
};

World &world() {
  static World w;
  return w;
}

// Arg 0: the bands one after another; 1: shared by the job system's workers, as an export does.
void BM_EncodeAlone(benchmark::State &state) {
  World &w = world();
  if (!w.ok) return state.SkipWithError("no GL context");
  const pelmora::ParallelFor parallel = state.range(0) ? pelmora::parallel_for_of(*w.js) : pelmora::ParallelFor();
  size_t bytes = 0;
  for (auto _ : state) {
    corvane::Result<std::vector<uint8_t>> jpeg = pelmora::encode_jpeg_8bit(w.picture, 80, {}, parallel);
    if (!jpeg) return state.SkipWithError("encode failed");
    bytes = jpeg.value().size();
    benchmark::DoNotOptimize(jpeg.value().data());
  }
  state.counters["jpeg_MB"] = double(bytes) / 1e6;
  state.counters["MP"] = double(w.width) * w.height / 1e6;
}
BENCHMARK(BM_EncodeAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_ReadBackAlone(benchmark::State &state) {
  World &w = world();
  if (!w.ok) return state.SkipWithError("no GL context");
  for (auto _ : state) {
    corvane::Result<pelmora::Image> image = pelmora::read_back_texture(*w.rendered);
    if (!image) return state.SkipWithError("read-back failed");
  }
}
BENCHMARK(BM_ReadBackAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_WriteAlone(benchmark::State &state) {
  World &w = world();
  if (!w.ok) return state.SkipWithError("no GL context");
  const std::vector<uint8_t> jpeg = pelmora::encode_jpeg_8bit(w.picture, 80).value();
  for (auto _ : state) {
    corvane::Result<corvane::Empty> r = pelmora::write_file_atomically(
        w.folder / "written.jpg", std::string_view(reinterpret_cast<const char *>(jpeg.data()), jpeg.size()));
    if (!r) return state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Queue to file: read-back on the GPU thread, EXIF, encode and write on the workers.
void BM_WholeExport(benchmark::State &state) {
  World &w = world();
  if (!w.ok) return state.SkipWithError("no GL context");
  w.fresh_textures = false;
  pelmora::Exporter exporter = w.exporter();
  pelmora::ExportSettings settings;
  settings.quality = 80;
  for (auto _ : state) {
    pelmora::ExportRef ref = exporter.queue_export(w.edit, w.folder / "whole.jpg", settings);
    w.pump([&] { return ref.state() == corvane::jrs::ResourceState::READY; });
    if (ref.get().is_error()) return state.SkipWithError("export failed");
    exporter.collect_finished();
  }
}
BENCHMARK(BM_WholeExport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Six exports queued at once, each render with its own texture: the peak resident memory
// above what was resident before, beside one export's.
void BM_BatchPeakMemory(benchmark::State &state) {
  World &w = world();
  if (!w.ok) return state.SkipWithError("no GL context");
  const int batch = int(state.range(0));
  w.fresh_textures = true;
  pelmora::Exporter exporter = w.exporter();
  pelmora::ExportSettings settings;
  settings.quality = 80;
  double peak = 0;
  for (auto _ : state) {
    const double before = current_rss_mib();
    reset_peak_rss();
    std::vector<pelmora::ExportRef> refs;
    for (int i = 0; i < batch; ++i)
      refs.push_back(exporter.queue_export(w.edit, w.folder / ("batch" + std::to_string(i) + ".jpg"), settings));
    for (const pelmora::ExportRef &ref : refs)
      w.pump([&] { return ref.state() == corvane::jrs::ResourceState::READY; });
    exporter.collect_finished();
    peak = std::max(peak, peak_rss_mib() - before);
  }
  w.fresh_textures = false;
  state.counters["peak_above_start_MiB"] = peak;
  state.counters["image_MiB"] = double(w.picture.byte_size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BatchPeakMemory)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
