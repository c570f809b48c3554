// Decoding a 6000 x 4000 14-bit lossless synthetic NEF to its mosaic: the own
// decoder in each form of its row decoder beside LibRaw's unpack of the same file.
// PM_BENCH_SMALL=1: a 600 x 400 file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <libraw/libraw.h>

#include "NefWriter.h"
#include "corvane/common/cpu_features.h"
#include "corvane/common/file_map.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/datasource/LBP_MappedFile.h"
#include "corvane/datasource/NEFDataSource.h"
#include "pipelines/runtime_error.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "taglore/parse.h"
#include "support/temp_file.h"

namespace {

using corvane::ds::NefDecoderForm;

// Times the project's NEF decoder, once per row decoder form, and LibRaw's unpack on one mapping
// of the same generated file. bench_file() writes, maps and parses that file on its first call and
// hands the same object to later callers, which ask for it before their timed loops. own_decoder()
// checks the processor first and then decodes from the mapping; the LibRaw benchmark opens the
// same bytes. The initializer here runs before main, so the error handler is installed first and
// ComputeAPI::None chosen second, both before a benchmark starts.
const bool engine_start_up = (corvane::pipelines::install_runtime_error_handler(),
                              corvane::select_compute_api(corvane::ComputeAPI::None), true);

bool small() {
  const char *s = std::getenv("PM_BENCH_SMALL");
  return s != nullptr && std::strcmp(s, "1") == 0;
}

// The file, mapped once, and its EXIF record parsed once.
struct BenchFile {
  std::filesystem::path path;
  std::unique_ptr<corvane::ds::LBP_MappedFile> mapped;
  taglore::ExifData exif;
  double megapixels = 0;
};

const BenchFile &bench_file() {
  static const BenchFile file = [] {
    BenchFile f;
    nefwrite::NefParams params;
    params.width = small() ? 600 : 6000;
    params.height = small() ? 400 : 4000;
    params.bits = 14;
    params.kind = nefwrite::NefKind::LOSSLESS;
    // The cast comes first so the product is formed in double: 6000 x 4000 gives 24, the small
    // file 0.24.
    f.megapixels = double(params.width) * params.height * 1e-6;
    // Static so that the TempFile object outlives this lambda: own_decoder passes f.path to a
    // DataSource in each iteration.
    static const pm_bench::TempFile file("pm_bench_nef", ".nef");
    f.path = file.path;
    if (!nefwrite::write_nef_file(params, f.path)) std::abort();
    uint64_t size = 0;
    const void *view = corvane::map_file_read_only(f.path.c_str(), &size);
    if (view == nullptr) std::abort();
    f.mapped = std::make_unique<corvane::ds::LBP_MappedFile>(view, size);
    const taglore::ParseResult parsed = taglore::parse_buffer(f.mapped->data(), f.mapped->size());
    if (!parsed.ok()) std::abort();
    f.exif = parsed.data();
    return f;
  }();
  return file;
}

const rawspeed::CameraMetaData &database() {
  static const rawspeed::CameraMetaData meta(PM_SOURCE_DIR "/tests/corvane/datasource/cameras.xml");
  return meta;
}

void own_decoder(benchmark::State &state, NefDecoderForm form) {
  // PLAIN needs no bits, and a mask combined with 0 equals 0, so that form is never skipped.
  const uint32_t need = form == NefDecoderForm::AVX2    ? uint32_t(corvane::CPU_AVX2)
                        : form == NefDecoderForm::SSE41 ? uint32_t(corvane::CPU_SSE41)
                                                        : 0u;
  if ((corvane::cpu_feature_mask() & need) != need) return state.SkipWithError("processor lacks the instructions");
  const BenchFile &f = bench_file();
  // The DataSource is built and the result freed inside the loop, so both count towards the
  // decoder's time.
  for (auto _ : state) {
    corvane::ds::DataSource ds(&database(), f.exif, f.path);
    auto nef = corvane::ds::nef_decompress(&ds, f.mapped.get(), form);
    if (!nef) state.SkipWithError(nef.error().to_string().c_str());
    benchmark::DoNotOptimize(nef);
  }
  // The library multiplies by the iterations and divides by wall time: 24 megapixels at 100 ms
  // each show as 240 MP/s.
  state.counters["MP/s"] = benchmark::Counter(f.megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Own_Plain(benchmark::State &state) { own_decoder(state, NefDecoderForm::PLAIN); }
void BM_Own_SSE41(benchmark::State &state) { own_decoder(state, NefDecoderForm::SSE41); }
void BM_Own_AVX2(benchmark::State &state) { own_decoder(state, NefDecoderForm::AVX2); }

// Only the unpack is timed: LibRaw's parsing of the file stays outside.
void BM_LibRaw_Unpack(benchmark::State &state) {
  const BenchFile &f = bench_file();
  for (auto _ : state) {
    state.PauseTiming();
    auto p = std::make_unique<LibRaw>();
    if (p->open_buffer(const_cast<uint8_t *>(f.mapped->data()), size_t(f.mapped->size())) != LIBRAW_SUCCESS)
      state.SkipWithError("LibRaw cannot open the file");
    state.ResumeTiming();
    if (p->unpack() != LIBRAW_SUCCESS) state.SkipWithError("LibRaw cannot unpack the file");
    benchmark::DoNotOptimize(p->imgdata.rawdata.raw_image);
    // Freeing is kept out of the time. The timer must run again afterwards, because the loop stops
    // it itself when it ends.
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_Own_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Own_SSE41)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Own_AVX2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibRaw_Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();
