// The crash handlers with the OpenCL compute API chosen (PoCL's device): its driver and the
// driver's compiler install handlers for the crash signals, which the program puts back.
#include <cctype>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "corvane/compute/Halide_GPU_Selector.h"
#include "crash_run.h"

namespace {

class CrashHandlerOpenClTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_STREQ(std::getenv("PM_COMPUTE_API"), "OpenCL");
    corvane::select_compute_api(corvane::ComputeAPI::Auto);
    if (corvane::selected_compute_api() != int(corvane::ComputeAPI::OpenCL)) GTEST_SKIP() << "no OpenCL device";
  }
};

// Each was lost with the driver's handlers in place: a division by zero was skipped, an
// assertion ended without a report and a signal sent by another process was swallowed.
TEST_P(CrashHandlerOpenClTest, LeavesAReport) { pelmora_test::expect_report(pelmora_test::crash_case(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Faults, CrashHandlerOpenClTest, testing::Values("segv", "fpe", "assert", "sent", "worker"),
                         [](const testing::TestParamInfo<std::string> &info) {
                           std::string name = info.param;
                           for (char &ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
