// Render requests of a real Application (SDL's dummy driver, OpenGL through EGL): an edit of a
// file rendered through the whole chain, a second request with other adjustments that reuses
// the photo's uploads and maps and draws into the same texture, and quick requests that each
// draw the settings they were asked with.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DngWriter.h"
#include "app_test.h"
#include "corvane/engine.h"
#include "corvane/pipeline/fast_pipeline_prepare_handle.h"
#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {
namespace {

namespace cp = corvane::pipeline;

class RenderEditTest : public AppTest {
 protected:
  // The real sample when it is there, else a synthetic DNG.
  std::filesystem::path photo_path() {
    const auto sample = std::filesystem::path(PM_SOURCE_DIR "/../shared/samples/colorchart.dng");
    if (std::filesystem::exists(sample)) return sample;
    return write_dng(640, 480, "photo.dng");
  }
  static bool settled(const EditRenderHandle &h) { return h.signal.state() == corvane::jrs::ResourceState::READY; }
  // What a render drew, or the renderer's error while it has no shaders.
  void expect_drawn(const EditRenderHandle &h) {
    const corvane::Result<const corvane::jrs::Signal *> r = h.signal.get();
    if (app->engine->effects_renderer.initialized()) {
      EXPECT_TRUE(r.has_value()) << r.error();
      EXPECT_TRUE(bgfx::isValid(h.texture->handle));
    } else {
      ASSERT_TRUE(r.is_error());
      EXPECT_EQ(r.error().message, "EffectsRenderer not initialized");
    }
  }

  // Mean of each colour channel of what the texture holds (8-bit RGBA).
  std::array<double, 3> mean_colour(corvane::gpu::Texture &texture) {
    // A READY signal means the draw is recorded; it runs with the next frame.
    bgfx::frame();
    app->engine->reset_view_ids();
    std::vector<uint8_t> pixels(texture.read_back_size());
    EXPECT_FALSE(pixels.empty());
    const corvane::Result<void> read = texture.read_back_now(pixels.data(), pixels.size());
    EXPECT_TRUE(read.has_value());
    std::array<double, 3> mean{};
    const size_t count = pixels.size() / 4;
    for (size_t i = 0; i < count; ++i)
      for (size_t c = 0; c < 3; ++c) mean[c] += pixels[i * 4 + c];
    for (double &m : mean) m /= double(std::max<size_t>(count, 1));
    return mean;
  }
};

TEST_F(RenderEditTest, ASecondRequestWithOtherAdjustmentsRedrawsOnlyTheEdit) {
  auto photo = std::make_shared<photo::Photo>(photo_path());
  auto edit = std::make_shared<photo::Edit>(photo);
  photo->edits.push_back(edit);

  EditRenderHandle first = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, false, {});
  ASSERT_TRUE(run_passes_until([&] { return settled(first); }));
  expect_drawn(first);
  auto *p1 = dynamic_cast<cp::FastPipelinePrepareHandle *>(first.pipeline_prepare_handle.get());
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->frame->name, photo->path.filename().string() + "[DEVELOP]");
  for (size_t l = 0; l < 3; ++l) {
    ASSERT_TRUE(p1->per_lod[l].src_texture_up_to_date) << l;
    EXPECT_TRUE(p1->per_lod[l].src_texture_up_to_date.get().has_value()) << l;
    EXPECT_TRUE(bgfx::isValid(p1->per_lod[l].src_texture->handle)) << l;
  }

  // A slider moved: the same frame and texture, the same uploads and maps; only the edit is drawn again.
  auto changed = std::make_shared<corvane::AdjustmentsModel>(*edit->adjustments);
  changed->base_exposure.value = 1.0f;
  EditRenderHandle second = app->render_edit(edit, changed, photo::Intent::DEVELOP, false, {});
  EXPECT_NE(second.signal.control_block, first.signal.control_block);
  EXPECT_EQ(second.texture, first.texture);
  EXPECT_EQ(second.frame_buffer, first.frame_buffer);
  ASSERT_TRUE(run_passes_until([&] { return settled(second); }));
  expect_drawn(second);
  auto *p2 = dynamic_cast<cp::FastPipelinePrepareHandle *>(second.pipeline_prepare_handle.get());
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->frame, p1->frame);
  EXPECT_EQ(p2->frame->adjustments, changed);
  for (size_t l = 0; l < 3; ++l) {
    EXPECT_EQ(p2->per_lod[l].src_texture_up_to_date.control_block, p1->per_lod[l].src_texture_up_to_date.control_block)
        << l;
    EXPECT_EQ(p2->per_lod[l].src_texture, p1->per_lod[l].src_texture) << l;
  }
  EXPECT_EQ(p2->bilateral_grid_blurred_texture.control_block, p1->bilateral_grid_blurred_texture.control_block);
  EXPECT_EQ(p2->highlight_ratios_texture.control_block, p1->highlight_ratios_texture.control_block);
}

TEST_F(RenderEditTest, QuickRequestsShowTheSettingsOfTheLastOneAsItWasAsked) {
  if (!app->engine->effects_renderer.initialized()) GTEST_SKIP() << "the effects renderer has no shaders";
  auto photo = std::make_shared<photo::Photo>(photo_path());
  auto edit = std::make_shared<photo::Edit>(photo);
  photo->edits.push_back(edit);

  // A slider dragged while the photo still loads: the live model changes between and after
  // the requests, which all wait for the photo's colours.
  auto model = std::make_shared<corvane::AdjustmentsModel>(*edit->adjustments);
  model->base_exposure.value = 0.5f;
  EditRenderHandle first = app->render_edit(edit, model, photo::Intent::DEVELOP, false, {});
  model->base_exposure.value = 1.0f;
  EditRenderHandle second = app->render_edit(edit, model, photo::Intent::DEVELOP, false, {});
  model->base_exposure.value = -3.0f;
  ASSERT_TRUE(run_passes_until([&] { return settled(first) && settled(second); }));
  expect_drawn(first);
  expect_drawn(second);
  const std::array<double, 3> shown = mean_colour(*second.texture);

  auto asked = std::make_shared<corvane::AdjustmentsModel>(*edit->adjustments);
  asked->base_exposure.value = 1.0f;
  EditRenderHandle reference = app->render_edit(edit, asked, photo::Intent::DEVELOP, false, {});
  ASSERT_TRUE(run_passes_until([&] { return settled(reference); }));
  const std::array<double, 3> want = mean_colour(*reference.texture);
  ASSERT_GT(want[1], 20.0);
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], want[c], 0.5) << "channel " << c;
}

TEST_F(RenderEditTest, EachRenderHandsBackTheGeometryItDrewWith) {
  auto photo = std::make_shared<photo::Photo>(write_dng(320, 240, "geometry.dng"));
  auto edit = std::make_shared<photo::Edit>(photo);
  photo->edits.push_back(edit);
  const std::shared_ptr<corvane::EngineFrame> frame =
      app->prepare_edit(edit, photo::Intent::DEVELOP, 0, {}).pipeline_prepare_handle->frame;
  frame->geometry.zoom = 0.5;
  frame->geometry.pan = {10, 0};
  EditRenderHandle first = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, false, {});
  frame->geometry.zoom = 0.25;
  frame->geometry.pan = {-20, 5};
  EditRenderHandle second = app->render_edit(edit, edit->adjustments, photo::Intent::DEVELOP, false, {});
  ASSERT_TRUE(run_passes_until([&] { return settled(first) && settled(second); }));
  ASSERT_TRUE(first.geometry && second.geometry);
  EXPECT_DOUBLE_EQ(first.geometry->zoom, 0.5);
  EXPECT_EQ(first.geometry->pan, Eigen::Vector2d(10, 0));
  EXPECT_DOUBLE_EQ(second.geometry->zoom, 0.25);
  EXPECT_EQ(first.geometry->oriented_width, 320);
  EXPECT_NE(first.geometry->view.matrix, second.geometry->view.matrix);
}

}  // namespace
}  // namespace pelmora
