// libFuzzer target: arbitrary bytes through the data-source steps (both back-ends)
// and the EXIF reader. Any crash, hang or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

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

std::string scratch_path() {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/pm_fuzz_" + std::to_string(::getpid()) + ".dng";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  (void)taglore::parse_buffer(data, size);

  static const std::string path = scratch_path();
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  }
  for (const char *force : {"rawspeed", "libraw"}) {
    setenv("PM_FORCE_RAW_DECODER", force, 1);
    corvane::ds::DataSource ds(database(), path);
    (void)corvane::ds::run_all_steps(ds);
  }
  return 0;
}
