/*
 * Checks how one compute API is chosen for the process, and how device memory is allocated and
 * released through the Halide entry points. The selection tests replace the CUDA and OpenCL
 * interfaces with fakes that count probes and can fail on request. The choice is kept in
 * process-wide state and made once, so each test resets it before selecting. The memory tests put
 * a counting implementation behind a real interface table and follow the ownership flag on the
 * buffer. Both groups touch the runtime's global error handler.
 */
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <HalideRuntimeOpenCL.h>
#include <gtest/gtest.h>

#include "corvane/common/halide_buffer.h"
#include "base/log.h"
#include "corvane/compute/ComputeApi.h"
#include "corvane/compute/DeviceMemory.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "support/log_capture.h"

namespace corvane {
namespace {

TEST(ComputeApiTest, NamesAreReadWithoutRegardToCase) {
  struct Case {
    const char *text;
    ComputeAPI api;
  };
  // An empty name and "cpu" both mean no API at all, which differs from "auto".
  for (Case c : {Case{"opencl", ComputeAPI::OpenCL}, Case{"OPENCL", ComputeAPI::OpenCL}, Case{"cl", ComputeAPI::OpenCL},
                 Case{"auto", ComputeAPI::Auto}, Case{"cuda", ComputeAPI::CUDA}, Case{"vk", ComputeAPI::Vulkan},
                 Case{"Vulkan", ComputeAPI::Vulkan}, Case{"mtl", ComputeAPI::Metal}, Case{"direct3d", ComputeAPI::D3D12},
                 Case{"", ComputeAPI::None}, Case{"cpu", ComputeAPI::None}, Case{"NONE", ComputeAPI::None}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_compute_api(c.text), c.api);
  }
  pm_test::LogCapture lines(log::halide());
  // Unlike an empty name, an unknown one falls back to automatic choice and leaves a log line, so
  // a misspelling doesn't switch the graphics card off.
  EXPECT_EQ(parse_compute_api("open cl"), ComputeAPI::Auto);
  EXPECT_TRUE(lines.contains("Compute API value passed 'open cl' is not understood."));
}

// Stand-ins for the runtime's CUDA and OpenCL interfaces.
struct FakeDevice {
  int result = 0;  // of the compute-capability query
  int major = 0;
  int probes = 0;
  const char *runtime_error = nullptr;  // reported through the runtime while probing
};
FakeDevice g_fake_cuda, g_fake_opencl;

// The interface takes a plain function pointer that can't carry state, so the fake to use is a
// template argument. That gives two separate functions, each tied to its own global.
template <FakeDevice *D>
int fake_capability(void *user_context, int *major, int *minor) {
  ++D->probes;
  // The error is raised through the runtime from inside the probe. Halide's default handler would
  // abort the program, so the selection must have put its own handler in place by then.
  if (D->runtime_error) halide_error(user_context, D->runtime_error);
  *major = D->major;
  *minor = 5;
  return D->result;
}

halide_device_interface_t make_interface(int (*capability)(void *, int *, int *)) {
  halide_device_interface_t i{};
  i.compute_capability = capability;
  return i;
}
const halide_device_interface_t k_fake_cuda = make_interface(&fake_capability<&g_fake_cuda>);
const halide_device_interface_t k_fake_opencl = make_interface(&fake_capability<&g_fake_opencl>);

// Feature bits are packed 64 to a word. This gives the first word, so it holds for features
// numbered below 64; callers leave the second word at 0.
uint64_t feature_word(halide_target_feature_t f) { return uint64_t(1) << f; }

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake_cuda = {};
    g_fake_opencl = {};
    // The variable overrides the API asked for in code, so a value from the surrounding shell
    // would change the results.
    unsetenv("PM_COMPUTE_API");
    detail::reset_compute_api_selection();
  }
  // Left at None rather than removed, so a later selection in this process that reads it stays on
  // the CPU.
  void TearDown() override { setenv("PM_COMPUTE_API", "None", 1); }

  void select(ComputeAPI requested) { detail::select_compute_api_from(requested, &k_fake_cuda, &k_fake_opencl); }
  // Asks the hook about one feature alone. A nonzero answer means that code needing it may run.
  static bool allows(halide_target_feature_t f) {
    const uint64_t words[2] = {feature_word(f), 0};
    return can_use_target_features_hook(2, words) != 0;
  }
};

TEST_F(SelectionTest, FirstWorkingApiInTableOrderWinsAndLaterOnesAreNotProbed) {
  g_fake_cuda.major = 8;
  g_fake_opencl.major = 3;
  pm_test::LogCapture lines(*spdlog::default_logger());
  select(ComputeAPI::Auto);
  EXPECT_EQ(selected_compute_api(), int(ComputeAPI::CUDA));
  EXPECT_EQ(selected_compute_api_device_interface(), &k_fake_cuda);
  EXPECT_EQ(g_fake_opencl.probes, 0);
  // OpenCL would have worked here; it reads as unsupported because it was never probed.
  EXPECT_FALSE(compute_api_entry(int(ComputeAPI::OpenCL)).supported);
  EXPECT_EQ(compute_api_crop_alignment(int(ComputeAPI::CUDA)), 1);
  EXPECT_TRUE(lines.contains("Pelmora compiled with support for: CUDA OpenCL"));
  EXPECT_TRUE(lines.contains("Selected compute API: CUDA"));
  EXPECT_TRUE(allows(halide_target_feature_cuda));
  EXPECT_FALSE(allows(halide_target_feature_opencl));
}

TEST_F(SelectionTest, AFailingProbeFallsThroughWithoutEndingTheProgram) {
  // The probe fails in both ways at once, with a runtime error message and with a nonzero result.
  // Each has to show up in the log before OpenCL is tried.
  g_fake_cuda.result = -1;
  g_fake_cuda.runtime_error = "no driver";
  g_fake_opencl.major = 1;
  // The runtime has no call that only reads the handler. Setting one returns the previous one, so
  // it is swapped out and put straight back.
  halide_error_handler_t before = halide_set_error_handler(nullptr);
  halide_set_error_handler(before);
  pm_test::LogCapture halide_lines(log::halide());
  select(ComputeAPI::Auto);
  EXPECT_EQ(selected_compute_api(), int(ComputeAPI::OpenCL));
  // The crop alignment depends on the API: 4096 for OpenCL, against 1 for CUDA.
  EXPECT_EQ(compute_api_crop_alignment(int(ComputeAPI::OpenCL)), 4096);
  EXPECT_EQ(compute_api_entry(int(ComputeAPI::CUDA)).error_code, -1);
  EXPECT_TRUE(halide_lines.contains("[CUDA] Halide Runtime Error: no driver"));
  EXPECT_TRUE(halide_lines.contains("Halide CUDA device error_code: -1"));
  EXPECT_TRUE(halide_lines.contains("Tried CUDA, but not available."));
  EXPECT_EQ(halide_set_error_handler(before), before);  // the previous handler is back
  EXPECT_FALSE(allows(halide_target_feature_cuda));
  EXPECT_TRUE(allows(halide_target_feature_opencl));
}

// The choice is made once: a second call, even one asking for another API,
// and two calls racing each other probe nothing more and change nothing.
TEST_F(SelectionTest, OnlyTheFirstSelectionRuns) {
  g_fake_cuda.major = 8;
  g_fake_opencl.major = 3;
  select(ComputeAPI::Auto);
  ASSERT_EQ(selected_compute_api(), int(ComputeAPI::CUDA));
  {
    pm_test::LogCapture lines(*spdlog::default_logger());
    // Without the once-only rule this request would turn CUDA off. The missing start-up line shows
    // that the second call ends before it logs the supported APIs.
    select(ComputeAPI::OpenCL);  // would disable CUDA and select OpenCL
    EXPECT_EQ(selected_compute_api(), int(ComputeAPI::CUDA));
    EXPECT_FALSE(compute_api_entry(int(ComputeAPI::CUDA)).disabled);
    EXPECT_TRUE(allows(halide_target_feature_cuda));
    EXPECT_FALSE(lines.contains("Pelmora compiled with support for"));
  }
  EXPECT_EQ(g_fake_cuda.probes, 1);
  EXPECT_EQ(g_fake_opencl.probes, 0);

  detail::reset_compute_api_selection();
  // CUDA now answers with result 0 but major version 0, which counts as not available. Whichever
  // thread gets there first must therefore probe both APIs, once each, and the other thread must
  // add nothing.
  g_fake_cuda = {};
  g_fake_opencl = {};
  g_fake_opencl.major = 3;
  std::thread racing([&] { select(ComputeAPI::Auto); });
  select(ComputeAPI::Auto);
  racing.join();
  EXPECT_EQ(selected_compute_api(), int(ComputeAPI::OpenCL));
  EXPECT_EQ(g_fake_cuda.probes, 1);
  EXPECT_EQ(g_fake_opencl.probes, 1);
}

TEST_F(SelectionTest, RequestsThatLeaveOnlyTheCpu) {
  struct Case {
    const char *env;  // null: unset
    ComputeAPI requested;
  };
  // "vk" overrides "CUDA"; Vulkan, Metal and D3D12 have no interface here.
  for (Case c : {Case{"vk", ComputeAPI::CUDA}, Case{nullptr, ComputeAPI::None}, Case{"None", ComputeAPI::Auto},
                 Case{nullptr, ComputeAPI::Metal}}) {
    SCOPED_TRACE(c.env ? c.env : "(unset)");
    detail::reset_compute_api_selection();
    // The values are result and major version, so both fakes would succeed if asked. Zero probes
    // then proves that the request ruled them out, not a failed device.
    g_fake_cuda = {0, 8};
    g_fake_opencl = {0, 2};
    if (c.env) setenv("PM_COMPUTE_API", c.env, 1);
    else unsetenv("PM_COMPUTE_API");
    pm_test::LogCapture halide_lines(log::halide());
    pm_test::LogCapture lines(*spdlog::default_logger());
    select(c.requested);
    EXPECT_EQ(selected_compute_api(), int(ComputeAPI::None));
    EXPECT_EQ(selected_compute_api_device_interface(), nullptr);
    EXPECT_EQ(g_fake_cuda.probes + g_fake_opencl.probes, 0);
    EXPECT_TRUE(halide_lines.contains(
        "No compatible compute API found. All computations will happen on CPU and will be slower than intended!"));
    EXPECT_FALSE(lines.contains("Selected compute API:"));
    EXPECT_FALSE(allows(halide_target_feature_cuda));
    EXPECT_FALSE(allows(halide_target_feature_opencl));
  }
}

// Left to choose, OpenCL may take a graphics card or an accelerator, not a processor's
// driver; asked for by name, or with the runtime's own variable set, any device.
TEST_F(SelectionTest, OpenClDeviceTypeFollowsTheRequest) {
  struct Case {
    ComputeAPI requested;
    const char *variable;  // HL_OCL_DEVICE_TYPE; null: unset
    const char *device_type;
  };
  for (Case c : {Case{ComputeAPI::Auto, nullptr, "gpu,acc"}, Case{ComputeAPI::OpenCL, nullptr, ""},
                 Case{ComputeAPI::Auto, "cpu", "cpu"}}) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + " " + std::to_string(int(c.requested)));
    // The choice is made once, so without a reset the later cases would only see the first one's
    // outcome.
    detail::reset_compute_api_selection();
    if (c.variable) setenv("HL_OCL_DEVICE_TYPE", c.variable, 1);
    else unsetenv("HL_OCL_DEVICE_TYPE");
    // The CUDA fake keeps the zero version from SetUp, so automatic choice moves on to OpenCL.
    g_fake_opencl.major = 3;
    select(c.requested);
    EXPECT_EQ(selected_compute_api(), int(ComputeAPI::OpenCL));
    EXPECT_STREQ(halide_opencl_get_device_type(nullptr), c.device_type);
  }
  // SetUp clears PM_COMPUTE_API but not this variable, so it has to be removed here.
  unsetenv("HL_OCL_DEVICE_TYPE");
}

TEST_F(SelectionTest, CpuVariantsAreLeftToTheRuntimesOwnTest) {
  select(ComputeAPI::None);
  // A feature that belongs to no compute API. Even with the CPU selected, the hook must pass it on
  // and return the runtime's own answer, which is yes.
  const uint64_t baseline[2] = {feature_word(halide_target_feature_no_runtime), 0};
  EXPECT_EQ(can_use_target_features_hook(2, baseline), halide_default_can_use_target_features(2, baseline));
  EXPECT_NE(can_use_target_features_hook(2, baseline), 0);
}

TEST(SelectionDeathTest, AskingBeforeTheSelectionIsFatal) {
  // This style runs the test program afresh for the child process, which matters because earlier
  // tests have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The reset happens in the child, so the parent's selection is untouched. Asking with no
  // selection made must abort, not quietly answer "none".
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        detail::reset_compute_api_selection();
        (void)selected_compute_api();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

// A device implementation that counts its calls.
struct FakeImpl {
  int mallocs = 0, frees = 0;
  int malloc_result = 0, free_result = 0;
};
FakeImpl g_impl;
void no_module() {}
int fake_malloc(void *, halide_buffer_t *buf) {
  ++g_impl.mallocs;
  // A nonzero handle is what marks the buffer as having device memory. On failure it stays 0, as a
  // real allocation would leave it.
  if (g_impl.malloc_result == 0) buf->device = 0x1234;
  return g_impl.malloc_result;
}
int fake_free(void *, halide_buffer_t *buf) {
  ++g_impl.frees;
  if (g_impl.free_result == 0) buf->device = 0;
  return g_impl.free_result;
}
// The first two slots are the module hooks, which have nothing to do here; the last two do the
// counting.
const DeviceInterfaceImpl k_impl{&no_module, &no_module, &fake_malloc, &fake_free};
halide_device_interface_t make_device(const DeviceInterfaceImpl *impl) {
  halide_device_interface_t i{};
  // A call through the table goes to the public entry points, and these find the fakes through the
  // impl pointer. The checks and the ownership flag are thus exercised on the way.
  i.device_malloc = &halide_device_malloc;
  i.device_free = &halide_device_free;
  i.impl = reinterpret_cast<const halide_device_interface_impl_t *>(impl);
  return i;
}
const halide_device_interface_t k_device = make_device(&k_impl);
// Shares the implementation with the first table but has its own address, so it must be treated as
// a different interface.
const halide_device_interface_t k_other_device = make_device(&k_impl);

std::vector<std::string> g_runtime_errors;
void capture_runtime_error(void *, const char *message) { g_runtime_errors.emplace_back(message); }

TEST(DeviceMemoryTest, MallocAndFreeCases) {
  // The error cases below report through the runtime. Recording the messages keeps the default
  // handler from ending the test program.
  halide_error_handler_t previous = halide_set_error_handler(&capture_runtime_error);
  struct Case {
    const char *name;
    uint64_t device;
    const halide_device_interface_t *current;
    uint64_t flags;
    const halide_device_interface_t *target;
    int malloc_result;
    int expected;
    int mallocs;
  };
  // A case's mallocs value says whether the implementation may be reached. The inconsistent
  // buffers are refused before that, and the implementation's own code, -3 here, is replaced by
  // the general allocation error.
  const Case cases[] = {
      {"fresh allocation", 0, nullptr, 0, &k_device, 0, 0, 1},
      {"already there on the same interface", 0x99, &k_device, 0, &k_device, 0, 0, 0},
      {"another interface", 0x99, &k_device, 0, &k_other_device, 0, halide_error_code_incompatible_device_interface, 0},
      {"implementation fails", 0, nullptr, 0, &k_device, -3, halide_error_code_device_malloc_failed, 1},
      {"device without interface", 0x99, nullptr, 0, &k_device, 0, halide_error_code_no_device_interface, 0},
      {"interface without device", 0, &k_device, 0, &k_device, 0, halide_error_code_device_interface_no_device, 0},
      {"host and device dirty", 0, nullptr, halide_buffer_flag_host_dirty | halide_buffer_flag_device_dirty, &k_device,
       0, halide_error_code_host_and_device_dirty, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_impl = {};
    g_impl.malloc_result = c.malloc_result;
    g_runtime_errors.clear();
    halide_buffer_t buf{};
    buf.device = c.device;
    buf.device_interface = c.current;
    buf.flags = c.flags;
    EXPECT_EQ(halide_device_malloc(nullptr, &buf, c.target), c.expected);
    EXPECT_EQ(g_impl.mallocs, c.mallocs);
    // Ownership is set only when this call did the allocating. Finding memory already there is a
    // success too, but the buffer must not claim it, or it would later free what it doesn't own.
    EXPECT_EQ((buf.flags & k_buffer_owns_device_memory) != 0, c.expected == 0 && c.mallocs == 1);
    if (c.expected == halide_error_code_incompatible_device_interface) {
      ASSERT_EQ(g_runtime_errors.size(), 1u);
      EXPECT_EQ(g_runtime_errors[0], "halide_device_malloc doesn't support switching interfaces\n");
    }
  }
  EXPECT_EQ(halide_device_malloc(nullptr, nullptr, &k_device), halide_error_code_buffer_is_null);

  // Free: failure keeps the ownership bit; success clears it with the dirty bit.
  for (int free_result : {-5, 0}) {
    g_impl = {};
    g_impl.free_result = free_result;
    halide_buffer_t buf{};
    ASSERT_EQ(halide_device_malloc(nullptr, &buf, &k_device), 0);
    // The fake allocation fills in the handle only. Freeing finds the implementation through the
    // buffer's interface, so it is set by hand.
    buf.device_interface = &k_device;
    buf.set_device_dirty(true);
    EXPECT_EQ(halide_device_free(nullptr, &buf), free_result == 0 ? 0 : halide_error_code_device_free_failed);
    // After a failed free the memory still exists, so the buffer must go on owning it. The
    // implementation is called once either way.
    EXPECT_EQ((buf.flags & k_buffer_owns_device_memory) != 0, free_result != 0);
    EXPECT_EQ(g_impl.frees, 1);
  }
  halide_set_error_handler(previous);
}

// The owning buffer goes through the same entry points via the interface table.
TEST(DeviceMemoryTest, ImageBufferOwnsWhatTheEntryPointAllocated) {
  g_impl = {};
  {
    HalideBuffer<uint16_t, 3> buffer(8, 8, 3);
    ASSERT_EQ(buffer.device_malloc(&k_device, false, nullptr), 0);
    // Needed before the scope closes, since the destructor frees through this pointer. The counts
    // are read after the block, when that one free must have happened.
    buffer.device_interface = &k_device;
    EXPECT_TRUE(buffer.owns_device_memory());
  }
  EXPECT_EQ(g_impl.mallocs, 1);
  EXPECT_EQ(g_impl.frees, 1);
}

}  // namespace
}  // namespace corvane
