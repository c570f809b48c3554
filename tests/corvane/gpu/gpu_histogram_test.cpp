// The GPU histogram: its passes as recorded on the no-op back end, and the drawing of a
// constant colour on OpenGL (EGL).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/log.h"
#include "corvane/gpu/GpuHistogram.h"
#include "corvane/gpu/ShaderFile.h"
#include "corvane/gpu/Texture.h"
#include "platform/gfx/recording.h"
#include "support/log_capture.h"

namespace {

using corvane::gpu::GpuHistogram;
using corvane::gpu::GpuHistogramState;
using corvane::gpu::Texture;
using gfx::noop::RecordedItem;
using gfx::noop::recording;

// Checks the histogram at two levels: the no-op renderer shows which dispatches, bindings and
// errors come out, and OpenGL shows which columns of the drawn image light up. The fixture starts
// the renderer given by the test parameter and points the shader loader at the project's shaders,
// which has to happen before a GpuHistogram is constructed. A GpuHistogramState carries the source
// and the buffer from compute() to render(). Both calls only queue work, so recordings and pixels
// are examined after bgfx::frame().
void use_project_shaders() {
  corvane::gpu::set_shader_root(std::string(PM_SOURCE_DIR) + "/res/corvane/shaders");
}

class HistogramTest : public ::testing::TestWithParam<bgfx::RendererType::Enum> {
 protected:
  void SetUp() override {
    bgfx::Init init;
    init.type = GetParam();
    init.resolution.width = 16;
    init.resolution.height = 16;
    ASSERT_TRUE(bgfx::init(init));
    use_project_shaders();
  }
  void TearDown() override {
    // The root outlives a single test, so a temporary folder set by one of them must not carry
    // over into the next.
    corvane::gpu::set_shader_root("");
    bgfx::shutdown();
  }
};

// The two empty subclasses exist because a test suite is instantiated as a whole: with one shared
// fixture, the recording tests would also run on OpenGL and the pixel tests on the no-op renderer.
class NoopHistogramTest : public HistogramTest {};
class GlHistogramTest : public HistogramTest {};

TEST_P(NoopHistogramTest, PassesCoverTheSourceInBlocksOfSixteen) {
  GpuHistogram histogram;
  ASSERT_FALSE(histogram.error().has_value());
  // The group counts are the size divided by 16, rounded up: 1000 / 16 = 62.5 gives 63, 600 / 16 =
  // 37.5 gives 38, and 17 needs a second group for its last column.
  const struct {
    int32_t w, h;
    uint32_t gx, gy;
  } cases[] = {{1000, 600, 63, 38}, {16, 16, 1, 1}, {17, 1, 2, 1}};
  // Shared by all the cases, to show that the buffer from the first compute() is kept while
  // source_size follows each new source.
  GpuHistogramState state;
  uint16_t first_buffer = gfx::kInvalidHandle;
  for (const auto &c : cases) {
    Texture source;
    source.allocate_2d(c.w, c.h, false, bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_RT);
    Texture target;
    target.allocate_2d(512, 256, false, bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_RT);
    state.source = &source;
    ASSERT_TRUE(histogram.compute(10, 11, 12, state).has_value());
    ASSERT_TRUE(histogram.render(state, 13, target).has_value());
    if (first_buffer == gfx::kInvalidHandle) first_buffer = state.buffer.idx;
    EXPECT_EQ(state.buffer.idx, first_buffer) << "the buffer is made once";
    EXPECT_EQ(state.source_size, (std::array<int32_t, 2>{c.w, c.h}));
    // The recording keeps growing across frames, so the items of this frame are those past the old
    // size.
    const size_t before = recording().items.size();
    bgfx::frame();
    const std::vector<RecordedItem> items(recording().items.begin() + ptrdiff_t(before), recording().items.end());
    ASSERT_EQ(items.size(), 4u);
    // Only the middle pass, which counts the texels, grows with the source; the passes before and
    // after it dispatch a single group.
    const uint32_t groups[3][2] = {{1, 1}, {c.gx, c.gy}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i].view, 10 + i);
      EXPECT_EQ(items[i].kind, RecordedItem::Kind::Compute);
      EXPECT_EQ(items[i].groups[0], groups[i][0]) << c.w;
      EXPECT_EQ(items[i].groups[1], groups[i][1]) << c.h;
      EXPECT_EQ(items[i].groups[2], 1u);
    }
    EXPECT_EQ(items[3].view, 13);
    EXPECT_EQ(items[3].kind, RecordedItem::Kind::Draw);
    EXPECT_EQ(items[3].state, bgfx::STATE_WRITE_RGB | bgfx::STATE_WRITE_A);
    // The first parameter is the number of source texels, at most 600000 here, which a float holds
    // exactly.
    EXPECT_EQ(items[3].uniforms.at("params"), (std::vector<float>{float(c.w) * float(c.h), 256, 0, 0}));
  }
}

TEST_P(NoopHistogramTest, MissingShaderIsAnErrorOfEveryCallInsteadOfAThrow) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "pm_histogram_shaders";
  // Leftovers of an interrupted run would make copy_file fail, as it does not overwrite by
  // default.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "glsl");
  // Four of the five shaders are copied; reduce_histogram.bin is left out, so exactly that one
  // fails to load.
  for (const char *name : {"compute_histogram.bin", "clear_histogram.bin", "render_histogram_vs.bin",
                           "render_histogram_fs.bin"}) {
    std::filesystem::copy_file(std::filesystem::path(PM_SOURCE_DIR) / "res/corvane/shaders/glsl" / name,
                               dir / "glsl" / name);
  }
  corvane::gpu::set_shader_root(dir.string());
  // Has to be in place before the constructor runs, because loading, and thus the message, happens
  // there. Comparing the whole list also proves that nothing else was logged as critical.
  pm_test::LogCapture capture(corvane::log::cv());
  GpuHistogram histogram;
  ASSERT_TRUE(histogram.error().has_value());
  EXPECT_EQ(capture.texts(spdlog::level::critical),
            (std::vector<std::string>{"Could not load shader: reduce_histogram.bin"}));
  Texture source, target;
  source.allocate_2d(4, 4, false, bgfx::TextureFormat::RGBA8, 0);
  target.allocate_2d(512, 256, false, bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_RT);
  GpuHistogramState state;
  state.source = &source;
  EXPECT_TRUE(histogram.compute(0, 1, 2, state).is_error());
  EXPECT_TRUE(histogram.render(state, 3, target).is_error());
  // The failed calls must not have made a buffer either.
  EXPECT_FALSE(bgfx::isValid(state.buffer));
  std::filesystem::remove_all(dir);
}

// An image load through another format qualifier than the texture's own is undefined; llvmpipe
// converts by the bound format anyway, so only the recording shows which program counts.
TEST_P(NoopHistogramTest, EachReadableFormatIsCountedByItsOwnProgram) {
  GpuHistogram histogram;
  ASSERT_FALSE(histogram.error().has_value());
  // Collects the program of each counting pass. A set drops duplicates, so the size check at the
  // end fails as soon as two formats share a program.
  std::set<uint16_t> programs;
  for (const bgfx::TextureFormat::Enum format : GpuHistogram::readable_source_formats) {
    SCOPED_TRACE(bgfx::format_name(format));
    Texture source;
    source.allocate_2d(32, 32, false, format, 0);
    GpuHistogramState state;
    state.source = &source;
    const size_t before = recording().items.size();
    ASSERT_TRUE(histogram.compute(0, 1, 2, state).has_value());
    bgfx::frame();
    // Three dispatches and no draw, as render() is not called; the second of them is the counting
    // pass.
    ASSERT_EQ(recording().items.size(), before + 3);
    const RecordedItem &count = recording().items[before + 1];
    programs.insert(count.program);
    const auto image = std::find_if(count.bindings.begin(), count.bindings.end(), [](const auto &b) {
      return b.kind == gfx::noop::RecordedBinding::Kind::Image;
    });
    ASSERT_NE(image, count.bindings.end());
    EXPECT_EQ(image->stage, 0);
    // Confirms that the image bound at stage 0 is the source itself and not some other texture.
    EXPECT_EQ(image->handle, source.handle.idx);
    EXPECT_EQ(image->access, bgfx::Access::Read);
  }
  EXPECT_EQ(programs.size(), GpuHistogram::readable_source_formats.size());
}

TEST_P(NoopHistogramTest, UnreadableSourceFormatIsAnErrorAndRecordsNothing) {
  GpuHistogram histogram;
  ASSERT_FALSE(histogram.error().has_value());
  // The last case uses a format that is readable without flags, so there the sRGB flag alone must
  // cause the refusal.
  const struct {
    bgfx::TextureFormat::Enum format;
    uint64_t flags;
  } cases[] = {{bgfx::TextureFormat::R8, 0},
               {bgfx::TextureFormat::RGBA16U, 0},
               {bgfx::TextureFormat::RGBA32F, 0},
               {bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_SRGB}};
  for (const auto &[format, flags] : cases) {
    Texture source;
    source.allocate_2d(32, 32, false, format, flags);
    GpuHistogramState state;
    state.source = &source;
    const size_t before = recording().items.size();
    const corvane::Result<void> result = histogram.compute(0, 1, 2, state);
    // Runs the frame although compute() should have failed: a pass queued before the error would
    // otherwise stay out of the recording and go unnoticed.
    bgfx::frame();
    ASSERT_TRUE(result.is_error()) << bgfx::format_name(format);
    EXPECT_NE(result.error().message.find(bgfx::format_name(format)), std::string::npos)
        << result.error().message;
    EXPECT_EQ(recording().items.size(), before) << bgfx::format_name(format);
    // The format has to be refused before the buffer is made.
    EXPECT_FALSE(bgfx::isValid(state.buffer));
  }
}

// One texel of the format from raw channel values (half-float bits for RGBA16F), alpha opaque.
std::vector<uint8_t> texel(bgfx::TextureFormat::Enum format, const std::array<uint16_t, 3> &raw) {
  std::vector<uint8_t> out;
  // Appends the value's bytes in the machine's own order. The type of the argument decides how
  // many, which is why the callers cast each value to the channel's width.
  const auto put = [&out](const auto value) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
  };
  switch (format) {
    case bgfx::TextureFormat::RGBA8:
      for (const uint16_t v : raw) put(uint8_t(v));
      put(uint8_t(255));
      break;
    case bgfx::TextureFormat::RGB10A2:
      // Red sits in the low ten bits, then green, then blue, with alpha in the top two. For {1023,
      // 512, 3} the word is 0xC03803FF.
      put(uint32_t(raw[0]) | uint32_t(raw[1]) << 10 | uint32_t(raw[2]) << 20 | 3u << 30);
      break;
    case bgfx::TextureFormat::RGBA16:
      for (const uint16_t v : raw) put(v);
      put(uint16_t(65535));
      break;
    case bgfx::TextureFormat::RGBA16F:
      for (const uint16_t v : raw) put(v);
      // 0x3C00 is 1.0 as a half float.
      put(uint16_t(0x3C00));
      break;
    default: ADD_FAILURE() << "no texel for " << bgfx::format_name(format);
  }
  return out;
}

// The 512 x 256 histogram image of `source`, drawn and read back; empty when a step failed.
std::vector<uint8_t> histogram_image(GpuHistogram &histogram, Texture &source) {
  Texture target;
  target.allocate_2d(512, 256, false, bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_RT);
  // A new state for each image, so no buffer is carried over from an earlier source.
  GpuHistogramState state;
  state.source = &source;
  // render() reads what compute() left in the state, so it is not tried after a failure.
  if (!histogram.compute(0, 1, 2, state).has_value() || !histogram.render(state, 3, target).has_value()) return {};
  bgfx::frame();
  std::vector<uint8_t> image(size_t(512) * 256 * 4);
  if (!target.read_back_now(image.data(), image.size()).has_value()) return {};
  return image;
}

TEST_P(GlHistogramTest, ConstantColourGivesOneSpikePerChannelInEveryReadableFormat) {
  GpuHistogram histogram;
  ASSERT_FALSE(histogram.error().has_value()) << "the shaders must compile";
  // Worked bins: 200 of 255 gives 200 / 255 * 512 = 401.6, so 401; 3 of 1023 gives 1.5, so 1;
  // 50000 of 65535 gives 390.6, so 390. The half-float rows cover what the normalised formats
  // cannot hold: values above 1, below 0, and NaN, which is expected in bin 0.
  const struct {
    bgfx::TextureFormat::Enum format;
    std::array<uint16_t, 3> raw;
    std::array<int, 3> bins;  // floor(value * 512), 1.0 and above in 511, below 0 in 0
  } cases[] = {
      {bgfx::TextureFormat::RGBA8, {200, 100, 30}, {401, 200, 60}},
      {bgfx::TextureFormat::RGB10A2, {1023, 512, 3}, {511, 256, 1}},
      {bgfx::TextureFormat::RGBA16, {20000, 50000, 300}, {156, 390, 2}},
      // 1.5, -0.25, 0.3
      {bgfx::TextureFormat::RGBA16F, {0x3E00, 0xB400, 0x34CD}, {511, 0, 153}},
      // NaN, 0.5, 1.0
      {bgfx::TextureFormat::RGBA16F, {0x7E00, 0x3800, 0x3C00}, {0, 256, 511}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(bgfx::format_name(c.format));
    const std::vector<uint8_t> one = texel(c.format, c.raw);
    Texture source;
    source.allocate_2d(1000, 600, false, c.format, 0);
    std::vector<uint8_t> bytes;
    // 600000 texels of 4 or 8 bytes are appended one by one, so the space is taken once up front.
    bytes.reserve(size_t(1000) * 600 * one.size());
    for (int i = 0; i < 1000 * 600; ++i) bytes.insert(bytes.end(), one.begin(), one.end());
    source.upload_2d(bytes.data());
    const std::vector<uint8_t> image = histogram_image(histogram, source);
    ASSERT_FALSE(image.empty());
    for (int channel = 0; channel < 3; ++channel) {
      std::vector<int> lit_columns;
      for (int x = 0; x < 512; ++x) {
        int lit = 0;
        // Counts the bright rows of column x in this channel alone; the channels are drawn over
        // each other, and another one may light the same column.
        for (int y = 0; y < 256; ++y) lit += image[(size_t(y) * 512 + x) * 4 + channel] > 128;
        if (lit > 0) {
          lit_columns.push_back(x);
          EXPECT_EQ(lit, 256) << "the one filled bin is the largest: full height";
        }
      }
      // Comparing the list, not just looking for the bin, also fails on a stray second column.
      EXPECT_EQ(lit_columns, (std::vector<int>{c.bins[size_t(channel)]})) << "channel " << channel;
    }
  }
}

// A develop render leaves transparent black around the letterboxed photo and outside the crop:
// those texels are no part of the photo and must not count (else bin 0 dwarfs every other).
TEST_P(GlHistogramTest, TransparentTexelsAreNotCounted) {
  GpuHistogram histogram;
  ASSERT_FALSE(histogram.error().has_value()) << "the shaders must compile";
  const int w = 64, h = 64;
  // Zero in every byte includes alpha, so all texels start out transparent.
  std::vector<uint8_t> bytes(size_t(w) * h * 4, 0);
  // Rows 48 and below: the photo, one opaque colour; above: nothing drawn.
  for (int y = 48; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The photo fills 16 of 64 rows, or 1024 texels against 3072 transparent ones. If those were
      // counted, bin 0 would be three times as high as the real spikes, and column 0 would appear
      // in the lists below.
      uint8_t *t = &bytes[(size_t(y) * w + x) * 4];
      t[0] = 200, t[1] = 100, t[2] = 30, t[3] = 255;
    }
  Texture source;
  source.allocate_2d(w, h, false, bgfx::TextureFormat::RGBA8, 0);
  source.upload_2d(bytes.data());
  const std::vector<uint8_t> image = histogram_image(histogram, source);
  ASSERT_FALSE(image.empty());
  // The same colour as in the RGBA8 case above, hence the same bins.
  const int bins[3] = {401, 200, 60};
  for (int channel = 0; channel < 3; ++channel) {
    std::vector<int> lit_columns;
    // One bright texel is enough to list a column, and the break keeps it from being listed twice.
    // The height is not checked here.
    for (int x = 0; x < 512; ++x)
      for (int y = 0; y < 256; ++y)
        if (image[(size_t(y) * 512 + x) * 4 + channel] > 128) {
          lit_columns.push_back(x);
          break;
        }
    EXPECT_EQ(lit_columns, (std::vector<int>{bins[channel]})) << "channel " << channel;
  }
}

INSTANTIATE_TEST_SUITE_P(Noop, NoopHistogramTest, ::testing::Values(bgfx::RendererType::Noop));
// These tests need a working OpenGL context; the prefix in their names allows them to be filtered
// apart from the no-op ones.
INSTANTIATE_TEST_SUITE_P(OpenGL, GlHistogramTest, ::testing::Values(bgfx::RendererType::OpenGL));

}  // namespace
