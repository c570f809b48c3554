// The OpenGL back end, headless through EGL: uploads, draws, compute, blend, view order
// and the fixed image orientation, checked on read-back pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/gfx.h"

using namespace gfx_test;

namespace {

// Collects the driver's error reports, which no test may cause.
class GlErrors : public gfx::TraceCallback {
 public:
  // Filled by traceVargs while the layer runs and read by TearDown, so an error from any point of
  // a test, shutdown included, fails that test.
  std::vector<std::string> errors;
  // Prints and returns without adding to errors, so a fatal report does not show up in TearDown's
  // check. stderr is also the stream that EXPECT_DEATH matches its pattern against.
  void fatal(const char *, uint16_t, gfx::Fatal::Enum, const char *text) override {
    std::fprintf(stderr, "%s\n", text);
  }
  void traceVargs(const char *, uint16_t, const char *format, va_list args) override {
    // Compares the first 13 characters, the length of the prefix, against the format string before
    // expansion. Any other trace output is dropped, so ordinary warnings and info lines cannot
    // fail a test.
    if (std::strncmp(format, "WARN GL error", 13) != 0) return;
    char text[1024];
    // Output longer than 1023 characters is cut, still null-terminated. The args list is used up
    // by this call and must not be read again afterwards.
    std::vsnprintf(text, sizeof text, format, args);
    errors.emplace_back(text);
  }
};

class GlTest : public ::testing::Test {
 protected:
  // A failing ASSERT in here makes gtest skip the test body, so the tests can rely on a running
  // OpenGL layer without checking for it themselves.
  void SetUp() override {
    gfx::Init init;
    init.type = gfx::RendererType::OpenGL;
    init.resolution.width = 64;
    init.resolution.height = 64;
    init.debug = true;
    // The layer keeps this pointer until shutdown. errors_ is a fixture member and TearDown shuts
    // the layer down before the fixture is destroyed, so the callback outlives its user.
    init.callback = &errors_;
    ASSERT_TRUE(gfx::init(init)) << "no OpenGL 4.5 through EGL";
    ASSERT_EQ(gfx::getRendererType(), gfx::RendererType::OpenGL);
    // Made only after init has succeeded, and destroyed before shutdown in TearDown, because its
    // resources belong to the running layer.
    quad_ = Quad::make();
  }
  void TearDown() override {
    quad_.destroy();
    gfx::shutdown();
    // Checked after shutdown so that errors raised while resources are torn down count too. gtest
    // evaluates the streamed message only on failure, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(errors_.errors.empty()) << errors_.errors.front();
  }

  // Makes a renderable texture with one level and one layer, point sampled and clamped so that
  // reading it back through a shader gives unfiltered texels. The caller destroys it.
  gfx::TextureHandle target(uint16_t w, uint16_t h, gfx::TextureFormat::Enum format) {
    return gfx::createTexture2D(w, h, false, 1, format,
                                gfx::TEXTURE_RT | gfx::SAMPLER_POINT | gfx::SAMPLER_U_CLAMP |
                                    gfx::SAMPLER_V_CLAMP);
  }

  // Full-screen quad into `fb` on `view`.
  void draw(gfx::ViewId view, gfx::FrameBufferHandle fb, gfx::ProgramHandle program,
            uint64_t state = gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A) {
    // Uniforms, textures, scissor and stencil have to be set before draw is called, since the
    // submit at its end takes the current bindings. The frame buffer belongs to the view rather
    // than the draw, so two draws on one view must name the same one.
    gfx::setViewFrameBuffer(view, fb);
    quad_.set();
    gfx::setState(state);
    gfx::submit(view, program);
  }

  Quad quad_;
  GlErrors errors_;
};

TEST_F(GlTest, CapsReportWhatThePipelineNeeds) {
  const gfx::Caps *caps = gfx::getCaps();
  ASSERT_NE(caps, nullptr);
  EXPECT_TRUE(caps->supported & gfx::CAPS_TEXTURE_READ_BACK);
  EXPECT_TRUE(caps->supported & gfx::CAPS_TEXTURE_BLIT);
  EXPECT_TRUE(caps->supported & gfx::CAPS_COMPUTE);
  // The flag that goes with the top-down convention: code that asks it must not flip its images.
  // OrientationIsTopDownEverywhere checks the same rule on pixels.
  EXPECT_FALSE(caps->originBottomLeft);
  using F = gfx::TextureFormat;
  // The masked value is compared with both bits together; a plain truth test would pass with just
  // one of them set.
  for (auto f : {F::RGBA16, F::RGBA8, F::RGB10A2, F::RGBA16F, F::RGBA32F})
    EXPECT_EQ(caps->formats[f] & (gfx::CAPS_FORMAT_TEXTURE_2D | gfx::CAPS_FORMAT_TEXTURE_FRAMEBUFFER),
              gfx::CAPS_FORMAT_TEXTURE_2D | gfx::CAPS_FORMAT_TEXTURE_FRAMEBUFFER)
        << gfx::format_name(f);
  // These are the two formats that ThreeDimensionalTexturesUploadReadAndSample puts into its 3D
  // textures.
  for (auto f : {F::RG32F, F::R32F}) EXPECT_TRUE(caps->formats[f] & gfx::CAPS_FORMAT_TEXTURE_3D);
  EXPECT_TRUE(caps->formats[F::RGBA8] & gfx::CAPS_FORMAT_TEXTURE_2D_SRGB);
  EXPECT_FALSE(caps->formats[F::RGBA16] & gfx::CAPS_FORMAT_TEXTURE_2D_SRGB);
  // The driver's own description, for the log and crash reports.
  EXPECT_STRNE(caps->deviceName, "");
  EXPECT_STRNE(caps->vendorName, "");
  // Looks for a major version of 4 anywhere in the string, as drivers differ in what they write
  // before and after the number.
  EXPECT_NE(std::string(caps->driverVersion).find("4."), std::string::npos) << caps->driverVersion;
}

// A plain TEST rather than TEST_F, because the fixture would already have initialised the layer.
// Each round is a complete init and shutdown, so this also checks that the layer can start again
// within one process.
TEST(GlInit, RenderersThisLayerLacksFallBackToOpenGL) {
  for (auto type : {gfx::RendererType::Vulkan, gfx::RendererType::Direct3D11,
                    gfx::RendererType::Count}) {
    gfx::Init init;
    init.type = type;
    ASSERT_TRUE(gfx::init(init));
    EXPECT_EQ(gfx::getRendererType(), gfx::RendererType::OpenGL);
    gfx::shutdown();
  }
}

// Row 0 of an upload, of a render and of a read-back is the top of the image: a quad that
// maps texture (0,0) to clip (-1,+1) reproduces the source, and a triangle drawn in the
// top-left of clip space lands in the first rows of memory.
TEST_F(GlTest, OrientationIsTopDownEverywhere) {
  // Width and height differ, so swapped axes or a wrong row length would also change the result.
  constexpr uint16_t W = 4, H = 3;
  // Asymmetric in both axes: no flip or mirror maps it onto itself.
  const std::array<uint32_t, W * H> golden = {
      0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu,  //
      0xff000000u, 0xff808080u, 0xff0000ffu, 0xff00ff00u,  //
      0xff00ffffu, 0xff000000u, 0xff000000u, 0xffff00ffu};
  // The words of golden hold red in the lowest byte on a little-endian machine: 0xff0000ff is
  // stored as ff 00 00 ff, which is opaque red in RGBA8.
  gfx::TextureHandle src = gfx::createTexture2D(W, H, false, 1, gfx::TextureFormat::RGBA8,
                                                gfx::SAMPLER_POINT | gfx::SAMPLER_U_CLAMP |
                                                    gfx::SAMPLER_V_CLAMP,
                                                gfx::copy(golden.data(), sizeof golden));
  gfx::TextureHandle dst = target(W, H, gfx::TextureFormat::RGBA8);
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &dst);
  gfx::ProgramHandle sample = load_program("test_quad.vert", "test_sample.frag");
  gfx::UniformHandle s_tex = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
  ASSERT_TRUE(gfx::isValid(sample));

  // Source and target have the same size and sampling is by point, so each target texel takes
  // exactly one source texel and the comparison can be exact.
  gfx::setTexture(0, s_tex, src);
  draw(0, fb, sample);
  std::array<uint32_t, W * H> out{};
  read_back(dst, out.data());
  EXPECT_EQ(out, golden);

  // A triangle over the top-left half in clip space, drawn with a projection that maps
  // pixel y = 0 to the top (as the pipeline's orthographic projections do).
  gfx::ProgramHandle color = load_program("test_quad.vert", "test_color.frag");
  gfx::UniformHandle u_color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
  // Column-major: x becomes 2x/W - 1 and y becomes 1 - 2y/H. Pixel (0,0) goes to clip (-1,+1), and
  // pixel (4,3) to (+1,-1).
  const float proj[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  // Corners at pixels (0,0) (2.5,0) (0,2.5): no texel centre lies on an edge.
  const float tri[] = {0, 0, 0, 0, 2.5f, 0, 0, 0, 0, 2.5f, 0, 0};
  // Must match the order of the floats in tri: two for the position, then two for the texture
  // coordinate, 16 bytes per vertex.
  gfx::VertexLayout layout;
  layout.begin()
      .add(gfx::Attrib::Position, 2, gfx::AttribType::Float)
      .add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float)
      .end();
  gfx::VertexBufferHandle vb = gfx::createVertexBuffer(gfx::copy(tri, sizeof tri), layout);
  // The clear colour is written as RGBA from the high byte down, so 0x000000ff is opaque black and
  // reads back as the word 0xff000000. The clear also removes the image the first draw left in
  // dst.
  gfx::setViewClear(1, gfx::CLEAR_COLOR, 0x000000ff);
  gfx::setViewFrameBuffer(1, fb);
  gfx::setViewTransform(1, nullptr, proj);
  const float white[4] = {1, 1, 1, 1};
  gfx::setUniform(u_color, white);
  gfx::setVertexBuffer(0, vb);
  // No cull bit is set, so it does not matter that the negative y scale in proj reverses the
  // winding of the triangle.
  gfx::setState(gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A);
  gfx::submit(1, color);
  read_back(dst, out.data());
  const uint32_t k = 0xff000000u, w = 0xffffffffu;
  // The long edge is x + y = 2.5. Centres (0.5,0.5), (1.5,0.5) and (0.5,1.5) sum to 1, 2 and 2 and
  // are covered; (2.5,0.5) and (1.5,1.5) sum to 3 and stay black. A vertical flip would put the
  // white texels in the last rows.
  EXPECT_EQ(out, (std::array<uint32_t, W * H>{w, w, k, k, w, k, k, k, k, k, k, k}));

  // The frame buffer was built from an existing texture handle, so the test destroys the texture
  // itself as well as the frame buffer.
  for (auto t : {src, dst}) gfx::destroy(t);
  gfx::destroy(fb);
  gfx::destroy(vb);
  for (auto p : {sample, color}) gfx::destroy(p);
  for (auto u : {s_tex, u_color}) gfx::destroy(u);
}

// An RGBA16 texture filled by two region updates with padded rows, sampled with two other
// textures and uniforms into an RGBA16F target.
TEST_F(GlTest, RegionUploadsAndThreeSamplersIntoHalfFloatTarget) {
  constexpr uint16_t W = 8, H = 6;
  std::vector<uint16_t> base(size_t(W) * H * 4);
  // A multiplicative hash spreads the values over the full 16 bits, so a swapped byte, channel or
  // row shows up. For i = 1 it gives 0x9E37.
  for (size_t i = 0; i < base.size(); ++i) base[i] = uint16_t((i * 2654435761u) >> 16);
  gfx::TextureHandle base_tex = gfx::createTexture2D(
      W, H, false, 1, gfx::TextureFormat::RGBA16, gfx::SAMPLER_POINT | gfx::SAMPLER_UVW_CLAMP);
  // Top 4 rows, then the bottom 2, each from rows padded to 40 texels (320 bytes).
  constexpr uint32_t pitch_texels = 40;
  auto upload_rows = [&](uint16_t y0, uint16_t rows) {
    // The padding holds 0xDEAD, so an upload that ignores the pitch and takes padding for texels
    // fails the comparison below.
    std::vector<uint16_t> padded(size_t(pitch_texels) * 4 * rows, 0xDEAD);
    for (uint16_t r = 0; r < rows; ++r)
      std::memcpy(&padded[size_t(r) * pitch_texels * 4], &base[size_t(y0 + r) * W * 4], W * 8);
    // The last row needs only W texels: the memory ends there.
    const uint32_t bytes = (rows - 1) * pitch_texels * 8 + W * 8;
    gfx::updateTexture2D(base_tex, 0, 0, 0, y0, W, rows, gfx::copy(padded.data(), bytes),
                         pitch_texels * 8);
  };
  upload_rows(0, 4);
  upload_rows(4, 2);

  std::vector<uint16_t> base_back(base.size());
  read_back(base_tex, base_back.data());
  // Fatal on purpose: with the upload proven first, a mismatch further down can only come from the
  // sampling, the uniforms or the target.
  ASSERT_EQ(base_back, base);

  std::vector<uint32_t> detail(size_t(W) * H);
  // i * 5 reaches at most 47 * 5 = 235, so it stays within the red byte; green and blue are 0 and
  // alpha is 255 in every texel.
  for (size_t i = 0; i < detail.size(); ++i) detail[i] = 0xff000000u | uint32_t(i * 5);
  std::vector<float> weight(size_t(W) * H);
  // Repeats 0, 0.5, 1 along the texels, which includes texels where detail must have no effect at
  // all.
  for (size_t i = 0; i < weight.size(); ++i) weight[i] = float(i % 3) * 0.5f;
  const uint64_t point = gfx::SAMPLER_POINT | gfx::SAMPLER_UVW_CLAMP;
  gfx::TextureHandle detail_tex = gfx::createTexture2D(
      W, H, false, 1, gfx::TextureFormat::RGBA8, point, gfx::copy(detail.data(), W * H * 4));
  gfx::TextureHandle weight_tex = gfx::createTexture2D(
      W, H, false, 1, gfx::TextureFormat::R32F, point, gfx::copy(weight.data(), W * H * 4));

  gfx::TextureHandle out_tex = target(W, H, gfx::TextureFormat::RGBA16F);
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &out_tex);
  gfx::ProgramHandle program = load_program("test_quad.vert", "test_three_samplers.frag");
  ASSERT_TRUE(gfx::isValid(program));
  gfx::UniformHandle s_base = gfx::createUniform("s_base", gfx::UniformType::Sampler);
  gfx::UniformHandle s_detail = gfx::createUniform("s_detail", gfx::UniformType::Sampler);
  gfx::UniformHandle s_weight = gfx::createUniform("s_weight", gfx::UniformType::Sampler);
  gfx::UniformHandle u_gain = gfx::createUniform("u_gain", gfx::UniformType::Vec4);
  gfx::UniformHandle u_mix = gfx::createUniform("u_mix", gfx::UniformType::Mat3);

  const float gain[4] = {0.5f, 2.0f, 1.0f, 1.0f};
  // Column-major: output r = base.g, g = base.r, b = base.b + base.r.
  const float mix[9] = {0, 1, 1, 1, 0, 0, 0, 0, 1};
  gfx::setUniform(u_gain, gain);
  // Nine tightly packed floats. The matrix is not symmetric, so a transposed upload, or columns
  // padded to four floats on the way, would give other colours.
  gfx::setUniform(u_mix, mix);
  // Stages in another order than the samplers were made, to catch stage/uniform mix-ups.
  gfx::setTexture(2, s_base, base_tex);
  gfx::setTexture(0, s_detail, detail_tex);
  gfx::setTexture(1, s_weight, weight_tex);
  // The colour is irrelevant, as the quad covers the whole target; a texel left at 0 would mean
  // the draw did not reach it.
  gfx::setViewClear(0, gfx::CLEAR_COLOR, 0);
  draw(0, fb, program);
  std::vector<uint16_t> out(size_t(W) * H * 4);
  read_back(out_tex, out.data());

  for (size_t i = 0; i < size_t(W) * H; ++i) {
    const float r = base[i * 4] / 65535.0f, g = base[i * 4 + 1] / 65535.0f,
                b = base[i * 4 + 2] / 65535.0f, a = base[i * 4 + 3] / 65535.0f;
    const uint32_t d = detail[i];
    const float dr = (d & 0xff) / 255.0f, dg = ((d >> 8) & 0xff) / 255.0f,
                db = ((d >> 16) & 0xff) / 255.0f, da = 1.0f;
    // Recomputes on the CPU what the shader should output: base with its channels mixed, times
    // gain, plus detail times weight. Blue can approach 2 (b + r), which a normalized target would
    // clamp and the half-float one keeps.
    const float expect[4] = {g * gain[0] + dr * weight[i], r * gain[1] + dg * weight[i],
                             (b + r) * gain[2] + db * weight[i], a * gain[3] + da * weight[i]};
    // Half floats carry 11 significant bits, so their error grows with the value. The tolerance is
    // absolute up to 1 and relative above it.
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(half_to_float(out[i * 4 + c]), expect[c], 2e-3f * std::max(1.0f, expect[c]))
          << "texel " << i << " channel " << c;
  }

  for (auto t : {base_tex, detail_tex, weight_tex, out_tex}) gfx::destroy(t);
  gfx::destroy(fb);
  gfx::destroy(program);
  for (auto u : {s_base, s_detail, s_weight, u_gain, u_mix}) gfx::destroy(u);
}

TEST_F(GlTest, BadUploadsAreDroppedAndStillReleased) {
  gfx::TextureHandle tex = gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::RGBA16);
  std::vector<uint16_t> zero(4 * 4 * 4, 0);
  // 4 * 4 texels of 8 bytes are 128 bytes. This valid upload sets a known content, so that any
  // part of a bad upload that gets through leaves 0xFFFF visible among zeros.
  gfx::updateTexture2D(tex, 0, 0, 0, 0, 4, 4, gfx::copy(zero.data(), 128));
  int released = 0;
  // Captures nothing, so it converts to the plain function pointer that makeRef takes; the counter
  // travels through the user pointer.
  auto count = [](void *, void *user) { ++*static_cast<int *>(user); };
  // Passed by makeRef, which refers to this memory rather than copying it, so junk has to stay
  // alive until the release callback has run.
  std::vector<uint16_t> junk(4 * 4 * 4, 0xFFFF);
  // Each case breaks one rule and is otherwise valid: the first has the 32 bytes that 4 texels
  // need but ends at column 6 of 4, and the last has 64 bytes for two rows but a pitch of 16 where
  // a row takes 32. UINT32_MAX as pitch means rows without padding.
  struct Case {
    uint16_t x, y, w, h;
    uint32_t bytes, pitch;
  } cases[] = {
      {2, 0, 4, 1, 32, UINT32_MAX},  // past the right edge
      {0, 3, 1, 2, 16, UINT32_MAX},  // past the bottom
      {0, 0, 4, 4, 127, UINT32_MAX}, // one byte short
      {0, 0, 4, 2, 64, 16},          // pitch below a row
  };
  for (const Case &c : cases)
    gfx::updateTexture2D(tex, 0, 0, c.x, c.y, c.w, c.h,
                         gfx::makeRef(junk.data(), c.bytes, count, &released), c.pitch);
  // No frame runs between the uploads and this check, so a rejected upload has to release its
  // memory within the call itself.
  EXPECT_EQ(released, int(std::size(cases)));
  // Starts at 1, not 0, so that a read-back that writes nothing cannot pass for the expected
  // zeros.
  std::vector<uint16_t> out(zero.size(), 1);
  read_back(tex, out.data());
  EXPECT_EQ(out, zero);
  gfx::destroy(tex);
}

// A texture created with the bytes of all its levels may get the storage of a destroyed one
// of the same description; every level then holds the new bytes, and a texture created
// without them, or with only some levels, never gets such storage and its stale pixels.
TEST_F(GlTest, StorageOfADestroyedTextureServesOnlyATextureCreatedWithAllItsBytes) {
  constexpr uint16_t W = 8, H = 4;
  // 32 + 8 + 2 + 1 = 43 texels, stored one level after another, largest first. Level 1 therefore
  // starts at texel 32 and level 3 is texel 42.
  constexpr size_t level0 = size_t(W) * H, all = level0 + 4 * 2 + 2 * 1 + 1;  // 8x4, 4x2, 2x1, 1x1
  const uint64_t flags = gfx::SAMPLER_POINT | gfx::SAMPLER_U_CLAMP | gfx::SAMPLER_V_CLAMP;
  // Every texel gets its own value and the ranges of different seeds do not overlap: seed 1 starts
  // at 0x01010101, seed 2 at 0x02020202, and the index adds at most 42. A stale texel is thus told
  // from a new one.
  auto pixels = [](uint32_t seed, size_t count) {
    std::vector<uint32_t> p(count);
    for (size_t i = 0; i < count; ++i) p[i] = seed * 0x01010101u + uint32_t(i);
    return p;
  };
  // The description is identical on every call, which is the condition for storage to be reused;
  // only the amount of data differs. A null pointer creates the texture without any bytes.
  auto create = [&](const std::vector<uint32_t> *data) {
    return gfx::createTexture2D(W, H, true, 1, gfx::TextureFormat::RGBA8, flags,
                                data ? gfx::copy(data->data(), uint32_t(data->size() * 4)) : nullptr);
  };
  auto level = [&](gfx::TextureHandle tex, uint8_t mip, size_t count) {
    std::vector<uint32_t> out(count, 0xDEADBEEF);
    // The read is only queued here. The returned number is the frame by which the data has
    // arrived, so frames are run until it is reached, and out must stay in place until then.
    const uint32_t ready = gfx::readTexture(tex, out.data(), mip);
    while (gfx::frame() < ready) {
    }
    return out;
  };

  const std::vector<uint32_t> first = pixels(1, all), second = pixels(2, all);
  gfx::TextureHandle a = create(&first);
  ASSERT_EQ(level(a, 0, level0), std::vector<uint32_t>(first.begin(), first.begin() + level0));
  gfx::destroy(a);
  // Running a frame after the destroy gives it a chance to be carried out before the next texture
  // of the same description is created.
  gfx::frame();
  gfx::TextureHandle b = create(&second);
  // Level 0 alone would not prove much, since a reused texture could have kept its old smaller
  // levels; levels 1 and 3 are therefore compared as well.
  EXPECT_EQ(level(b, 0, level0), std::vector<uint32_t>(second.begin(), second.begin() + level0));
  EXPECT_EQ(level(b, 1, 8), std::vector<uint32_t>(second.begin() + level0, second.begin() + level0 + 8));
  EXPECT_EQ(level(b, 3, 1), std::vector<uint32_t>(second.end() - 1, second.end()));

  // Two rounds: no data at all, then only the 32 texels of level 0. In both, nothing was supplied
  // for level 1, so any value other than zero there comes from a texture destroyed before.
  for (const std::vector<uint32_t> &partial : {std::vector<uint32_t>(), pixels(3, level0)}) {
    gfx::destroy(b);
    gfx::frame();
    b = create(partial.empty() ? nullptr : &partial);
    EXPECT_EQ(level(b, 1, 8), std::vector<uint32_t>(8, 0)) << partial.size();  // new storage, cleared
  }
  gfx::destroy(b);
}

// A pitch that is no whole number of texels (21 bytes for 8-byte texels) still works.
TEST_F(GlTest, PitchOfNoWholeTexelCount) {
  gfx::TextureHandle tex = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA16);
  // Row 0 is bytes 0-15, then 5 bytes of padding, then row 1 at bytes 21-36: 37 bytes in all.
  // OpenGL's unpack row length counts whole texels, so it cannot express this pitch and the rows
  // need another way in.
  std::vector<uint8_t> src(21 + 16);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i + 1);
  gfx::updateTexture2D(tex, 0, 0, 0, 0, 2, 2, gfx::copy(src.data(), uint32_t(src.size())), 21);
  std::vector<uint8_t> out(32), expect(32);
  // Read-backs are tightly packed, so the two rows are expected next to each other without the
  // padding.
  std::memcpy(expect.data(), src.data(), 16);
  std::memcpy(expect.data() + 16, src.data() + 21, 16);
  read_back(tex, out.data());
  EXPECT_EQ(out, expect);
  gfx::destroy(tex);
}

TEST_F(GlTest, ThreeDimensionalTexturesUploadReadAndSample) {
  constexpr uint16_t W = 4, H = 3, D = 5;
  std::vector<float> rg(size_t(W) * H * D * 2), r(size_t(W) * H * D);
  // Steps of 0.25 are exact in binary floating point, which allows exact comparison. This range
  // (-3 to 26.75) does not meet the one of r, which starts at 1000, so mixed-up textures cannot go
  // unnoticed.
  for (size_t i = 0; i < rg.size(); ++i) rg[i] = float(i) * 0.25f - 3.0f;
  for (size_t i = 0; i < r.size(); ++i) r[i] = 1000.0f + float(i);
  const uint64_t flags = gfx::SAMPLER_POINT | gfx::SAMPLER_UVW_CLAMP;
  gfx::TextureHandle rg_tex =
      gfx::createTexture3D(W, H, D, false, gfx::TextureFormat::RG32F, flags);
  gfx::TextureHandle r_tex = gfx::createTexture3D(W, H, D, false, gfx::TextureFormat::R32F, flags);
  gfx::updateTexture3D(rg_tex, 0, 0, 0, 0, W, H, D, gfx::copy(rg.data(), rg.size() * 4));
  // Two slabs, as the grid is written in parts.
  gfx::updateTexture3D(r_tex, 0, 0, 0, 0, W, H, 2, gfx::copy(r.data(), W * H * 2 * 4));
  // Depths 2 to 4. The source pointer skips the 4 * 3 * 2 = 24 floats of the first slab, and a z
  // offset that is ignored would overwrite that slab.
  gfx::updateTexture3D(r_tex, 0, 0, 0, 2, W, H, 3,
                       gfx::copy(r.data() + W * H * 2, W * H * 3 * 4));
  std::vector<float> rg_back(rg.size()), r_back(r.size());
  // Only queued; the read_back of r_tex after it completes both, so rg_back must not be looked at,
  // or resized, in between.
  gfx::readTexture(rg_tex, rg_back.data());
  read_back(r_tex, r_back.data());
  EXPECT_EQ(rg_back, rg);
  EXPECT_EQ(r_back, r);

  gfx::TextureHandle out_tex = target(W, H, gfx::TextureFormat::RGBA32F);
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &out_tex);
  gfx::ProgramHandle program = load_program("test_quad.vert", "test_sample3d.frag");
  gfx::UniformHandle s_rg = gfx::createUniform("s_grid_rg", gfx::UniformType::Sampler);
  gfx::UniformHandle s_r = gfx::createUniform("s_grid_r", gfx::UniformType::Sampler);
  gfx::UniformHandle u_slice = gfx::createUniform("u_slice", gfx::UniformType::Vec4);
  constexpr int slice = 3;
  // The centre of slice 3 in normalized depth: 3.5 / 5 = 0.7. Aiming at the centre keeps rounding
  // from selecting a neighbouring slice.
  const float where[4] = {(slice + 0.5f) / D, 0, 0, 0};
  gfx::setUniform(u_slice, where);
  gfx::setTexture(0, s_rg, rg_tex);
  gfx::setTexture(1, s_r, r_tex);
  draw(0, fb, program);
  std::vector<float> out(size_t(W) * H * 4);
  read_back(out_tex, out.data());
  for (size_t i = 0; i < size_t(W) * H; ++i) {
    // Slices lie one after another, 12 voxels each, so slice 3 starts at voxel 36. Equality is
    // exact because point sampling and a 32-bit float target change no bits.
    const size_t v = size_t(slice) * W * H + i;
    EXPECT_EQ(out[i * 4 + 0], rg[v * 2]) << i;
    EXPECT_EQ(out[i * 4 + 1], rg[v * 2 + 1]) << i;
    EXPECT_EQ(out[i * 4 + 2], r[v]) << i;
  }
  for (auto t : {rg_tex, r_tex, out_tex}) gfx::destroy(t);
  gfx::destroy(fb);
  gfx::destroy(program);
  for (auto u : {s_rg, s_r, u_slice}) gfx::destroy(u);
}

// A dispatch in view 4 writes an image and counts in a storage buffer; a draw in view 5,
// submitted before it, samples the image; a draw in view 6 shows the buffer.
TEST_F(GlTest, ComputeWithImageAndStorageBufferRunsBeforeLaterViews) {
  constexpr uint16_t W = 13, H = 7;  // not multiples of the 8x8 groups
  const uint64_t flags = gfx::SAMPLER_POINT | gfx::SAMPLER_UVW_CLAMP;
  gfx::TextureHandle image = gfx::createTexture2D(W, H, false, 1, gfx::TextureFormat::RGBA16F,
                                                  flags | gfx::TEXTURE_COMPUTE_WRITE);
  gfx::VertexLayout layout;
  // Four 8-bit components kept as integers make one 32-bit word per vertex, so the buffer's 5
  // vertices are 5 words for the shaders.
  layout.begin().add(gfx::Attrib::Color0, 4, gfx::AttribType::Uint8, false, true).end();
  ASSERT_EQ(layout.getStride(), 4);
  gfx::DynamicVertexBufferHandle counts = gfx::createDynamicVertexBuffer(
      5, layout, gfx::BUFFER_COMPUTE_READ_WRITE);
  // Four counters, one for each value of x % 4, and a fifth word that serves as input and ends up
  // in the blue channel of the image.
  const uint32_t initial[5] = {0, 0, 0, 0, 42};
  gfx::updateDynamicVertexBuffer(counts, 0, gfx::copy(initial, sizeof initial));

  gfx::ProgramHandle fill = load_compute("test_image_fill.comp");
  gfx::ProgramHandle after = load_program("test_quad.vert", "test_image_sample.frag");
  gfx::ProgramHandle show = load_program("test_quad.vert", "test_buffer_view.frag");
  ASSERT_TRUE(gfx::isValid(fill) && gfx::isValid(after) && gfx::isValid(show));
  gfx::UniformHandle u_size = gfx::createUniform("u_size", gfx::UniformType::Vec4);
  gfx::UniformHandle s_tex = gfx::createUniform("s_tex", gfx::UniformType::Sampler);

  gfx::TextureHandle sampled = target(W, H, gfx::TextureFormat::RGBA32F);
  gfx::TextureHandle shown = target(4, 1, gfx::TextureFormat::RGBA32F);
  gfx::FrameBufferHandle sampled_fb = gfx::createFrameBuffer(1, &sampled);
  gfx::FrameBufferHandle shown_fb = gfx::createFrameBuffer(1, &shown);

  // The draws are submitted before the dispatch they depend on. Only the view ids 4, 5 and 6 put
  // the work in the right order, and the image and buffer writes have to be visible to the later
  // views.
  gfx::setTexture(0, s_tex, image);
  draw(5, sampled_fb, after);
  gfx::setBuffer(1, counts, gfx::Access::Read);
  draw(6, shown_fb, show);
  const float size[4] = {W, H, 0, 0};
  gfx::setUniform(u_size, size);
  gfx::setImage(0, image, 0, gfx::Access::Write, gfx::TextureFormat::RGBA16F);
  gfx::setBuffer(1, counts, gfx::Access::ReadWrite);
  // Rounds up to whole groups: (13 + 7) / 8 = 2 and (7 + 7) / 8 = 1. These cover 16 x 8 positions,
  // more than the 13 x 7 texels; rounding down would leave columns 8 to 12 and, with no group in
  // y, everything unfilled.
  gfx::dispatch(4, fill, (W + 7) / 8, (H + 7) / 8, 1);

  std::vector<float> out(size_t(W) * H * 4), counted(16);
  // Queued first and completed by the read_back that follows; both arrays are read only after
  // that.
  gfx::readTexture(sampled, out.data());
  read_back(shown, counted.data());
  for (uint16_t y = 0; y < H; ++y)
    for (uint16_t x = 0; x < W; ++x) {
      const float *p = &out[(size_t(y) * W + x) * 4];
      // The image is half float, yet small whole numbers such as these are exact in it, so
      // equality holds.
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
      EXPECT_EQ(p[2], 43.0f);  // the buffer's input word, plus one from the later draw
    }
  // Columns 0..12 by x % 4: 4, 3, 3, 3 columns of 7 rows.
  EXPECT_EQ(counted[0], 28.0f);
  EXPECT_EQ(counted[4], 21.0f);
  EXPECT_EQ(counted[8], 21.0f);
  EXPECT_EQ(counted[12], 21.0f);

  for (auto t : {image, sampled, shown}) gfx::destroy(t);
  for (auto f : {sampled_fb, shown_fb}) gfx::destroy(f);
  for (auto p : {fill, after, show}) gfx::destroy(p);
  for (auto u : {u_size, s_tex}) gfx::destroy(u);
  gfx::destroy(counts);
}

// Views run in ascending id whatever the submit order; draws within a view in submit order;
// each draw keeps the uniform values it was submitted with.
TEST_F(GlTest, ViewOrderAndLatchedUniforms) {
  gfx::TextureHandle tex = target(2, 2, gfx::TextureFormat::RGBA8);
  gfx::TextureHandle other = target(2, 2, gfx::TextureFormat::RGBA8);
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &tex);
  gfx::FrameBufferHandle other_fb = gfx::createFrameBuffer(1, &other);
  gfx::ProgramHandle color = load_program("test_quad.vert", "test_color.frag");
  gfx::UniformHandle u_color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};

  gfx::setUniform(u_color, red);
  draw(9, fb, color);  // the higher view runs last, though submitted first
  gfx::setUniform(u_color, green);
  // Same target as the red draw in view 9. If draws ran in submit order, this green would be the
  // last one and stay visible.
  draw(3, fb, color);
  gfx::setUniform(u_color, blue);
  draw(5, other_fb, color);
  gfx::setUniform(u_color, red);
  draw(5, other_fb, color);  // same view, later submit: drawn last
  gfx::setUniform(u_color, green);  // after the last submit: affects nothing
  std::array<uint32_t, 4> out{}, out_other{};
  gfx::readTexture(tex, out.data());
  read_back(other, out_other.data());
  // Red in both targets covers all three rules: submit order across views would leave tex green,
  // reversed order within view 5 would leave other blue, and a uniform read at frame time would
  // make everything green.
  const uint32_t r = 0xff0000ffu;
  EXPECT_EQ(out, (std::array<uint32_t, 4>{r, r, r, r}));
  EXPECT_EQ(out_other, (std::array<uint32_t, 4>{r, r, r, r}));

  gfx::destroy(color);
  gfx::destroy(u_color);
  for (auto f : {fb, other_fb}) gfx::destroy(f);
  for (auto t : {tex, other}) gfx::destroy(t);
}

TEST_F(GlTest, BlendAndWriteMask) {
  gfx::TextureHandle tex = target(1, 1, gfx::TextureFormat::RGBA16F);
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &tex);
  gfx::ProgramHandle color = load_program("test_quad.vert", "test_color.frag");
  gfx::UniformHandle u_color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
  // With the source (1, 0.5, 0.25, 0.5), alpha blending gives source * 0.5 + target * 0.5. Over
  // white, green is 0.5 * 0.5 + 0.5 = 0.75 and alpha 0.25 + 0.5 = 0.75. The additive case starts
  // from 0x40 = 64 of 255 and takes red to about 1.25, which needs the float target.
  struct Case {
    const char *what;
    uint32_t clear;
    uint64_t state;
    std::array<float, 4> expect;
  } cases[] = {
      // The pipeline's alpha blend over a cleared target: alpha ends up a^2.
      {"alpha blend", 0x00000000, 0x000000000656500Full, {0.5f, 0.25f, 0.125f, 0.25f}},
      {"alpha blend over white", 0xffffffff, 0x000000000656500Full,
       {1.0f, 0.75f, 0.625f, 0.75f}},
      {"no blend", 0x00000000, 0xF, {1.0f, 0.5f, 0.25f, 0.5f}},
      {"red only", 0x00000000, gfx::STATE_WRITE_R, {1.0f, 0, 0, 0}},
      {"additive", 0x40404040, gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A |
                                   gfx::blendFunc(gfx::STATE_BLEND_ONE, gfx::STATE_BLEND_ONE),
       {1.0f + 64 / 255.0f, 0.5f + 64 / 255.0f, 0.25f + 64 / 255.0f, 0.5f + 64 / 255.0f}},
  };
  const float src[4] = {1.0f, 0.5f, 0.25f, 0.5f};
  for (const Case &c : cases) {
    // Every case clears first, so none sees the result of the one before; channels masked out by
    // the state keep this clear value.
    gfx::setViewClear(0, gfx::CLEAR_COLOR, c.clear);
    gfx::setUniform(u_color, src);
    draw(0, fb, color, c.state);
    std::array<uint16_t, 4> out{};
    read_back(tex, out.data());
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(half_to_float(out[i]), c.expect[i], 2e-3f) << c.what << " channel " << i;
  }
  gfx::destroy(color);
  gfx::destroy(u_color);
  gfx::destroy(fb);
  gfx::destroy(tex);
}

// The quad's triangles run clockwise on screen (y down), as the D3D-style convention counts.
TEST_F(GlTest, CullingCountsWindingOnScreen) {
  gfx::TextureHandle tex = target(1, 1, gfx::TextureFormat::RGBA8);
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &tex);
  gfx::ProgramHandle color = load_program("test_quad.vert", "test_color.frag");
  gfx::UniformHandle u_color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
  const float white[4] = {1, 1, 1, 1};
  // When the quad is culled, the black clear colour remains, which reads back as 0xff000000. Only
  // culling clockwise triangles may remove it; a back end that judged winding in a flipped image
  // would swap the last two results.
  struct Case {
    uint64_t cull;
    uint32_t expect;
  } cases[] = {{0, 0xffffffffu}, {gfx::STATE_CULL_CW, 0xff000000u},
               {gfx::STATE_CULL_CCW, 0xffffffffu}};
  for (const Case &c : cases) {
    // Cleared in each round, otherwise the white of the first draw would still be there when the
    // second one is culled.
    gfx::setViewClear(0, gfx::CLEAR_COLOR, 0x000000ff);
    gfx::setUniform(u_color, white);
    draw(0, fb, color, gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A | c.cull);
    uint32_t out = 0;
    read_back(tex, &out);
    EXPECT_EQ(out, c.expect) << std::hex << c.cull;
  }
  gfx::destroy(fb);
  gfx::destroy(tex);
  gfx::destroy(color);
  gfx::destroy(u_color);
}

// The vector renderer's concave fills: mark a stencil under a scissor, then fill where it
// is set.
TEST_F(GlTest, ScissorAndStencil) {
  constexpr uint16_t W = 4, H = 2;
  gfx::TextureHandle color_tex = target(W, H, gfx::TextureFormat::RGBA8);
  gfx::TextureHandle depth_tex = target(W, H, gfx::TextureFormat::D24S8);
  gfx::TextureHandle both[] = {color_tex, depth_tex};
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(2, both);
  ASSERT_TRUE(gfx::isValid(fb));
  gfx::ProgramHandle color = load_program("test_quad.vert", "test_color.frag");
  gfx::UniformHandle u_color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
  const float white[4] = {1, 1, 1, 1};
  // Set once for both draws: a uniform keeps its value across submits, while each draw gets its
  // own stencil setting.
  gfx::setUniform(u_color, white);
  gfx::setViewClear(0, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, 0x000000ff,
                    1.0f, 0);
  // Every fragment inside the scissor passes and replaces the stencil value with the reference 1.
  // The stencil was cleared to 0, so 1 appears nowhere else.
  const uint32_t mark = gfx::STENCIL_TEST_ALWAYS | 1 | (0xFF << gfx::STENCIL_FUNC_RMASK_SHIFT) |
                        (gfx::STENCIL_OP_KEEP << gfx::STENCIL_OP_FAIL_S_SHIFT) |
                        (gfx::STENCIL_OP_KEEP << gfx::STENCIL_OP_FAIL_Z_SHIFT) |
                        (gfx::STENCIL_OP_REPLACE << gfx::STENCIL_OP_PASS_Z_SHIFT);
  // Passes only where the stencil equals 1, and keeps the stored value whatever the outcome, so
  // the fill does not alter the mark.
  const uint32_t fill = gfx::STENCIL_TEST_EQUAL | 1 | (0xFF << gfx::STENCIL_FUNC_RMASK_SHIFT) |
                        (gfx::STENCIL_OP_KEEP << gfx::STENCIL_OP_FAIL_S_SHIFT) |
                        (gfx::STENCIL_OP_KEEP << gfx::STENCIL_OP_FAIL_Z_SHIFT) |
                        (gfx::STENCIL_OP_KEEP << gfx::STENCIL_OP_PASS_Z_SHIFT);
  // Given in top-down pixels: y = 0 is the first row in memory. If the rectangle were counted from
  // the bottom, the white texels would land in the second row.
  gfx::setScissor(1, 0, 2, 1);  // columns 1-2 of the top row
  gfx::setStencil(mark);
  draw(0, fb, color, 0);  // no colour written
  gfx::setStencil(fill);
  draw(0, fb, color);
  std::array<uint32_t, W * H> out{};
  read_back(color_tex, out.data());
  // Columns 1 and 2 of row 0 are white. Row 1 and the outer columns keep the clear colour although
  // the second quad covers them.
  const uint32_t k = 0xff000000u, w = 0xffffffffu;
  EXPECT_EQ(out, (std::array<uint32_t, W * H>{k, w, w, k, k, k, k, k}));
  gfx::destroy(fb);
  for (auto t : {color_tex, depth_tex}) gfx::destroy(t);
  gfx::destroy(color);
  gfx::destroy(u_color);
}

// An sRGB target stores what the shader writes encoded; an sRGB texture samples decoded.
TEST_F(GlTest, SrgbTargetsEncodeAndSrgbTexturesDecode) {
  // Created directly since target() does not set the sRGB flag. The same texture is written
  // through the frame buffer in view 0 and then sampled in view 1.
  gfx::TextureHandle srgb = gfx::createTexture2D(1, 1, false, 1, gfx::TextureFormat::RGBA8,
                                                 gfx::TEXTURE_RT | gfx::TEXTURE_SRGB |
                                                     gfx::SAMPLER_POINT);
  gfx::TextureHandle linear = target(1, 1, gfx::TextureFormat::RGBA32F);
  gfx::FrameBufferHandle srgb_fb = gfx::createFrameBuffer(1, &srgb);
  gfx::FrameBufferHandle linear_fb = gfx::createFrameBuffer(1, &linear);
  gfx::ProgramHandle color = load_program("test_quad.vert", "test_color.frag");
  gfx::ProgramHandle sample = load_program("test_quad.vert", "test_sample.frag");
  gfx::UniformHandle u_color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
  gfx::UniformHandle s_tex = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
  const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  gfx::setUniform(u_color, half);
  draw(0, srgb_fb, color);
  gfx::setTexture(0, s_tex, srgb);
  // Has the higher view id, so within the same frame it runs after the draw that fills srgb.
  draw(1, linear_fb, sample);
  uint8_t encoded[4] = {};
  float decoded[4] = {};
  // Returns the stored bytes without decoding, so encoding is checked here on its own and the
  // round trip through the sampler in decoded.
  gfx::readTexture(srgb, encoded);
  read_back(linear, decoded);
  EXPECT_NEAR(encoded[0], 188, 1);  // 0.5 linear is 0.735 in sRGB (unencoded: 128)
  EXPECT_EQ(encoded[3], 128);  // alpha stays linear
  // One 8-bit step near 188 spans about 0.006 in linear light, so the decoded value can miss 0.5
  // by that much. Alpha is compared with the stored 128 / 255, not with 0.5.
  EXPECT_NEAR(decoded[0], 0.5f, 0.006f);
  EXPECT_NEAR(decoded[3], 128 / 255.0f, 1e-6f);
  for (auto t : {srgb, linear}) gfx::destroy(t);
  for (auto f : {srgb_fb, linear_fb}) gfx::destroy(f);
  for (auto p : {color, sample}) gfx::destroy(p);
  for (auto u : {u_color, s_tex}) gfx::destroy(u);
}

TEST_F(GlTest, BlitCopiesIntoReadBackTexture) {
  constexpr uint16_t W = 5, H = 3;
  std::vector<uint32_t> pixels(W * H);
  // Each pixel gets a different word, the last being 0x0F1E2D3C, so misplaced rows or changed bits
  // show. The words are compared whole, without unpacking the 10-bit channels.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x01020304u * uint32_t(i + 1);
  gfx::TextureHandle src = gfx::createTexture2D(W, H, false, 1, gfx::TextureFormat::RGB10A2, 0,
                                                gfx::copy(pixels.data(), W * H * 4));
  gfx::TextureHandle dst = gfx::createTexture2D(W, H, false, 1, gfx::TextureFormat::RGB10A2,
                                                gfx::TEXTURE_BLIT_DST | gfx::TEXTURE_READ_BACK);
  // The size 0xFFFF goes far beyond the 5 x 3 texture; the copy is expected to be cut to what the
  // textures hold. No draw accompanies it, so a view with only a blit has to run as well.
  gfx::blit(1, dst, 0, 0, src, 0, 0, 0xFFFF, 0xFFFF);
  std::vector<uint32_t> out(W * H);
  read_back(dst, out.data());
  EXPECT_EQ(out, pixels);
  gfx::destroy(src);
  gfx::destroy(dst);
}

// A view that draws gets GPU times from timer queries once the GPU has finished its frame,
// always of an earlier frame than the one just run (no frame waits for its own queries); an id
// that is reused under another name starts without times.
TEST_F(GlTest, ViewsGetGpuTimesOfAnEarlierFrame) {
  gfx::TextureHandle tex = target(64, 64, gfx::TextureFormat::RGBA8);
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &tex);
  gfx::ProgramHandle color = load_program("test_quad.vert", "test_color.frag");
  gfx::UniformHandle u_color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
  const float red[4] = {1, 0, 0, 1};
  gfx::setViewName(4, "timed");
  const gfx::ViewStats *timed = nullptr;
  uint32_t frame = 0;
  // GPU results arrive some frames late and how late depends on the driver, so the loop keeps
  // drawing until the first one is in and gives up after 200 frames.
  for (int i = 0; i < 200 && !timed; ++i) {
    gfx::setUniform(u_color, red);
    draw(4, fb, color);
    frame = gfx::frame(gfx::FRAME_NO_FLIP);
    const gfx::Stats *stats = gfx::getStats();
    // View 4 is the only one with work, so the list has a single entry and index 0 is that view,
    // not view id 0.
    ASSERT_EQ(stats->numViews, 1);
    const gfx::ViewStats &v = stats->viewStats[0];
    EXPECT_LT(v.gpuFrameNum, frame);
    // A gpuFrameNum of 0 means no GPU time yet. The pointer leads into the layer's own statistics,
    // so everything read through it below comes before the next frame call.
    if (v.gpuFrameNum != 0) timed = &v;
  }
  ASSERT_NE(timed, nullptr) << "no GPU time after 200 frames";
  EXPECT_GT(timed->gpuTimeEnd - timed->gpuTimeBegin, 0);
  EXPECT_GT(timed->cpuTimeEnd - timed->cpuTimeBegin, 0);
  const gfx::Stats *stats = gfx::getStats();
  EXPECT_EQ(stats->gpuFrameNum, timed->gpuFrameNum);
  // The latency is the distance in frames: a result of frame 5 seen after frame 7 gives 2.
  EXPECT_EQ(stats->maxGpuLatency, frame - timed->gpuFrameNum);
  // The frame's GPU interval has to enclose that of its view.
  EXPECT_LE(stats->gpuTimeBegin, timed->gpuTimeBegin);
  EXPECT_GE(stats->gpuTimeEnd, timed->gpuTimeEnd);

  gfx::setViewName(4, "another");
  draw(4, fb, color);
  gfx::frame(gfx::FRAME_NO_FLIP);
  // The id had times under its old name a frame ago, so a 0 here shows that they were discarded
  // with the rename and not reported under the new name.
  EXPECT_EQ(gfx::getStats()->viewStats[0].gpuFrameNum, 0u);

  gfx::destroy(color);
  gfx::destroy(u_color);
  gfx::destroy(fb);
  gfx::destroy(tex);
}

TEST_F(GlTest, ShaderErrorsGiveInvalidHandles) {
  // The shader uses an undeclared identifier, so it cannot compile. sizeof takes the terminating
  // null along, which keeps the copied source a valid C string.
  const char broken[] = "#version 450 core\nout vec4 o; void main() { o = undefined_thing; }";
  EXPECT_FALSE(gfx::isValid(gfx::createShader(gfx::copy(broken, sizeof broken))));
  EXPECT_FALSE(gfx::isValid(load_shader("test_no_such_file.frag")));
  // Failure carries over from shader to program, so a caller can check the program alone, as other
  // tests here do after load_program.
  EXPECT_FALSE(gfx::isValid(gfx::createProgram(gfx::ShaderHandle{}, gfx::ShaderHandle{})));
}

TEST_F(GlTest, FailedFrameBufferLeavesNoTexture) {
  // Compared with the count before rather than with zero, so textures that exist for other reasons
  // do not matter.
  const uint16_t before = gfx::getStats()->numTextures;
  // A shared-exponent format cannot be rendered to here.
  const gfx::FrameBufferHandle fb = gfx::createFrameBuffer(64, 64, gfx::TextureFormat::RGB9E5F, 0);
  EXPECT_FALSE(gfx::isValid(fb));
  // Lets a frame run so that pending destruction and the statistics are up to date before the
  // count is compared.
  gfx::frame();
  EXPECT_EQ(gfx::getStats()->numTextures, before);
}

TEST_F(GlTest, DestroyOffTheGraphicsThreadIsFatal) {
  // In this style gtest runs the binary again for the child instead of continuing in a bare fork,
  // which would carry over only the calling thread and none of the threads a GL driver may have
  // started.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gfx::TextureHandle tex = gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::RGBA8);
  EXPECT_DEATH(std::thread([tex] { gfx::destroy(tex); }).join(),
               "destroy called off the graphics thread");
  // The death happened in the child process, so the texture still exists in this one and is
  // destroyed here on the graphics thread.
  gfx::destroy(tex);
}

}  // namespace
