// A pipeline buffer over a texture rectangle: its shape in texture coordinates, and the
// flush that writes it into the texture or fails its signal with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "corvane/gpu/Flush.h"
#include "corvane/gpu/HalideBufferAsTexture.h"
#include "corvane/jrs/JRS.h"
#include "platform/gfx/gfx.h"

namespace {

using namespace corvane;
using gpu::HalideBufferAsTexture;
using jrs::Job;
using jrs::ResRef;
using jrs::Signal;

// Runs flushes on an OpenGL context with the test thread standing in as the GPU thread, then looks
// at the texture's pixels, the signal's outcome and the job queue. Every test builds Gl before
// Flushing, so the context is still up when the job system and the textures are destroyed. A
// buffer goes to gpu::flush with a signal from signal(), and settle() runs the GPU jobs on this
// thread until that signal has an outcome.
struct Gl {
  Gl() {
    bgfx::Init init;
    init.type = bgfx::RendererType::OpenGL;
    ok = bgfx::init(init);
  }
  ~Gl() {
    // A failed init leaves nothing to shut down, and the test then ends at its check of ok.
    if (ok) bgfx::shutdown();
  }
  bool ok = false;
};

// A GPU thread (this one) and one worker; flushes run until their signal settles.
struct Flushing {
  // Claims the constructing thread as the GPU thread, so settle() has to be called from that same
  // thread.
  Flushing() { js.m_gpu_thread_id = std::this_thread::get_id(); }
  // Runs before the members are destroyed, so no job is left that could still use the slot.
  ~Flushing() { js.wait_until_idle(); }

  // Releases the previous signal first, which lets one slot serve a flush per case in a loop.
  ResRef<Signal> signal() {
    slot.release();
    slot.make_signal("uploaded");
    return slot.acquire(&js, true).first;
  }
  // READY covers failure as well as success: true means only that an outcome exists, and the
  // caller reads it from get(). The time limit turns a signal that is never settled into a test
  // failure instead of a hang.
  bool settle(const ResRef<Signal> &s) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (s.state() != jrs::ResourceState::READY) {
      if (std::chrono::steady_clock::now() > limit) return false;
      if (js.run_gpu_thread_jobs(1.1f).jobs_run == 0) std::this_thread::yield();
    }
    return true;
  }
  std::shared_ptr<gpu::Texture> texture(int32_t w, int32_t h, bgfx::TextureFormat::Enum format) {
    auto t = std::make_shared<gpu::Texture>();
    t->allocate_2d(w, h, false, format, 0);
    return t;
  }

  // Declared before the slot, so it is destroyed after it.
  jrs::JobSystem js{1};
  jrs::ResSlot<Signal> slot;
};

TEST(HalideBufferAsTexture, ShapesTheRectangleInTextureCoordinates) {
  Gl gl;
  ASSERT_TRUE(gl.ok);
  Flushing f;
  auto rgba16 = f.texture(1001, 600, bgfx::TextureFormat::RGBA16);
  {
    // The rectangle ends exactly at the right edge: 753 + 248 = 1001.
    HalideBufferAsTexture<uint16_t, 3> tile(rgba16, 753, 256, 248, 256);
    EXPECT_EQ(tile.state, 2);
    EXPECT_EQ(tile.buffer.host, nullptr);
    EXPECT_EQ(tile.buffer.dim[0].min, 753);
    EXPECT_EQ(tile.buffer.dim[0].extent, 248);
    // Strides count uint16_t elements of interleaved channels: 4 per texel and 248 * 4 = 992 per
    // row. The pitch is in bytes, hence 992 * 2 = 1984.
    EXPECT_EQ(tile.buffer.dim[0].stride, 4);
    EXPECT_EQ(tile.buffer.dim[1].min, 256);
    EXPECT_EQ(tile.buffer.dim[1].stride, 248 * 4);
    EXPECT_EQ(tile.buffer.dim[2].extent, 4);
    EXPECT_EQ(tile.buffer.dim[2].stride, 1);
    EXPECT_EQ(tile.pitch(), 1984u);
  }
  {
    // A width or height of 0 means up to the texture's edge: 1001 - 753 = 248 and 600 - 512 = 88.
    HalideBufferAsTexture<uint16_t, 3> to_edges(rgba16, 753, 512, 0, 0);
    EXPECT_EQ(to_edges.width(), 248);
    EXPECT_EQ(to_edges.height(), 88);
  }
  // In these formats a texel is one 32-bit element, so there is no channel dimension and a row
  // takes 248 * 4 = 992 bytes.
  for (auto format : {bgfx::TextureFormat::RGBA8, bgfx::TextureFormat::RGB10A2}) {
    HalideBufferAsTexture<uint32_t, 2> words(f.texture(1001, 600, format), 753, 0, 248, 256);
    EXPECT_EQ(words.buffer.dim[0].stride, 1);
    EXPECT_EQ(words.buffer.dim[1].stride, 248);
    EXPECT_EQ(words.pitch(), 992u);
  }
}

TEST(Flush, WritesTheHostPixelsIntoTheRectangleOnly) {
  Gl gl;
  ASSERT_TRUE(gl.ok);
  Flushing f;
  auto texture = f.texture(8, 6, bgfx::TextureFormat::RGBA16);
  // Known zeros everywhere make a write outside the rectangle visible later.
  std::vector<uint16_t> zeros(8 * 6 * 4, 0);
  texture->upload_2d_region(0, 0, 8, 6, 0, 8 * 8, reinterpret_cast<const uint8_t *>(zeros.data()));

  // Width 0 gives columns 5 to 7 and height 3 gives rows 2 to 4.
  auto tile = std::make_shared<HalideBufferAsTexture<uint16_t, 3>>(texture, 5, 2, 0, 3);
  tile->buffer.allocate_host();
  // Each value encodes its texture position, while data() is indexed from the rectangle's own
  // corner: the first element is 1000 * 2 + 10 * 5 = 2050, expected back at texel (5, 2).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) tile->buffer.data()[(y * 3 + x) * 4 + c] = uint16_t(1000 * (y + 2) + 10 * (x + 5) + c);
  ResRef<Signal> done = f.signal();
  int uploaded = 0;
  gpu::flush(tile, done, &f.js, [&] { ++uploaded; });
  // Drops the test's reference before any GPU job has been run here, so the flush has to keep the
  // buffer alive by itself.
  tile.reset();
  ASSERT_TRUE(f.settle(done));
  ASSERT_TRUE(done.get().has_value());
  EXPECT_EQ(uploaded, 1);

  std::vector<uint16_t> back(8 * 6 * 4);
  ASSERT_TRUE(texture->read_back_now(back.data(), back.size() * 2));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 5 && y >= 2 && y < 5;
      const uint16_t want = inside ? uint16_t(1000 * y + 10 * x) : 0;
      ASSERT_EQ(back[size_t(y * 8 + x) * 4], want) << x << "," << y;
    }
}

TEST(Flush, NothingToUploadSettlesAtOnceWithoutAJob) {
  Gl gl;
  ASSERT_TRUE(gl.ok);
  Flushing f;
  auto tile = std::make_shared<HalideBufferAsTexture<uint16_t, 3>>(f.texture(4, 4, bgfx::TextureFormat::RGBA16), 0, 0,
                                                                   0, 0);
  // The buffer has no host memory either, but state 0 is decisive: the signal gets a value, not
  // the error that the next test expects.
  tile->state = 0;
  ResRef<Signal> done = f.signal();
  bool called = false;
  gpu::flush(tile, done, &f.js, [&] { called = true; });
  // Checked without settle(), since the outcome must be there when flush returns.
  EXPECT_EQ(done.state(), jrs::ResourceState::READY);
  EXPECT_TRUE(done.get().has_value());
  EXPECT_EQ(f.js.list_sizes().gpu, 0u);
  EXPECT_FALSE(called);
}

// A device whose copy to the host always fails.
int failing_copy(void *, halide_buffer_t *) { return -1; }

TEST(Flush, FailsTheSignalWhenTheHostCopyIsMissingOrStale) {
  Gl gl;
  ASSERT_TRUE(gl.ok);
  Flushing f;
  halide_device_interface_t device{};
  device.copy_to_host = &failing_copy;
  struct Case {
    const char *what;
    bool device_written;
    const char *message;
    const char *reason;
  };
  for (const Case &c : {Case{"never written", false, "could not upload texture data", "host data = nullptr"},
                        Case{"copy failed", true, "not uploading data to gpu.", "host buffer data is already outdated"}}) {
    SCOPED_TRACE(c.what);
    // Host memory is missing in both cases, so the second one also shows that a failed copy is
    // reported ahead of the null pointer.
    auto tile = std::make_shared<HalideBufferAsTexture<uint16_t, 3>>(f.texture(4, 4, bgfx::TextureFormat::RGBA16), 0,
                                                                     0, 0, 0);
    if (c.device_written) {
      // A non-zero handle with the dirty flag says that the newest pixels are on the device, which
      // makes a copy to the host necessary; the fake interface then fails it.
      tile->buffer.device = 1;
      tile->buffer.device_interface = &device;
      tile->buffer.set_device_dirty(true);
    }
    ResRef<Signal> done = f.signal();
    bool called = false;
    gpu::flush(tile, done, &f.js, [&] { called = true; });
    ASSERT_TRUE(f.settle(done));
    const corvane::Result<const Signal *> r = done.get();
    ASSERT_TRUE(r.is_error());
    EXPECT_STREQ(r.error().category, "halide");
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().reason, c.reason);
    EXPECT_FALSE(called);
    // Drains the jobs first, so none can be using the buffer while its device fields are cleared.
    f.js.wait_until_idle();
    // The fake device is not the buffer's to free.
    tile->buffer.device = 0;
    tile->buffer.device_interface = nullptr;
  }
}

TEST(TextureReadBack, RefusesABufferSmallerThanTheTexture) {
  Gl gl;
  ASSERT_TRUE(gl.ok);
  Flushing f;
  auto texture = f.texture(8, 6, bgfx::TextureFormat::RGBA8);
  EXPECT_EQ(texture->read_back_size(), 8u * 6u * 4u);
  std::vector<uint8_t> small(8 * 6 * 4 - 1);
  EXPECT_TRUE(texture->read_back(small.data(), small.size()).is_error());
  std::vector<uint8_t> pixels(8 * 6 * 4);
  // Since 7 is odd, the products modulo 256 do not repeat within these 192 bytes, and a shifted or
  // swapped row would show.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  texture->upload_2d(pixels.data());
  // The read is asked for without running a frame; the bytes come with the next one.
  std::vector<uint8_t> enough(pixels.size() + 16, 0);
  const uint32_t frame_before = bgfx::frame();
  const corvane::Result<uint32_t> available = texture->read_back(enough.data(), enough.size());
  ASSERT_TRUE(available.has_value());
  // The value is the number of the frame that delivers the bytes. Together with the checks below
  // it can only be frame_before + 1.
  EXPECT_GT(available.value(), frame_before);
  const uint32_t next = bgfx::frame();
  EXPECT_EQ(next, frame_before + 1);
  EXPECT_GE(next, available.value());
  // Compares the texture's 192 bytes and leaves the 16 spare ones out.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), enough.begin()));
}

}  // namespace
