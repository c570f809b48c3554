// The host side of the graphics layer on the no-op back end: what runs, in which order,
// with which latched values, and that every upload gives its memory back.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/recording.h"

using namespace gfx_test;
using gfx::noop::RecordedItem;
using gfx::noop::recording;

namespace {

// A test starts from a layer freshly initialised on the no-op back end, with one draw program, one
// compute program and one Vec4 uniform. shutdown() runs without these three handles being
// destroyed first. The tests drive the public calls and then look at recording(): draws,
// dispatches and blits show up there once frame() has run, while uploads are counted as soon as
// they are made.
class NoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::Init init;
    init.type = gfx::RendererType::Noop;
    // A failed ASSERT here ends the set-up and keeps the test body from running, but gtest still
    // calls TearDown, so shutdown() is also reached after a refused init().
    ASSERT_TRUE(gfx::init(init));
    ASSERT_EQ(gfx::getRendererType(), gfx::RendererType::Noop);
    program_ = load_program("test_quad.vert", "test_color.frag");
    compute_ = load_compute("test_image_fill.comp");
    u_color_ = gfx::createUniform("u_color", gfx::UniformType::Vec4);
  }
  void TearDown() override { gfx::shutdown(); }

  gfx::ProgramHandle program_, compute_;
  gfx::UniformHandle u_color_;
};

TEST_F(NoopTest, CapsReportEverything) {
  const gfx::Caps *caps = gfx::getCaps();
  EXPECT_TRUE(caps->supported & gfx::CAPS_TEXTURE_READ_BACK);
  EXPECT_TRUE(caps->supported & gfx::CAPS_TEXTURE_BLIT);
  for (uint32_t f = 0; f < gfx::TextureFormat::Count; ++f)
    EXPECT_TRUE(caps->formats[f] & gfx::CAPS_FORMAT_TEXTURE_2D) << f;
  EXPECT_TRUE(gfx::isValid(program_));
  EXPECT_TRUE(gfx::isValid(compute_));
}

// The view id decides the order between views, whatever the order of the calls. The five items
// must come out as the dispatch of view 4, then the blit and both draws of view 5, then the draw
// of view 9, which was submitted before the last draw of view 5.
TEST_F(NoopTest, ViewsRunInIdOrderAndItemsInSubmitOrder) {
  gfx::setViewName(5, "render");
  gfx::setViewName(4, "pdt");
  gfx::submit(5, program_);                   // seq 0
  gfx::dispatch(4, compute_, 2, 3, 1);        // seq 1
  gfx::submit(9, program_);                   // seq 2
  gfx::submit(5, program_, 0, gfx::DISCARD_ALL);  // seq 3
  gfx::TextureHandle a = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA8);
  gfx::TextureHandle b = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA8);
  gfx::blit(5, b, 0, 0, a);                  // seq 4: still first in view 5
  // A touched view runs without having any work, so view 7 is in the list of views but adds no
  // item: four views, five items.
  gfx::touch(7);
  gfx::frame();

  EXPECT_EQ(recording().views, (std::vector<gfx::ViewId>{4, 5, 7, 9}));
  const auto &items = recording().items;
  ASSERT_EQ(items.size(), 5u);
  using K = RecordedItem::Kind;
  EXPECT_EQ(items[0].kind, K::Compute);
  EXPECT_EQ(items[0].view_name, "pdt");
  EXPECT_EQ(items[0].groups[1], 3u);
  EXPECT_EQ(items[1].kind, K::Blit);
  EXPECT_EQ(items[2].kind, K::Draw);
  EXPECT_EQ(items[2].view_name, "render");
  EXPECT_EQ(items[3].kind, K::Draw);
  EXPECT_EQ(items[4].view, 9);

  // Nothing is kept for the next frame.
  gfx::frame();
  // The recording gathers over frames. The second, empty frame must leave the count at five;
  // replaying the first frame's work would make it ten.
  EXPECT_EQ(recording().items.size(), 5u);
  EXPECT_EQ(recording().frames, 2u);
}

TEST_F(NoopTest, UniformsAndBindingsAreLatchedAtSubmit) {
  gfx::UniformHandle u_mix = gfx::createUniform("u_mix", gfx::UniformType::Mat3);
  gfx::UniformHandle s_tex = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
  gfx::TextureHandle tex = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA16);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  const float mix[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

  // Uniforms and draw state live for different times: a uniform keeps its value until it is set
  // again, whereas bindings and state are dropped by a submit with default flags. Setting only
  // u_color before the second submit shows both at once.
  gfx::setUniform(u_color_, red);
  gfx::setUniform(u_mix, mix);
  gfx::setTexture(0, s_tex, tex);
  gfx::setTexture(1, s_tex, gfx::TextureHandle{});  // invalid: nothing bound
  gfx::setState(0xF);
  gfx::submit(0, program_);
  gfx::setUniform(u_color_, green);
  gfx::submit(0, program_);  // bindings and state were discarded by the first submit
  // This value must reach neither item. If the values were read when frame() runs instead of at
  // submit, both draws would show red.
  gfx::setUniform(u_color_, red);  // after the last submit
  gfx::frame();

  const auto &items = recording().items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].uniforms.at("u_color"), std::vector<float>(red, red + 4));
  EXPECT_EQ(items[0].uniforms.at("u_mix"), std::vector<float>(mix, mix + 9));
  EXPECT_EQ(items[1].uniforms.at("u_color"), std::vector<float>(green, green + 4));
  EXPECT_EQ(items[1].uniforms.at("u_mix"), std::vector<float>(mix, mix + 9));  // kept
  EXPECT_EQ(items[0].state, 0xFu);
  EXPECT_EQ(items[1].state, gfx::STATE_DEFAULT);
  // Only stage 0 counts. The invalid handle set on stage 1 must leave no entry behind, not even an
  // empty one.
  ASSERT_EQ(items[0].bindings.size(), 1u);
  EXPECT_EQ(items[0].bindings[0].stage, 0);
  EXPECT_EQ(items[0].bindings[0].handle, tex.idx);
  EXPECT_TRUE(items[1].bindings.empty());
}

TEST_F(NoopTest, EveryUploadRunsItsReleaseOnce) {
  int released = 0;
  auto count = [](void *, void *user) { ++*static_cast<int *>(user); };
  // 4 x 4 texels of 8 bytes make 128 bytes, the largest size asked for below. All the references
  // share this one buffer, which works because the release callback only counts and frees nothing.
  std::vector<uint8_t> bytes(4 * 4 * 8);
  auto ref = [&](uint32_t size) { return gfx::makeRef(bytes.data(), size, count, &released); };

  gfx::TextureHandle tex =
      gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::RGBA16, 0, ref(128));
  // Two rows of two 8-byte texels with a pitch of 32: the last row needs only its 16 bytes, so 32
  // + 16 = 48 bytes are enough. In the next call the region ends at 3 + 2 = 5, beyond the 4 texels
  // of the texture.
  gfx::updateTexture2D(tex, 0, 0, 1, 1, 2, 2, ref(48), 32);
  gfx::updateTexture2D(tex, 0, 0, 3, 3, 2, 2, ref(48), 32);  // out of range: dropped
  gfx::TextureHandle grid =
      gfx::createTexture3D(2, 2, 2, false, gfx::TextureFormat::R32F, 0, nullptr);
  gfx::updateTexture3D(grid, 0, 0, 0, 0, 2, 2, 2, ref(32));
  gfx::VertexLayout layout;
  // One vertex is four floats, 16 bytes. The 64 bytes below are therefore 4 vertices, and 48 bytes
  // are 3: starting at vertex 1 they end at 4 and just fit, starting at 2 they would end at 5.
  layout.begin().add(gfx::Attrib::Position, 4, gfx::AttribType::Float).end();
  gfx::VertexBufferHandle vb = gfx::createVertexBuffer(ref(64), layout);
  gfx::DynamicVertexBufferHandle dvb = gfx::createDynamicVertexBuffer(4, layout);
  gfx::updateDynamicVertexBuffer(dvb, 1, ref(48));
  gfx::updateDynamicVertexBuffer(dvb, 2, ref(48));  // past the end: dropped
  gfx::updateTexture2D(gfx::TextureHandle{}, 0, 0, 0, 0, 1, 1, ref(8));
  // ref() is called eight times, and the three dropped updates count like the others. The count is
  // complete before frame() and must not grow in it, which would mean a second release.
  EXPECT_EQ(released, 8);
  // Only texture data is counted here: the vertex buffers add nothing, nor do the grid's creation
  // without memory and the dropped updates.
  EXPECT_EQ(recording().uploads, 3u);  // creation data, one region, the 3-D texture
  gfx::frame();
  EXPECT_EQ(released, 8);
  for (auto t : {tex, grid}) gfx::destroy(t);
  gfx::destroy(vb);
  gfx::destroy(dvb);
}

// The layer has no texture arrays: one is refused with an invalid handle, never quietly
// reduced to its first layer; the memory handed in is still given back.
TEST_F(NoopTest, TextureArraysAreRefused) {
  int released = 0;
  auto count = [](void *, void *user) { ++*static_cast<int *>(user); };
  std::vector<uint8_t> bytes(2 * 2 * 4 * 3);
  // The query and the creation call must agree: what isTextureValid() turns down,
  // createTexture2D() answers with an invalid handle, leaving the texture count and the upload
  // count at zero.
  EXPECT_FALSE(gfx::isTextureValid(1, false, 3, gfx::TextureFormat::RGBA8, 0));
  gfx::TextureHandle array = gfx::createTexture2D(
      2, 2, false, 3, gfx::TextureFormat::RGBA8, 0, gfx::makeRef(bytes.data(), 48, count, &released));
  EXPECT_FALSE(gfx::isValid(array));
  EXPECT_EQ(released, 1);
  EXPECT_EQ(gfx::getStats()->numTextures, 0);
  EXPECT_EQ(recording().uploads, 0u);

  for (uint16_t layers : {0, 1}) {  // 0 means one layer, as in the library it stands in for
    gfx::TextureHandle one = gfx::createTexture2D(2, 2, false, layers, gfx::TextureFormat::RGBA8);
    ASSERT_TRUE(gfx::isValid(one)) << layers;
    EXPECT_EQ(gfx::getTextureInfo(one)->numLayers, 1);
    gfx::destroy(one);
  }
}

TEST_F(NoopTest, ReadBackGivesZerosOnTheNextFrame) {
  gfx::TextureHandle tex = gfx::createTexture2D(3, 2, false, 1, gfx::TextureFormat::RGBA32F);
  // The buffer starts at 7 so that the zeros found later must have been written by the read-back.
  std::vector<float> out(3 * 2 * 4, 7.0f);
  const uint32_t ready = gfx::readTexture(tex, out.data());
  EXPECT_EQ(out[0], 7.0f);  // not before the frame
  // Counts the frames needed beyond the first one. Zero means that the first frame() already
  // returned the number promised by readTexture().
  uint32_t frames = 0;
  while (gfx::frame() < ready) ++frames;
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
  gfx::destroy(tex);
}

TEST_F(NoopTest, DestroyedHandlesAreReusedOnlyAfterTheFrame) {
  gfx::TextureHandle a = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA8);
  gfx::destroy(a);
  gfx::TextureHandle b = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA8);
  EXPECT_NE(a.idx, b.idx);
  // A destroyed texture keeps its index and its place in the count until frame() runs. So a and b
  // both count here, only b after the frame, and then c gets the index of a.
  EXPECT_EQ(gfx::getStats()->numTextures, 2);
  gfx::frame();
  EXPECT_EQ(gfx::getStats()->numTextures, 1);
  gfx::TextureHandle c = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA8);
  EXPECT_EQ(c.idx, a.idx);
  EXPECT_EQ(recording().textures_destroyed, 1u);
  for (auto t : {b, c}) gfx::destroy(t);
}

// A GPU job may run frames (a read-back) while the caller is half-way through a draw.
TEST_F(NoopTest, FrameInTheMiddleOfADrawKeepsItsState) {
  gfx::UniformHandle s_tex = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
  gfx::TextureHandle tex = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA8);
  gfx::setState(0xF);
  gfx::setTexture(3, s_tex, tex);
  // DISCARD_NONE carries the state and the stage 3 binding over to the next submit. The frame run
  // by the read-back falls in between and must not reset them, or the second draw would have
  // default state and no texture.
  gfx::submit(1, program_, 0, gfx::DISCARD_NONE);
  std::vector<uint32_t> pixels(4);
  const uint32_t ready = gfx::readTexture(tex, pixels.data());
  while (gfx::frame() < ready) {
  }
  gfx::submit(1, program_);
  gfx::frame();
  const auto &items = recording().items;
  ASSERT_EQ(items.size(), 2u);
  // The read-back is ready after a single frame, so the two draws land in consecutive frames.
  EXPECT_EQ(items[0].frame + 1, items[1].frame);
  EXPECT_EQ(items[1].state, 0xFu);
  ASSERT_EQ(items[1].bindings.size(), 1u);
  EXPECT_EQ(items[1].bindings[0].stage, 3);
  gfx::destroy(tex);
}

// The refused call must leave the running layer as it was; TearDown then shuts down the first one.
TEST_F(NoopTest, SecondInitIsRefused) {
  EXPECT_FALSE(gfx::init({}));
  EXPECT_EQ(gfx::getRendererType(), gfx::RendererType::Noop);
}

TEST_F(NoopTest, FrameStatsListTheViews) {
  gfx::setViewName(2, "clear histogram");
  gfx::dispatch(2, compute_);
  gfx::submit(3, program_);
  gfx::frame(gfx::FRAME_NO_FLIP);
  const gfx::Stats *stats = gfx::getStats();
  // Only the two views with work are listed, in id order: entry 0 is view 2 and entry 1 is view 3.
  // The statistics are filled even though the frame is not flipped.
  ASSERT_EQ(stats->numViews, 2);
  EXPECT_STREQ(stats->viewStats[0].name, "clear histogram");
  EXPECT_EQ(stats->viewStats[1].view, 3);
  EXPECT_EQ(stats->numDraw, 1u);
  EXPECT_EQ(stats->numCompute, 1u);
  // No device, no GPU times.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(stats->viewStats[i].gpuFrameNum, 0u);
    EXPECT_EQ(stats->viewStats[i].gpuTimeEnd - stats->viewStats[i].gpuTimeBegin, 0);
  }
  EXPECT_EQ(stats->gpuFrameNum, 0u);
}

}  // namespace
