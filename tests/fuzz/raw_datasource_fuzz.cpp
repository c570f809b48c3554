// libFuzzer target: arbitrary bytes through the data-source steps (all three back-ends)
// and the EXIF reader. Any crash, hang or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "corvane/datasource/DataSourceNew.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "pipelines/runtime_error.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "taglore/parse.h"

namespace {

// As the engine does at start: pipeline errors come back as codes, and the
// compute API is chosen (PM_COMPUTE_API, else the processor) before any step runs.
const bool engine_start_up = (corvane::pipelines::install_runtime_error_handler(),
                              corvane::select_compute_api(corvane::ComputeAPI::None), true);

const rawspeed::CameraMetaData *database() {
  static const rawspeed::CameraMetaData meta(PM_SOURCE_DIR "/tests/corvane/datasource/cameras.xml");
  return &meta;
}

// The input as a file the data source can open and map: a memory file, so
// that nothing is left behind however the run ends (a crash included).
class ScratchFile {
 public:
  ScratchFile() : fd_(::memfd_create("pm_fuzz_input", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string &write(const uint8_t *data, size_t size) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
      const ssize_t n = ::pwrite(fd_, data + done, size - done, off_t(done));
      if (n <= 0) std::abort();
      done += size_t(n);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

// The own NEF decoder decodes a strip that ends early as zero bits, by design,
// so a few hundred bytes may ask for hundreds of megapixels: time and memory,
// not a fault, and more than the run's limits allow.
bool small_enough_for_the_own_decoder(const taglore::ParseResult &parsed) {
  if (!parsed.ok()) return true;
  const taglore::ExifData &exif = parsed.data();
  for (uint8_t i = 0; i < std::min<uint8_t>(exif.image_count, taglore::ExifData::MAX_IMAGES); ++i) {
    const taglore::ImageDescriptor &image = exif.images[i];
    if (image.kind == taglore::ImageKind::FULL_RESOLUTION)
      return uint64_t(image.image_width.value) * image.image_height.value <= (uint64_t(1) << 22);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const taglore::ParseResult parsed = taglore::parse_buffer(data, size);

  static ScratchFile scratch;
  const std::string &path = scratch.write(data, size);
  // The decoders are forced: the memory file's name has no extension to choose by.
  for (const char *force : {"rawspeed", "libraw", "corvane"}) {
    if (std::strcmp(force, "corvane") == 0 && !small_enough_for_the_own_decoder(parsed)) continue;
    setenv("PM_FORCE_RAW_DECODER", force, 1);
    corvane::ds::DataSource ds(database(), path);
    (void)corvane::ds::run_all_steps(ds);
  }
  return 0;
}
