/*
 * Routes Halide runtime errors into one process-wide string, so a failing call returns to the
 * test, and prepares the OpenCL tests. Constructing RuntimeErrors installs the hook and keeps the
 * handler it replaced, which the destructor puts back. SetUp skips unless OpenCL is asked for and
 * a device allocation succeeds.
 */
#include "pipeline_test_support.h"

#include <cstdlib>
#include <mutex>

#include <HalideRuntime.h>
#include <HalideRuntimeOpenCL.h>

#include "pipelines/target_choice.h"

namespace pm_test {
namespace {

std::mutex g_mutex;
std::string g_last;
halide_error_handler_t g_previous = nullptr;

void record(void *, const char *msg) {
  std::lock_guard lock(g_mutex);
  g_last = msg != nullptr ? msg : "";
}

}  // namespace

RuntimeErrors::RuntimeErrors() { g_previous = halide_set_error_handler(&record); }
RuntimeErrors::~RuntimeErrors() { halide_set_error_handler(g_previous); }
const std::string &RuntimeErrors::last() const { return g_last; }
void RuntimeErrors::clear() {
  std::lock_guard lock(g_mutex);
  g_last.clear();
}

namespace {
int opencl_only(int count, const uint64_t *words) {
  const uint64_t cuda = uint64_t{1} << halide_target_feature_cuda;
  // Returning 0 reports the features as unusable, so a multi-target pipeline passes over its CUDA
  // code; anything else gets Halide's default check.
  if (count >= 1 && (words[0] & cuda) != 0) return 0;
  return halide_default_can_use_target_features(count, words);
}
}  // namespace

void OpenCLTest::SetUp() {
  const char *api = std::getenv("PM_COMPUTE_API");
  if (api == nullptr || std::string(api) != "OpenCL") GTEST_SKIP() << "runs with PM_COMPUTE_API=OpenCL";
  // The probe: a small device allocation.
  Buffer<uint16_t> probe(8, 8);
  if (probe.device_malloc(halide_opencl_device_interface()) != 0)
    GTEST_SKIP() << "no OpenCL device: " << errors.last();
  halide_set_custom_can_use_target_features(&opencl_only);
  corvane::pipelines::mark_compute_api_selected();
}

}  // namespace pm_test
