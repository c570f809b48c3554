// The real selection with PM_COMPUTE_API=OpenCL: PoCL's device is probed and a
// pipeline runs on it through the program's own device-memory entry points.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "corvane/common/halide_buffer.h"
#include "base/log.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/jrs/JobSystem.h"
#include "pipelines/entry_points.h"
#include "pipelines/generated_variants.h"
#include "support/log_capture.h"

namespace corvane {
namespace {

TEST(OpenClSelectionTest, SelectsOpenClAndRunsAPipelineOnIt) {
  ASSERT_STREQ(std::getenv("PM_COMPUTE_API"), "OpenCL");  // set by the test's environment
  detail::reset_compute_api_selection();  // the selection runs once per process
  jrs::JobSystem js(2);
  // Parallel loops of the pipelines run on js from here. The earlier handler is kept for the last
  // line, because js is destroyed at the end of this test.
  const halide_do_par_for_t previous = halide_set_custom_do_par_for(&jrs::JobSystem::halide_do_par_for);
  pm_test::LogCapture lines(*spdlog::default_logger());
  pm_test::LogCapture halide_lines(log::halide());
  select_compute_api(ComputeAPI::Auto);
  EXPECT_TRUE(halide_lines.contains("Disabled CUDA as Compute API."));
  ASSERT_EQ(selected_compute_api(), int(ComputeAPI::OpenCL)) << "PoCL's device was refused";
  EXPECT_TRUE(lines.contains("Selected compute API: OpenCL"));
  EXPECT_EQ(compute_api_crop_alignment(int(ComputeAPI::OpenCL)), 4096);
  EXPECT_TRUE(js.halide_has_device.load());

  const int w = 64, h = 48;
  HalideBuffer<uint16_t, 3> input(w, h, 3);
  input.allocate_host();
  // The product is taken in 64 bits and bits 16 to 31 are kept, so neighbours differ widely: 0,
  // 40503, 15470. A sample read from the wrong place then shows in the output.
  for (uint64_t i = 0; i < input.element_count(); ++i) input.data()[i] = uint16_t((i * 2654435761u) >> 16);
  // Tells Halide that the host copy is the newer one, so it is uploaded before the device reads
  // it.
  input.set_host_dirty(true);

  // 35 x 23 out of 64 x 48: the scale is no whole number and differs between the axes.
  HalideBuffer<uint16_t, 3> on_gpu(w / 2 + 3, h / 2 - 1, 3), on_cpu(w / 2 + 3, h / 2 - 1, 3);
  on_gpu.allocate_host();
  on_cpu.allocate_host();
  ASSERT_EQ(corvane_bilinear_resizer_u16(&input, &on_gpu), 0);
  EXPECT_TRUE(on_gpu.owns_device_memory()) << "the device allocation came through halide_device_malloc";
  EXPECT_TRUE(on_gpu.device_dirty());
  // Until this copy the result is only in device memory, while data() reads host memory.
  ASSERT_EQ(on_gpu.copy_to_host(nullptr), 0);
  // The reference runs on the processor from the same input, and the device's result must equal it
  // bit for bit.
  ASSERT_EQ(corvane_bilinear_resizer_u16__baseline(&input, &on_cpu), 0);
  int mismatches = 0;
  for (uint64_t i = 0; i < on_cpu.element_count(); ++i) mismatches += on_gpu.data()[i] != on_cpu.data()[i];
  EXPECT_EQ(mismatches, 0);
  halide_set_custom_do_par_for(previous);
}

}  // namespace
}  // namespace corvane
