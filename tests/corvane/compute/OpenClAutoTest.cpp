// The real selection left to choose (PM_COMPUTE_API=auto), in a process of its own: the
// runtime keeps the first OpenCL context it made. PoCL's only device is a processor, so
// the pipelines stay on their own processor code.
#include <cstdlib>

#include <gtest/gtest.h>

#include "base/log.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "support/log_capture.h"

namespace corvane {
namespace {

TEST(OpenClAutoTest, AProcessorsOpenClDriverIsLeftToTheCpuCode) {
  ASSERT_STREQ(std::getenv("PM_COMPUTE_API"), "auto");  // set by the test's environment
  unsetenv("HL_OCL_DEVICE_TYPE");
  pm_test::LogCapture halide_lines(log::halide());
  select_compute_api(ComputeAPI::Auto);
  if (selected_compute_api() != int(ComputeAPI::None)) GTEST_SKIP() << "a graphics card's driver is here";
  EXPECT_TRUE(halide_lines.contains("Tried CUDA, but not available."));  // probed first, its failure harmless
  EXPECT_TRUE(halide_lines.contains("Testing OpenCL support for Halide..."));
  EXPECT_TRUE(halide_lines.contains("Tried OpenCL, but not available."));
  EXPECT_EQ(selected_compute_api(), int(ComputeAPI::None));
}

}  // namespace
}  // namespace corvane
