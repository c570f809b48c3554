// Texture and FrameBuffer lifetimes, uploads and read-back on the OpenGL back end (EGL).
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

#include "base/log.h"
#include "corvane/gpu/BytesPerPixel.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/Texture.h"
#include "platform/gfx/gfx.h"
#include "support/log_capture.h"

namespace {

using corvane::MemoryBuffer;
using corvane::gpu::FrameBuffer;
using corvane::gpu::Texture;
using F = bgfx::TextureFormat;

// FrameBuffer::prepare aborts on a texture made without this flag, so the tests that attach one
// allocate with it. It is also the 0x1000000000 expected in the allocation log line.
constexpr uint64_t kRT = bgfx::TEXTURE_RT;

// Each test gets its own bgfx start and shutdown. Textures and frame buffers have to be locals of
// the test body: a fixture member would be destroyed after TearDown has already shut bgfx down.
class GpuObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bgfx::Init init;
    init.type = bgfx::RendererType::OpenGL;
    init.resolution.width = 16;
    init.resolution.height = 16;
    init.debug = true;  // driver errors show on stderr
    ASSERT_TRUE(bgfx::init(init));
  }
  void TearDown() override { bgfx::shutdown(); }

  // The lines logged since the last call, each ending in a line feed.
  std::string take_log() {
    // taken_ marks how many captured lines were already handed out. Several tests call this just
    // to discard earlier lines, so that the next check sees only what the step under test logged.
    const std::vector<std::string> lines = log_.texts();
    std::string s;
    for (size_t i = taken_; i < lines.size(); ++i) s += lines[i] + "\n";
    taken_ = lines.size();
    return s;
  }

  // The caller holds the sole reference on return. A use_count() of 1 after an upload therefore
  // shows that the texture code kept no share of the buffer.
  static std::shared_ptr<MemoryBuffer<uint8_t>> buffer_of(const std::vector<uint8_t> &bytes) {
    auto b = std::make_shared<MemoryBuffer<uint8_t>>(MemoryBuffer<uint8_t>::allocate(bytes.size(), 16));
    std::memcpy(b->data.get(), bytes.data(), bytes.size());
    return b;
  }

  // Repeatable bytes that differ from their neighbours: bits 24 to 31 of a product. With seed 1
  // the first two are 0x9E and 0x3C. A seed only shifts the start within the same sequence, so two
  // seeds give different contents.
  static std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(((i + seed) * 2654435761u) >> 24);
    return v;
  }

  // Only the captured lines, at every level, while the test runs.
  pm_test::LogCapture log_{{&corvane::log::cv(), &corvane::log::pipeline()}};
  size_t taken_ = 0;
};

// Formats outside the table answer -1, even RG16 and BGRA8, whose texels are four bytes. A caller
// that multiplies sizes by the result has to rule out -1 first.
TEST(BytesPerPixel, FollowsTheTable) {
  struct Case {
    F::Enum format;
    int32_t bytes;
  } cases[] = {{F::R8, 1},      {F::R16F, 2},     {F::RG8, 2},     {F::R32F, 4},
               {F::RGBA8, 4},   {F::RGB10A2, 4},  {F::RG11B10F, 4}, {F::RG32F, 8},
               {F::RGBA16, 8},  {F::RGBA16F, 8},  {F::RGBA32F, 16}, {F::RG16, -1},
               {F::RGB8, -1},   {F::BGRA8, -1},   {F::D24S8, -1},   {F::Count, -1}};
  for (const Case &c : cases)
    EXPECT_EQ(corvane::gpu::bytes_per_pixel(c.format), c.bytes) << bgfx::format_name(c.format);
}

TEST_F(GpuObjectsTest, SameAllocationIsFreeAndAnyChangeReallocates) {
  // The count is shared by all Texture objects in the process, so the test compares with its
  // starting value instead of zero. Constructing an object raises it even before anything is
  // allocated.
  const int32_t live = Texture::live_instances();
  {
    Texture t;
    EXPECT_EQ(Texture::live_instances(), live + 1);
    t.destroy();
    EXPECT_EQ(take_log(), "");  // nothing allocated: nothing logged

    EXPECT_TRUE(t.allocate_2d(8, 4, false, F::RGBA16, kRT));
    const uint32_t serial = t.serial;
    EXPECT_NE(serial, 0xFFFFFFFFu);
    EXPECT_EQ(t.allocation_count, 1u);
    EXPECT_NE(take_log().find("allocate_2d(8, 4, flags=0x1000000000): createTexture2D()"),
              std::string::npos);
    // An identical request returns false and leaves serial, count and GPU texture alone. Code that
    // caches by serial relies on this.
    EXPECT_FALSE(t.allocate_2d(8, 4, false, F::RGBA16, kRT));
    EXPECT_EQ(t.serial, serial);
    EXPECT_EQ(t.allocation_count, 1u);
    EXPECT_EQ(bgfx::getStats()->numTextures, 1);

    // The flags belong to the comparison: size and format are unchanged here, and the added
    // sampler bit alone forces a new texture and the destruction of the old one.
    EXPECT_TRUE(t.allocate_2d(8, 4, false, F::RGBA16, kRT | bgfx::SAMPLER_POINT));
    EXPECT_NE(t.serial, serial);
    EXPECT_EQ(t.allocation_count, 2u);
    EXPECT_NE(take_log().find("Texture::destroy(handle="), std::string::npos);

    // A destroyed texture is made again even with the same description.
    t.destroy();
    EXPECT_TRUE(t.allocate_2d(8, 4, false, F::RGBA16, kRT | bgfx::SAMPLER_POINT));
    EXPECT_TRUE(bgfx::isValid(t.handle));

    // The same object may go from 2D to 3D, and depth counts as part of the description: 3 to 4
    // slices reallocates.
    EXPECT_TRUE(t.allocate_3d(4, 4, 3, false, F::R32F, 0));
    EXPECT_FALSE(t.allocate_3d(4, 4, 3, false, F::R32F, 0));
    EXPECT_TRUE(t.allocate_3d(4, 4, 4, false, F::R32F, 0));
    // The five are the first 2D texture, the one with the sampler flag, the one after destroy(),
    // and the 3D ones of depth 3 and 4. Calls that returned false add nothing.
    EXPECT_EQ(t.allocation_count, 5u);
    EXPECT_EQ(t.dimensions, 3);
  }
  EXPECT_EQ(Texture::live_instances(), live);
  // bgfx carries out destruction when a frame is submitted, so the statistics are read only after
  // one.
  bgfx::frame();
  EXPECT_EQ(bgfx::getStats()->numTextures, 0);
}

TEST_F(GpuObjectsTest, FrameBufferRebuildsForAReallocatedTextureWithAReusedHandle) {
  Texture t;
  t.allocate_2d(2, 2, false, F::RGBA8, kRT);
  FrameBuffer fb;
  fb.prepare(t);
  ASSERT_TRUE(bgfx::isValid(fb.handle));
  EXPECT_EQ(fb.attachments[0].texture_handle, t.handle);
  EXPECT_EQ(fb.attachment_count, 1u);
  const bgfx::FrameBufferHandle first = fb.handle;
  take_log();
  // Preparing again with an unchanged texture has to keep the handle and stay silent, or a caller
  // doing so each frame would rebuild each time.
  fb.prepare(t);
  EXPECT_EQ(fb.handle, first);
  EXPECT_EQ(take_log(), "");

  const bgfx::TextureHandle old = t.handle;
  t.destroy();
  bgfx::frame();  // frees the handle for reuse
  t.allocate_2d(2, 2, false, F::RGBA8, kRT);
  // The case depends on bgfx handing out the same handle again. With equal handles, size, format
  // and flags, a frame buffer that compared only those would keep pointing at the destroyed
  // texture.
  ASSERT_EQ(t.handle, old);
  take_log();
  fb.prepare(t);
  const std::string log = take_log();
  EXPECT_NE(log.find("Recreating FrameBuffer " + std::to_string(first.idx) + "."), std::string::npos);
  EXPECT_NE(log.find("FrameBuffer prepared: FB="), std::string::npos);
  ASSERT_TRUE(bgfx::isValid(fb.handle));

  // The rebuilt frame buffer renders into the new texture.
  bgfx::setViewFrameBuffer(0, fb.handle);
  // The clear colour is given as 0xRRGGBBAA and the texels are stored as bytes 11 22 33 44, which
  // a little-endian uint32_t reads as 0x44332211. touch() makes view 0 run its clear although
  // nothing is drawn.
  bgfx::setViewClear(0, bgfx::CLEAR_COLOR, 0x11223344);
  bgfx::touch(0);
  uint32_t pixels[4] = {};
  ASSERT_TRUE(t.read_back_now(pixels, sizeof(pixels)));
  for (uint32_t p : pixels) EXPECT_EQ(p, 0x44332211u);
}

TEST_F(GpuObjectsTest, FrameBufferAttachmentChecksAreFatal) {
  // In this style the child process starts the test binary afresh and runs the test up to the
  // death statement, instead of continuing from a fork that shares the parent's graphics context
  // and threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Texture plain;
  plain.allocate_2d(2, 2, false, F::RGBA8, 0);
  FrameBuffer fb;
  // The assertion handler logs to stdout; death tests read stderr.
  auto dies = [&](auto &&call) {
    // Runs only in the child, so the parent's stdout is not redirected.
    dup2(2, 1);
    call();
  };
  EXPECT_DEATH(dies([&] { fb.prepare(plain); }), "Supplied texture is not a render target.");
  // Each of the five is a valid render target on its own, so only their number can trigger the
  // abort.
  Texture t[5];
  Texture *five[5];
  for (int i = 0; i < 5; ++i) {
    t[i].allocate_2d(2, 2, false, F::RGBA8, kRT);
    five[i] = &t[i];
  }
  EXPECT_DEATH(dies([&] { fb.prepare(std::span<Texture *const>(five)); }), "Too many attachments");
  // Never allocated, so it has to fail the validity check, with that message and not the
  // render-target one.
  Texture empty;
  EXPECT_DEATH(dies([&] { fb.prepare(empty); }), "Texture is valid.");
}

TEST_F(GpuObjectsTest, MipMappedUploadVisitsLevelsDownToTheFirstThinOne) {
  Texture t;
  t.allocate_2d(8, 2, true, F::RGBA8, 0);
  // Level 0 is 8 x 2 (64 bytes) and level 1 is 4 x 1 (16 bytes). The full chain would go on to 2 x
  // 1 and 1 x 1, but the upload stops after the first level with a side of 1. memory_usage counts
  // the same 80 bytes.
  const std::vector<uint8_t> bytes = pattern((8 * 2 + 4 * 1) * 4, 1);
  auto buffer = buffer_of(bytes);  // exactly two levels: a third would overrun it
  take_log();
  t.upload_2d(buffer);
  EXPECT_EQ(take_log(), "Uploaded 2D texture data.\n");
  EXPECT_EQ(buffer.use_count(), 1);
  EXPECT_EQ(corvane::gpu::memory_usage(t).device_bytes, (8u * 2 + 4) * 4);
  EXPECT_EQ(corvane::gpu::memory_usage(t).host_bytes, sizeof(Texture));

  std::vector<uint8_t> level1(4 * 4);
  // readTexture only queues the read and returns the frame number at which the data is there.
  // level1 must stay alive and unread until bgfx::frame() reaches it.
  const uint32_t ready = bgfx::readTexture(t.handle, level1.data(), 1);
  while (bgfx::frame() < ready) {
  }
  EXPECT_EQ(level1, std::vector<uint8_t>(bytes.begin() + 64, bytes.end()));

  Texture none;
  EXPECT_EQ(corvane::gpu::memory_usage(none).device_bytes, 0u);
}

// Upload then read back through the blit texture, byte for byte, per format.
TEST_F(GpuObjectsTest, UploadAndReadBackAreByteExact) {
  struct Case {
    F::Enum format;
    bool from_buffer;
  } cases[] = {{F::RGBA8, false}, {F::RGBA16, true}, {F::RGB10A2, false},
               {F::RGBA16F, true}, {F::RGBA32F, false}, {F::R32F, true}};
  // Odd, unequal sides: a row of 7 RGBA8 texels is 28 bytes, so assumed row padding or swapped
  // width and height would show up in the comparison.
  constexpr int32_t W = 7, H = 5;
  for (const Case &c : cases) {
    const int32_t bpp = corvane::gpu::bytes_per_pixel(c.format);
    std::vector<uint8_t> bytes = pattern(size_t(W) * H * bpp, c.format);
    // The mask hits the high byte of each little-endian float and clears the sign and the top
    // exponent bit. The exponent can then never be all ones, which rules out infinities and NaNs;
    // the largest results stay just below 2.
    if (c.format == F::RGBA16F || c.format == F::RGBA32F || c.format == F::R32F) {
      // Finite values only: NaN payloads need not survive.
      for (size_t i = 0; i < bytes.size(); ++i)
        if ((c.format == F::RGBA16F ? i % 2 : i % 4) == (c.format == F::RGBA16F ? 1u : 3u))
          bytes[i] &= 0x3F;
    }
    Texture t;
    t.allocate_2d(W, H, false, c.format, 0);
    auto buffer = buffer_of(bytes);
    if (c.from_buffer)
      t.upload_2d(buffer);
    else
      t.upload_2d(bytes.data());
    EXPECT_EQ(buffer.use_count(), 1);
    std::vector<uint8_t> out(bytes.size());
    ASSERT_TRUE(t.read_back_now(out.data(), out.size()));
    EXPECT_EQ(out, bytes) << bgfx::format_name(c.format);
  }
}

TEST_F(GpuObjectsTest, RegionUploadWithPitchAndThreeDimensionalUploads) {
  constexpr int32_t W = 6, H = 4, bpp = 8;
  Texture t;
  t.allocate_2d(W, H, false, F::RGBA16, 0);
  // A fresh texture has no defined contents, and the whole image is compared below, so the texels
  // around the tile are set first.
  const std::vector<uint8_t> zero(size_t(W) * H * bpp, 0);
  t.upload_2d(zero.data());
  // A 3 x 2 tile at (2, 1) from rows 40 bytes apart (3 texels use 24).
  constexpr uint32_t pitch = 40;
  // The 16 spare bytes of each row carry pattern data too, so an upload that ignored the pitch
  // would bring them into the texture.
  std::vector<uint8_t> tile = pattern(pitch * 2, 9);
  auto buffer = buffer_of(tile);
  t.upload_2d_region(2, 1, 3, 2, 0, pitch, buffer);
  EXPECT_EQ(buffer.use_count(), 1);
  std::vector<uint8_t> out(zero.size());
  ASSERT_TRUE(t.read_back_now(out.data(), out.size()));
  // Tile row r belongs at texel 2 of image row 1 + r: byte 64 for the first row, (2 * 6 + 2) * 8 =
  // 112 for the second.
  std::vector<uint8_t> expect = zero;
  for (int r = 0; r < 2; ++r)
    std::memcpy(&expect[(size_t(1 + r) * W + 2) * bpp], &tile[size_t(r) * pitch], 3 * bpp);
  EXPECT_EQ(out, expect);

  struct Case {
    F::Enum format;
  } cases[] = {{F::RG32F}, {F::R32F}};
  for (const Case &c : cases) {
    Texture grid;
    grid.allocate_3d(5, 3, 4, false, c.format, 0);
    const int32_t b = corvane::gpu::bytes_per_pixel(c.format);
    std::vector<float> values(size_t(5) * 3 * 4 * b / 4);
    // Multiples of one half in this range are exact in a float, so the values can be compared for
    // equality. RG32F needs 120 of them, R32F 60.
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(i) * 0.5f - 7.0f;
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    auto grid_buffer = buffer_of(bytes);
    grid.upload_3d(grid_buffer);
    EXPECT_EQ(grid_buffer.use_count(), 1);
    EXPECT_EQ(corvane::gpu::memory_usage(grid).device_bytes, bytes.size());
    std::vector<float> back(values.size());
    const uint32_t ready = bgfx::readTexture(grid.handle, back.data());
    while (bgfx::frame() < ready) {
    }
    EXPECT_EQ(back, values) << bgfx::format_name(c.format);
  }
}

// Made with its bytes when the allocation is new, else the bytes uploaded into it; either
// way the texture reads back as the last bytes given.
TEST_F(GpuObjectsTest, AllocationWithItsBytesReadsBackAsThem) {
  constexpr int32_t W = 6, H = 3;
  Texture t;
  struct Step {
    int32_t w;
    uint32_t seed;
    // Whether the call should allocate. The second step keeps the size but changes the bytes, so
    // it returns false and must still replace the contents; the third widens the texture and
    // allocates again.
    bool anew;
  } steps[] = {{W, 1, true}, {W, 2, false}, {W + 2, 3, true}};
  uint32_t serial = t.serial;
  for (const Step &s : steps) {
    const std::vector<uint8_t> bytes = pattern(size_t(s.w) * H * 8, s.seed);
    auto buffer = buffer_of(bytes);
    EXPECT_EQ(t.allocate_2d_with(s.w, H, false, F::RGBA16, 0, buffer), s.anew) << s.seed;
    if (s.anew) {
      EXPECT_NE(t.serial, serial) << s.seed;
    } else {
      EXPECT_EQ(t.serial, serial) << s.seed;
    }
    serial = t.serial;
    EXPECT_EQ(buffer.use_count(), 1);
    std::vector<uint8_t> out(bytes.size());
    ASSERT_TRUE(t.read_back_now(out.data(), out.size()));
    EXPECT_EQ(out, bytes) << s.seed;
  }
  EXPECT_EQ(t.allocation_count, 2u);

  // Too few bytes: the texture is made, nothing is read past the buffer.
  Texture short_of;
  // One byte short of the 144 needed. The call still returns true, since a texture was made, so
  // the return value does not tell a caller that the bytes were refused; the log line does.
  auto buffer = buffer_of(pattern(size_t(W) * H * 8 - 1, 4));
  take_log();
  EXPECT_TRUE(short_of.allocate_2d_with(W, H, false, F::RGBA16, 0, buffer));
  EXPECT_NE(take_log().find("exceeds its buffer"), std::string::npos);
  EXPECT_TRUE(bgfx::isValid(short_of.handle));
  EXPECT_EQ(buffer.use_count(), 1);
}

TEST_F(GpuObjectsTest, ShortBufferIsRejectedNotOverrun) {
  Texture t;
  t.allocate_2d(4, 4, false, F::RGBA8, 0);
  // 63 bytes for a texture that needs 64: the smallest shortfall, which a check that is off by one
  // would let through.
  auto buffer = buffer_of(pattern(4 * 4 * 4 - 1, 3));
  take_log();
  t.upload_2d(buffer);
  EXPECT_NE(take_log().find("exceeds its buffer"), std::string::npos);
  EXPECT_EQ(buffer.use_count(), 1);
}

}  // namespace
