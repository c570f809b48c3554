/*
 * Checks how HalideBuffer lays out its dimensions, obtains and releases host and device memory,
 * and passes ownership on through crops and moves. Device calls go to a fake interface whose
 * static counters and preset results the tests read and set, so the fixture resets them before
 * each test. Recoverable device errors are compared as return codes, while misuse runs in child
 * processes that must die with a given message. One test at the end covers MemoryBuffer, which
 * owns a plain aligned block.
 */
#include "corvane/common/halide_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "corvane/common/memory_buffer.h"

namespace {

using corvane::HalideBuffer;

// A device that lives in host memory, counting what the buffer asks of it.
struct FakeDevice {
  // A non-zero value makes device_malloc return it before it touches the buffer. The attempt is
  // still counted in mallocs. crop_result does the same for device_crop.
  static inline int malloc_result = 0;
  static inline int crop_result = 0;
  static inline int mallocs = 0;
  static inline int frees = 0;
  static inline int copies = 0;
  static inline int released_crops = 0;
  // Starts at 1 because a device handle of 0 means no device memory. reset() leaves it alone, so
  // handles keep differing from test to test.
  static inline uint64_t next_handle = 1;

  static int device_malloc(void *, halide_buffer_t *b, const halide_device_interface_t *iface) {
    ++mallocs;
    if (malloc_result != 0) return malloc_result;
    b->device = next_handle++;
    b->device_interface = iface;
    return 0;
  }
  static int device_free(void *, halide_buffer_t *b) {
    ++frees;
    b->device = 0;
    b->device_interface = nullptr;
    return 0;
  }
  static int copy_to_host(void *, halide_buffer_t *b) {
    ++copies;
    // Writes four bytes whatever the buffer's size, so a test that copies needs at least that much
    // host memory.
    std::memset(b->host, 0x5A, 4);
    b->set_device_dirty(false);
    return 0;
  }
  static int device_crop(void *, const halide_buffer_t *src, halide_buffer_t *dst) {
    if (crop_result != 0) return crop_result;
    // The offset lets a test tell that the handle came from this call and was not just copied from
    // the parent.
    dst->device = src->device + 1000;
    return 0;
  }
  static int device_release_crop(void *, halide_buffer_t *b) {
    ++released_crops;
    b->device = 0;
    return 0;
  }
  // The table is static because buffers keep a pointer to it until they release their device
  // memory. Entries not set here stay null.
  static const halide_device_interface_t *interface() {
    static const halide_device_interface_t iface = [] {
      halide_device_interface_t i{};
      i.device_malloc = &FakeDevice::device_malloc;
      i.device_free = &FakeDevice::device_free;
      i.copy_to_host = &FakeDevice::copy_to_host;
      i.device_crop = &FakeDevice::device_crop;
      i.device_release_crop = &FakeDevice::device_release_crop;
      return i;
    }();
    return &iface;
  }
  static void reset() { malloc_result = crop_result = mallocs = frees = copies = released_crops = 0; }
};

// The fake's state is shared by the whole process, so a result or count left by one test would
// otherwise reach the next.
class HalideBufferTest : public testing::Test {
 protected:
  void SetUp() override { FakeDevice::reset(); }
};

TEST_F(HalideBufferTest, NewBuffersArePlanarWithoutMemory) {
  HalideBuffer<uint16_t, 3> b(100, 50, 3);
  EXPECT_EQ(b.dimensions, 3);
  EXPECT_EQ(b.dim, &b.shape(0));
  // Strides count elements, not bytes: 1 along a row, 100 per row and 100 * 50 = 5000 per plane.
  EXPECT_EQ(b.dim[0].stride, 1);
  EXPECT_EQ(b.dim[1].stride, 100);
  EXPECT_EQ(b.dim[2].stride, 5000);
  EXPECT_EQ(b.element_count(), 15000u);
  EXPECT_EQ(b.host, nullptr);
  EXPECT_EQ(b.flags, 0u);
  EXPECT_EQ(b.type, halide_type_t(halide_type_uint, 16, 1));
  EXPECT_EQ(static_cast<halide_buffer_t *>(&b), b.raw());

  EXPECT_EQ((HalideBuffer<float, 2>(4, 4).type), halide_type_t(halide_type_float, 32, 1));
  EXPECT_EQ((HalideBuffer<double, 2>(4, 4).type), halide_type_t(halide_type_float, 64, 1));
  EXPECT_EQ((HalideBuffer<uint64_t, 1>(4).type), halide_type_t(halide_type_uint, 64, 1));
  // A zero extent still gets one element.
  HalideBuffer<float, 2> unshaped;
  EXPECT_EQ(unshaped.dim[1].extent, 0);
  EXPECT_EQ(unshaped.element_count(), 1u);
  HalideBuffer<float, 2> empty(0, 7);
  EXPECT_EQ(empty.element_count(), 1u);
  empty.allocate_host();
  EXPECT_NE(empty.host, nullptr);
}

TEST_F(HalideBufferTest, AllocateCopiesTheKindsOfMemoryOfLike) {
  // The first argument serves as a model: it has neither host nor device memory, so the call
  // succeeds without allocating.
  HalideBuffer<uint16_t, 2> nothing(8, 8);
  HalideBuffer<uint16_t, 2> b(8, 8);
  EXPECT_EQ(b.allocate(nothing, false), 0);
  EXPECT_EQ(b.host, nullptr);
  EXPECT_EQ(FakeDevice::mallocs, 0);

  HalideBuffer<uint16_t, 2> host_only(8, 8);
  host_only.allocate_host();
  EXPECT_EQ(b.allocate(host_only, false), 0);
  ASSERT_NE(b.host, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.host) % 128, 0u);
  EXPECT_TRUE(b.owns_host_memory());

  // if_missing keeps an existing device allocation and still adds host memory.
  HalideBuffer<uint16_t, 2> both(8, 8);
  both.allocate_host();
  ASSERT_EQ(both.device_malloc(FakeDevice::interface(), false, nullptr), 0);
  HalideBuffer<uint16_t, 2> on_device(8, 8);
  ASSERT_EQ(on_device.device_malloc(FakeDevice::interface(), false, nullptr), 0);
  const uint64_t handle = on_device.device;
  EXPECT_EQ(on_device.allocate(both, true), 0);
  EXPECT_EQ(on_device.device, handle);
  EXPECT_NE(on_device.host, nullptr);
  // The two allocations are the explicit ones above. allocate() added none, since the handle was
  // already there.
  EXPECT_EQ(FakeDevice::mallocs, 2);

  // A device error comes back unchanged and nothing else happens.
  FakeDevice::malloc_result = -16;
  HalideBuffer<uint16_t, 2> failing(8, 8);
  EXPECT_EQ(failing.allocate(both, false), -16);
  // The model has host memory too, yet none was allocated here. The device part therefore comes
  // first, and its failure ends the call.
  EXPECT_EQ(failing.host, nullptr);
  EXPECT_FALSE(failing.owns_device_memory());

  // A plain struct copy that shares the handles but owns nothing. With a device handle and no
  // interface there is nothing to call, and the code returned differs from the -16 that is still
  // set.
  halide_buffer_t malformed = *both.raw();
  malformed.device_interface = nullptr;
  EXPECT_EQ(failing.allocate(malformed, false), halide_error_code_no_device_interface);
}

TEST_F(HalideBufferTest, DestructionReleasesOwnedDeviceMemory) {
  {
    HalideBuffer<float, 1> b(16);
    ASSERT_EQ(b.device_malloc(FakeDevice::interface(), false, nullptr), 0);
    EXPECT_TRUE(b.owns_device_memory());
    EXPECT_TRUE(b.has_device_buffer());
    // With the second argument true, an existing allocation counts as success. With false the same
    // call is fatal, as the misuse table below shows.
    EXPECT_EQ(b.device_malloc(FakeDevice::interface(), true, nullptr), 0);  // already there
    EXPECT_EQ(FakeDevice::mallocs, 1);
    const corvane::MemoryUsage u = corvane::memory_usage(b);
    EXPECT_EQ(u.host_bytes, sizeof(b));
    // 16 floats of 4 bytes. The host side counts just the object itself, as no host memory was
    // allocated.
    EXPECT_EQ(u.device_bytes, 64u);
  }
  EXPECT_EQ(FakeDevice::frees, 1);
}

TEST_F(HalideBufferTest, CropMovesHostByTheStridesOfItsStart) {
  HalideBuffer<uint16_t, 3> b(100, 50, 3);
  b.allocate_host();
  {
    HalideBuffer<uint16_t, 3> view = b.cropped({{{10, 30}, {20, 10}, {0, 3}}});
    // host is a byte pointer, so the 10 + 2000 elements are doubled for uint16_t, which gives 4020
    // bytes. The strides stay those of the parent.
    EXPECT_EQ(view.host - b.host, (10 * 1 + 20 * 100) * 2);
    EXPECT_EQ(view.dim, &view.shape(0));
    EXPECT_EQ(view.dim[0].min, 10);
    EXPECT_EQ(view.dim[1].extent, 10);
    EXPECT_EQ(view.dim[1].stride, 100);
    EXPECT_FALSE(view.owns_host_memory());
    EXPECT_EQ(corvane::memory_usage(view).host_bytes, sizeof(view));
    // A crop of a crop moves relative to its parent's mins.
    HalideBuffer<uint16_t, 3> inner = view.cropped({{{12, 4}, {20, 2}, {1, 1}}});
    // x moves from 10 to 12, y stays at 20 and the plane goes from 0 to 1. That is 2 + 5000
    // elements, or 10004 bytes.
    EXPECT_EQ(inner.host - view.host, (2 + 5000) * 2);
  }
  b.data()[0] = 3;  // the parent's memory survived its views
  // The owner is charged for the 30000 bytes of pixels, while a view counts just its own object,
  // so nothing is counted twice.
  EXPECT_EQ(corvane::memory_usage(b).host_bytes, sizeof(b) + 15000 * 2);
}

TEST_F(HalideBufferTest, CropOfADeviceBufferAsksTheDeviceAndOwnsNothing) {
  HalideBuffer<float, 2> b(64, 64);
  ASSERT_EQ(b.device_malloc(FakeDevice::interface(), false, nullptr), 0);
  {
    HalideBuffer<float, 2> view = b.cropped({{{0, 32}, {0, 32}}});
    EXPECT_EQ(view.device, b.device + 1000);
    EXPECT_FALSE(view.owns_device_memory());
    // The move must empty the source. Both objects end with this scope, and a handle left in view
    // would be released a second time.
    HalideBuffer<float, 2> moved(std::move(view));
  }
  EXPECT_EQ(FakeDevice::frees, 0);
  // The crop's own handle (an OpenCL sub-buffer) goes back exactly once.
  EXPECT_EQ(FakeDevice::released_crops, 1);
}

TEST_F(HalideBufferTest, MovesTakeOverOwnershipAndLeaveTheSourceEmpty) {
  // Taken as a baseline, since the test cares just about the change. A moved-from object still
  // counts until it is destroyed, hence the 2 below.
  const int32_t before = corvane::InstanceTracker<halide_buffer_t>::live_instances();
  HalideBuffer<uint16_t, 2> a(32, 32);
  a.allocate_host();
  uint8_t *host = a.host;
  HalideBuffer<uint16_t, 2> b(std::move(a));
  EXPECT_EQ(corvane::InstanceTracker<halide_buffer_t>::live_instances(), before + 2);
  EXPECT_EQ(b.host, host);
  // dim points into the object's own shape array, so a move has to aim it at the new object. A
  // copied pointer would still refer to the source.
  EXPECT_EQ(b.dim, &b.shape(0));
  EXPECT_EQ(b.dim[1].stride, 32);
  EXPECT_TRUE(b.owns_host_memory());
  EXPECT_EQ(a.host, nullptr);
  EXPECT_EQ(a.dim, nullptr);
  EXPECT_EQ(a.dimensions, 0);
  EXPECT_EQ(a.flags, 0u);
  const corvane::MemoryUsage moved = corvane::memory_usage(a);
  EXPECT_EQ(moved.host_bytes, sizeof(a));
  EXPECT_EQ(moved.device_bytes, 0u);

  HalideBuffer<uint16_t, 2> c(4, 4);
  c.allocate_host();
  // The target already has memory and a shape of its own here. Both must give way to the source's,
  // and dim must again point into the target.
  c = std::move(b);
  EXPECT_EQ(c.host, host);
  EXPECT_EQ(c.dim[0].extent, 32);
  EXPECT_EQ(c.dim, &c.shape(0));
}

TEST_F(HalideBufferTest, CopyToHostOnlyWhenTheDeviceIsNewer) {
  HalideBuffer<uint8_t, 3> b(2, 2, 1);
  EXPECT_EQ(b.copy_to_host(nullptr), 0);  // not device-dirty: no host needed
  EXPECT_EQ(b.host, nullptr);
  ASSERT_EQ(b.device_malloc(FakeDevice::interface(), false, nullptr), 0);
  b.set_device_dirty(true);
  // No host memory exists yet, so the copy allocates it first and the buffer owns it.
  EXPECT_EQ(b.copy_to_host(nullptr), 0);
  ASSERT_NE(b.host, nullptr);
  EXPECT_TRUE(b.owns_host_memory());
  // The last of the four bytes the fake writes.
  EXPECT_EQ(b.host[3], 0x5A);
  EXPECT_FALSE(b.device_dirty());
  EXPECT_EQ(FakeDevice::copies, 1);
}

TEST_F(HalideBufferTest, FillAndForeignHostMemory) {
  HalideBuffer<double, 2> acc(3, 2);
  acc.allocate_host();
  acc.fill(1.5);
  // Marking the host dirty records that a device copy, if there is one, is now older.
  EXPECT_TRUE(acc.host_dirty());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(acc.data()[i], 1.5);
  // Takes the new shape and drops the old memory. The buffer then has none until it is allocated
  // again.
  acc.reset({4, 4});
  EXPECT_EQ(acc.host, nullptr);
  EXPECT_EQ(acc.element_count(), 16u);

  std::vector<float> pixels(12, 2.0f);
  {
    HalideBuffer<float, 2> view(4, 3);
    // The buffer borrows this memory: it counts as new host data, but the vector stays the owner
    // and must outlive the view.
    view.set_host(pixels.data());
    EXPECT_TRUE(view.host_dirty());
    EXPECT_FALSE(view.owns_host_memory());
    EXPECT_EQ(corvane::memory_usage(view).host_bytes, sizeof(view));
  }
  EXPECT_EQ(pixels[11], 2.0f);  // nothing was released
}

// Death tests match the child's stderr, so the message has to go there, without a prefix from the
// logger.
void log_to_stderr() {
  auto logger = std::make_shared<spdlog::logger>(
      "death", std::make_shared<spdlog::sinks::stderr_sink_st>());
  logger->set_pattern("%v");
  spdlog::set_default_logger(logger);
}

TEST_F(HalideBufferTest, SizesBeyond32BitsAreRefusedBeforeAnyMemory) {
  using Image = HalideBuffer<uint16_t, 3>;
  struct Case {
    int32_t w, h;
    bool too_large;       // more than 2^31 - 1 elements: no 32-bit strides for it
    bool fits_pipelines;  // and at most 2^31 - 1 bytes
    // Width times height, held at 2^31 - 1 when the product is larger.
    int32_t plane_stride;
  };
  const Case cases[] = {
      {50000, 50000, true, false, 2147483647},  // the plane stride itself would pass 32 bits
      {30000, 30000, true, false, 900000000},   // 2.7e9 elements
      {20000, 20000, false, false, 400000000},  // 1.2e9 elements, 2.4e9 bytes
      {16384, 16384, false, true, 268435456},
      {1 << 20, 0, false, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    Image b(c.w, c.h, 3);
    EXPECT_EQ(b.dim[0].extent, c.w);
    EXPECT_EQ(b.dim[1].stride, c.w);
    EXPECT_EQ(b.dim[2].stride, c.plane_stride);
    EXPECT_EQ(b.too_large(), c.too_large);
    EXPECT_EQ(Image::fits_pipelines({c.w, c.h, 3}), c.fits_pipelines);
    // The count stops at 2^31, one more than the limit, so 50000 x 50000 x 3 gives 2147483648 and
    // not 7.5e9. Widening before the multiplication keeps the expected value itself from
    // overflowing.
    EXPECT_EQ(Image::element_count_of({c.w, c.h, 3}), std::min<int64_t>(int64_t(c.w) * c.h * 3, int64_t(1) << 31));
    if (c.too_large) {
      EXPECT_EQ(b.device_malloc(FakeDevice::interface(), false, nullptr), halide_error_code_buffer_extents_too_large);
      EXPECT_EQ(FakeDevice::mallocs, 0);
      EXPECT_FALSE(b.owns_device_memory());
    }
  }
}

TEST(HalideBufferDeathTest, MisuseIsFatalWithItsText) {
  struct Case {
    // A regular expression that includes the source text of the failed condition, so rewording a
    // condition in the buffer code means changing it here too.
    const char *expected;
    // Runs in the child of the death test, so changes to the fake's state, such as a crop_result
    // of -1, do not reach later cases.
    std::function<void()> misuse;
  };
  const Case cases[] = {
      {"\\(host == nullptr\\)\nDescription: Buffer already allocated",
       [] {
         HalideBuffer<uint16_t, 2> b(4, 4);
         b.allocate_host();
         b.allocate_host();
       }},
      {"\\(host != nullptr\\)\nDescription: Buffer not allocated",
       [] { HalideBuffer<uint16_t, 2>(4, 4).deallocate(); }},
      {"\\(owns_host_memory\\(\\)\\)\nDescription: Buffer not owned",
       [] {
         uint16_t pixels[16];
         HalideBuffer<uint16_t, 2> b(4, 4);
         b.set_host(pixels);
         b.deallocate();
       }},
      {"\\(halide_buffer_t::device == 0\\)\nDescription: Device allocation already exists",
       [] {
         HalideBuffer<float, 1> b(4);
         b.device_malloc(FakeDevice::interface(), false, nullptr);
         b.device_malloc(FakeDevice::interface(), false, nullptr);
       }},
      {"\\(halide_buffer_t::device_interface == nullptr\\)\nDescription: Device interface already set",
       [] {
         HalideBuffer<float, 1> b(4);
         // Sets an interface without a device handle. That passes the check on device and reaches
         // the one on the interface.
         b.device_interface = FakeDevice::interface();
         b.device_malloc(FakeDevice::interface(), false, nullptr);
       }},
      {"\\(has_device_buffer\\(\\)\\)\nDescription: No device allocation",
       [] { HalideBuffer<float, 1>(4).device_free(nullptr); }},
      {"\\(owns_device_memory\\(\\)\\)\nDescription: Device buffer not owned",
       [] {
         HalideBuffer<float, 1> b(4);
         b.device_malloc(FakeDevice::interface(), false, nullptr);
         // The crop does have a device handle, so it gets past the "No device allocation" check
         // and fails on ownership.
         b.cropped({{{0, 2}}}).device_free(nullptr);
       }},
      {"\\(halide_buffer_t::device != 0\\)\nDescription: No device allocation",
       [] {
         HalideBuffer<float, 1> b(4);
         // Without the dirty flag copy_to_host would return 0 before looking at the device.
         b.set_device_dirty(true);
         b.copy_to_host(nullptr);
       }},
      {"\\(result == halide_error_code_success\\)\nDescription: Device crop failed\\.",
       [] {
         HalideBuffer<float, 1> b(4);
         b.device_malloc(FakeDevice::interface(), false, nullptr);
         FakeDevice::crop_result = -1;
         b.cropped({{{0, 2}}});
       }},
      {"\\(host != nullptr\\)\nDescription: No host buffer", [] { HalideBuffer<float, 1>(4).fill(1); }},
      {"\\(!too_large\\(\\)\\)\nDescription: Buffer of more than 2\\^31 - 1 elements",
       [] { HalideBuffer<uint16_t, 3>(50000, 50000, 3).allocate_host(); }},
      {"\\(host == nullptr\\)\nDescription: Buffer already set",
       [] {
         float x = 0;
         HalideBuffer<float, 1> b(4);
         b.allocate_host();
         b.set_host(&x);
       }},
  };
  for (const Case &c : cases) {
    EXPECT_DEATH(
        {
          unsetenv("DISPLAY");
          log_to_stderr();
          c.misuse();
        },
        std::string("Release Assertion failed: ") + c.expected)
        << c.expected;
  }
}

TEST(MemoryBufferTest, OwnsAnAlignedArenaBlock) {
  // Asks for 1000 bytes aligned to 32. The five numbers are kept in info beside the block.
  auto b = corvane::MemoryBuffer<unsigned char>::allocate(1000, 32, {4, 5, 6, 2, 4});
  ASSERT_NE(b.data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data.get()) % 32, 0u);
  std::memset(b.data.get(), 1, 1000);
  EXPECT_EQ(b.info[3], 2);
  const corvane::MemoryUsage u = corvane::memory_usage(b);
  EXPECT_EQ(u.host_bytes, 1000u);
  EXPECT_EQ(u.device_bytes, 0u);
  auto moved = std::move(b);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(moved.byte_size, 1000u);
  moved.reset();
  EXPECT_EQ(moved.data, nullptr);
  // Here the usage is the block alone, without the size of the object that HalideBuffer adds, so
  // it falls to 0 after the reset.
  EXPECT_EQ(corvane::memory_usage(moved).host_bytes, 0u);
}

}  // namespace
