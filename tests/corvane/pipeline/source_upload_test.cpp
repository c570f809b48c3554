// Source upload: the four packings word for word, and the packing and upload jobs of a level:
// shared between handles, failing with the level, failing when a packer fails.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/log.h"
#include "corvane/pipeline/source_upload.h"
#include "develop_test_support.h"
#include "support/log_capture.h"

namespace {

using corvane::HalideBuffer;
using corvane::LodRef;
using corvane::jrs::Job;
using corvane::jrs::ResourceState;
namespace cp = corvane::pipeline;

// One pixel per colour, planar, in a row of `width` (the luma-chroma packers need 16 x 16).
HalideBuffer<uint16_t, 3> pixels(const std::vector<std::array<uint16_t, 3>> &colours, int32_t width = 0,
                                 int32_t height = 1) {
  // Width 0 stands for one column per colour. A larger width leaves the remaining pixels at the
  // zero fill, so the packers read defined values everywhere.
  if (width == 0) width = int32_t(colours.size());
  HalideBuffer<uint16_t, 3> image(width, height, 3);
  image.allocate_host();
  image.fill(0);
  // The planes lie one after another, so channel c of pixel x in the first row is at x + c * width
  // * height.
  const size_t plane = size_t(width) * size_t(height);
  for (size_t x = 0; x < colours.size(); ++x)
    for (int c = 0; c < 3; ++c) image.data()[x + size_t(c) * plane] = colours[x][size_t(c)];
  return image;
}

// The words of the first row's pixels that carry the colours.
std::vector<uint32_t> words(const HalideBuffer<uint16_t, 3> &image, const cp::Converter &pack, size_t count) {
  // The buffer holds one 32-bit word for every pixel, because a packer writes the whole image; it
  // is cut to the first words only afterwards.
  std::vector<uint32_t> out(size_t(image.dim[0].extent) * size_t(image.dim[1].extent));
  // A fatal assertion needs a function that returns void, so a failure here is recorded and the
  // words are still returned.
  EXPECT_TRUE(pack(image, reinterpret_cast<uint8_t *>(out.data())));
  out.resize(count);
  return out;
}

// The order is black, white, mid grey, red, green, blue. The expected word lists below are matched
// to it by index.
const std::vector<std::array<uint16_t, 3>> k_colours = {
    {0, 0, 0}, {65535, 65535, 65535}, {32768, 32768, 32768}, {65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}};

TEST(SourceUpload, LumaChromaWordsAreBitExact) {
  const HalideBuffer<uint16_t, 3> image = pixels(k_colours, 16, 16);
  // Luma is in the top 16 bits, then Cg and Co with 8 bits each, and 0x7F is neutral. Pure red
  // gives a quarter of full luma, 0x4000, with Cg at 0 and Co at 0xFF, hence 0x400000FF.
  EXPECT_EQ(words(image, &cp::pack_Y16CoCg8, 6),
            (std::vector<uint32_t>{0x00007F7F, 0xFFFF7F7F, 0x80007F7F, 0x400000FF, 0x8000FF7F, 0x40000000}));
  const std::vector<uint32_t> y12 = words(image, &cp::pack_Y12CoCg10, 6);
  // Here luma has 12 bits and each chroma 10. White is 0xFFF followed by 511 << 10 | 511 =
  // 0x7FDFF, which makes 0xFFF7FDFF. Index 2, the grey, is not compared as a whole word; only its
  // chroma bits are checked.
  const std::vector<uint32_t> expected = {0x0007FDFF, 0xFFF7FDFF, 0, 0x400003FF, 0x7FFFFDFF, 0x40000000};
  for (size_t i : {0, 1, 3, 4, 5}) EXPECT_EQ(y12[i], expected[i]) << i;
  EXPECT_EQ(y12[2] & 0xFFFFF, 0x7FDFFu);  // grey: neutral chroma 511, 511
  // Below their minimum size they fail instead of leaving the memory unwritten.
  std::vector<uint8_t> small(15 * 16 * 4);
  EXPECT_FALSE(cp::pack_Y16CoCg8(pixels(k_colours, 15, 16), small.data()));
}

TEST(SourceUpload, RgbaAndSrgbPacking) {
  const HalideBuffer<uint16_t, 3> image = pixels({{1, 2, 3}, {65535, 32768, 0}});
  // The non-zero fill shows that the fourth channel is really written as 0 and not just left as it
  // was.
  std::vector<uint16_t> rgba(8, 0xAAAA);
  ASSERT_TRUE(cp::pack_RGBa16(image, reinterpret_cast<uint8_t *>(rgba.data())));
  EXPECT_EQ(rgba, (std::vector<uint16_t>{1, 2, 3, 0, 65535, 32768, 0, 0}));

  // The table is indexed by the top 12 bits of a sample: 32768 >> 4 = 2048 gives 187, and 65535 >>
  // 4 = 4095 gives 254, so full white packs to 254. The samples 1, 2 and 3 all land on entry 0.
  const std::array<uint8_t, 4096> table = cp::srgb_table();
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[2048], 187);
  EXPECT_EQ(table[4095], 254);
  std::vector<uint8_t> srgb(8, 0xAA);
  ASSERT_TRUE(cp::pack_sRGBa8(image, srgb.data()));
  EXPECT_EQ(srgb, (std::vector<uint8_t>{0, 0, 0, 0, 254, 187, 0, 0}));

  // The layouts: bytes per pixel and formats.
  EXPECT_EQ(cp::gpu_memory_layout(corvane::gpu::GPUPhotoMemoryFormat::RGBa16).texture_format,
            bgfx::TextureFormat::RGBA16);
  EXPECT_EQ(cp::gpu_memory_layout(corvane::gpu::GPUPhotoMemoryFormat::Y12CoCg10).texture_format,
            bgfx::TextureFormat::RGB10A2);
  EXPECT_EQ(cp::gpu_memory_layout(corvane::gpu::GPUPhotoMemoryFormat::sRGBa8).bytes_per_pixel, 4u);
}

TEST(SourceUpload, APackerThatRejectsItsInputReturnsTheError) {
  HalideBuffer<uint16_t, 3> two_channels(4, 4, 2);
  two_channels.allocate_host();
  two_channels.fill(0);
  // Eight bytes per pixel is the larger of the two layouts, so one buffer serves both packers.
  std::vector<uint8_t> out(4 * 4 * 8);
  for (const cp::Converter &pack : {cp::Converter(&cp::pack_RGBa16), cp::Converter(&cp::pack_Y16CoCg8)}) {
    const corvane::Result<void> r = pack(two_channels, out.data());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().reason, "halide pipeline error");
    EXPECT_NE(r.error().code, 0);
  }
}

TEST(SourceUpload, TextureSizesOutsideTheGraphicsLimitAreErrors) {
  develop_test::Graphics graphics(bgfx::RendererType::Noop);
  ASSERT_TRUE(graphics.ok);
  // The limit is known only once bgfx is initialised, hence the Noop renderer. A 64-bit value
  // keeps limit + 1 from wrapping.
  const int64_t limit = bgfx::getCaps()->limits.maxTextureSize;
  struct Case {
    int64_t w, h;
    bool fits;
  } cases[] = {{1, 1, true}, {limit, limit, true}, {limit + 1, 1, false}, {1, 70000, false}, {0, 5, false}};
  // 70000 does not fit the 16-bit sizes bgfx takes for textures and would wrap to 4464, so the
  // check has to come before any narrowing. A side of 0 is an error as well.
  for (const Case &c : cases) EXPECT_EQ(bool(cp::check_texture_size(c.w, c.h)), c.fits) << c.w << "x" << c.h;
  EXPECT_NE(cp::check_texture_size(limit + 1, 1).error().message.find("exceeds the graphics limit"),
            std::string::npos);
}

TEST(SourceUpload, TwoRequestsShareOnePackingAndOneUpload) {
  develop_test::Develop d;
  // The record is set up before the first request, so that the packing and upload jobs are among
  // those it counts.
  engine_test::JobRecord jobs(d.js());
  const auto data = d.t.open(engine_test::write_dng(400, 300));
  const auto frame = d.frame(data, 0);
  auto *state = data->shared_state.get();
  LodRef lod = d.t.engine.get_lod(data, 2, d.t.token());
  auto first = std::make_shared<cp::FastPipelinePrepareHandle>(cp::PREPARE_SRC_TEXTURES, frame);
  auto second = std::make_shared<cp::FastPipelinePrepareHandle>(cp::PREPARE_SRC_TEXTURES, frame);
  {
    pm_test::LogCapture log(corvane::log::pipeline());
    cp::create_src_texture(first, lod, frame->frame_state.get(), state, &state->per_lod[2], &d.t.engine);
    EXPECT_TRUE(log.contains("create_src_texture: AcquireOp=1"));
  }
  // Taken after the first request has declared its jobs. If the count is unchanged after the
  // second request, that one launched nothing of its own.
  const uint64_t launched = d.js().launched_count();
  {
    pm_test::LogCapture log(corvane::log::pipeline());
    cp::create_src_texture(second, lod, frame->frame_state.get(), state, &state->per_lod[2], &d.t.engine);
    EXPECT_TRUE(log.lines().empty()) << log.text();
  }
  EXPECT_EQ(d.js().launched_count(), launched);
  EXPECT_EQ(first->per_lod[2].src_texture, second->per_lod[2].src_texture);
  EXPECT_EQ(first->per_lod[2].src_texture_up_to_date.control_block,
            second->per_lod[2].src_texture_up_to_date.control_block);
  // Waiting for the second handle is enough, because both handles share one upload signal.
  ASSERT_TRUE(d.pump_until([&] { return second->is_ready(); }));
  EXPECT_FALSE(second->failure().has_value());
  EXPECT_EQ(jobs.count("convert_to_gpu_format_RGBa16", Job::Status::SUCCESS), 1);
  EXPECT_EQ(jobs.count("upload src_block", Job::Status::SUCCESS), 1);
  // Level 2 of a 400 x 300 frame: 400 >> 2 = 100 and 300 >> 2 = 75.
  EXPECT_EQ(first->per_lod[2].src_texture->width, 100);
  EXPECT_EQ(first->per_lod[2].src_texture->height, 75);
  EXPECT_EQ(first->per_lod[2].src_texture->format, bgfx::TextureFormat::RGBA16);
  EXPECT_EQ(state->per_lod[2].width, 100);
  EXPECT_EQ(state->per_lod[2].texture_format, bgfx::TextureFormat::RGBA16);
  first.reset();
  second.reset();
}

TEST(SourceUpload, AFailingPackerFailsTheMemoryAndTheUpload) {
  develop_test::Develop d;
  const auto data = d.t.open(engine_test::write_dng(400, 300));
  const auto frame = d.frame(data, 0);
  auto *state = data->shared_state.get();
  LodRef lod = d.t.engine.get_lod(data, 3, d.t.token());
  auto record = &state->per_lod[3];
  // The level's GPU memory is created first, with a packer that fails. The create_src_texture call
  // below works on the same record and finds this memory there, so its upload depends on the
  // failing job. Holding the reference also lets the test look at the memory's own result at the
  // end.
  corvane::jrs::ResRef<cp::GpuMemory> memory = cp::create_gpu_memory_helper(
      frame, lod, frame->frame_state.get(), record, &d.t.engine, corvane::gpu::GPUPhotoMemoryFormat::RGBa16,
      bgfx::TextureFormat::RGBA16, 8,
      [](const HalideBuffer<uint16_t, 3> &, uint8_t *) -> corvane::Result<void> {
        return corvane::Error("pipeline", "packer broke", -3, "halide pipeline error");
      });
  auto handle = std::make_shared<cp::FastPipelinePrepareHandle>(cp::PREPARE_SRC_TEXTURES, frame);
  cp::create_src_texture(handle, lod, frame->frame_state.get(), state, record, &d.t.engine);
  // Ready means finished, with or without success. A failed upload must therefore end the wait,
  // and only is_ready_to_render and failure tell the outcomes apart.
  ASSERT_TRUE(d.pump_until([&] { return handle->is_ready(); }));
  EXPECT_FALSE(handle->is_ready_to_render());
  ASSERT_TRUE(handle->failure().has_value());
  // The packer's message arrives unchanged through both the memory and the upload.
  EXPECT_EQ(handle->failure()->message, "packer broke");
  EXPECT_FALSE(memory.get().has_value());
  EXPECT_FALSE(bgfx::isValid(handle->per_lod[3].src_texture->handle));  // nothing was uploaded
}

}  // namespace
