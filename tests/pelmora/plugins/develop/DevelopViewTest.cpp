// The develop view's render state machine over a fake render service: one render chain at a
// time, owed renders, the frame test, abandoned renders, preset hovers, the view it writes.
#include <gtest/gtest.h>

#include "app_test.h"
#include "corvane/engine.h"
#include "corvane/engine_frame.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/develop/Develop.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "support/log_capture.h"

namespace pelmora::plugins::ui {
namespace {

using corvane::jrs::Signal;
using pelmora::ui::workspaces::DevelopWorkspace;

// Records renders and hands out signals the test settles.
struct FakeRenders : DevelopRenderService {
  // The stored handle shares its signal with the one the view received, so settling this copy
  // settles the view's render.
  struct Call {
    std::shared_ptr<photo::Edit> edit;
    std::shared_ptr<corvane::AdjustmentsModel> adjustments;
    bool restart;
    EditRenderHandle handle;
  };
  explicit FakeRenders(Application *app_) : app(app_) {}
  // Preparing still goes through the real application; only the rendering is faked.
  EditPrepareHandle prepare(const std::shared_ptr<photo::Edit> &edit, uint8_t flags, Token token) override {
    ++prepares;
    return app->prepare_edit(edit, photo::Intent::DEVELOP, flags, std::move(token));
  }
  // The token is ignored, so a render the view has abandoned stays pending until the test settles
  // it. That is how the tests can let an old render finish late.
  EditRenderHandle render(const std::shared_ptr<photo::Edit> &edit,
                          const std::shared_ptr<corvane::AdjustmentsModel> &adjustments, bool restart,
                          Token) override {
    EditRenderHandle h;
    corvane::jrs::ResSlot<Signal> slot;
    slot.make_signal("signal");
    h.signal = slot.acquire(&app->engine->job_system, true).first;
    h.texture = std::make_shared<corvane::gpu::Texture>();
    h.geometry = std::make_shared<corvane::RenderGeometry>();
    // Taken before the push_back, so the first render has zoom 1 and the second zoom 2. The tests
    // read this number on the canvas to see whose result was installed.
    h.geometry->zoom = double(calls.size() + 1);  // tells the renders apart
    calls.push_back({edit, adjustments, restart, h});
    return h;
  }
  Application *app;
  int prepares = 0;
  std::vector<Call> calls;
};

// Tests call the view's hooks directly, look at the recorded renders, settle them by index and set
// the frame number by hand. The fake service is put in before an edit is opened, so the first
// render already goes to it.
class DevelopView : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ws = dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get());
    ASSERT_NE(ws, nullptr);
    for (const auto &p : app->plugins)
      if (auto *d = dynamic_cast<Develop *>(p.get())) view = d;
    ASSERT_NE(view, nullptr);
    auto fake = std::make_unique<FakeRenders>(app.get());
    // The view takes ownership in the next step; this pointer stays good only while the view keeps
    // that service.
    renders = fake.get();
    view->m_service = std::move(fake);
    app->main_window->show_develop_workspace();
    // Renders are held back on a canvas without a usable size, so one is set by hand here.
    ws->m_canvas->size = {600, 400};
    for (int i = 0; i < 3; ++i) {
      auto photo = std::make_shared<photo::Photo>(root / ("p" + std::to_string(i) + ".dng"));
      auto edit = std::make_shared<photo::Edit>(photo);
      photo->edits.push_back(edit);
      // One test lowers this to 100 to bring out the low-priority message, and another checks that
      // it is taken away when a different edit opens.
      edit->priorities[photo::DEVELOP] = 50000;
      edits.push_back(edit);
    }
    // The view refuses an ordinary render in the frame that installed the last one. Tests change
    // this number to say that another frame has begun.
    app->last_frame_number = 10;
  }
  // `call` counts renders from 0 in the order they were asked for, and at() throws if that render
  // never started. The passes afterwards let the view react to the settled signal.
  void settle(size_t call, bool ok = true) {
    auto &s = renders->calls.at(call).handle.signal;
    if (ok)
      s.set_ready();
    else
      s.set_failed(corvane::Error("render", "no shaders"));
    passes(20);
  }
  // Enough passes for the GPU jobs that became ready to run.
  void passes(int n) {
    // The condition answers false n times and then true, so the loop ends by count and not on some
    // state of the view.
    int left = n;
    run_passes_until([&] { return left-- <= 0; });
  }
  size_t render_count() const { return renders->calls.size(); }

  DevelopWorkspace *ws = nullptr;
  Develop *view = nullptr;
  FakeRenders *renders = nullptr;
  std::vector<std::shared_ptr<photo::Edit>> edits;
};

TEST_F(DevelopView, OneRenderPerFrameAndTheOwedOneAfterTheNextFrame) {
  pm_test::LogCapture log(log::pm());
  view->e_develop_edit_opened(edits[0]);
  ASSERT_EQ(render_count(), 1u);
  EXPECT_TRUE(view->m_rendering);
  // Two adjustments while the render is in flight: one owed render.
  view->e_edit_adjusted(edits[0], 0x10, false);
  // Both adjustments end up in the one m_dirty flag, which is why they cost a single render
  // however many arrive.
  view->e_edit_adjusted(edits[0], 0x10, false);
  EXPECT_EQ(render_count(), 1u);
  EXPECT_TRUE(view->m_dirty);
  settle(0);
  // Installed in this frame: the owed render waits for the next one.
  EXPECT_FALSE(view->m_rendering);
  EXPECT_EQ(render_count(), 1u);
  EXPECT_TRUE(log.contains("Not rendering, because of the frame counter check."));
  EXPECT_DOUBLE_EQ(ws->m_canvas->m_geometry.zoom, 1.0);
  // The frame number has not moved since the install, so updating alone does not release the owed
  // render.
  view->update(0.016f);
  EXPECT_EQ(render_count(), 1u);
  app->last_frame_number = 11;
  view->update(0.016f);
  EXPECT_EQ(render_count(), 2u);
  EXPECT_FALSE(view->m_dirty);
}

TEST_F(DevelopView, OpeningAnotherEditAbandonsTheRenderInFlight) {
  view->e_develop_edit_opened(edits[0]);
  // The new edit does not wait for the render in flight: its own starts at once, and two signals
  // are now pending.
  view->e_develop_edit_opened(edits[1]);
  ASSERT_EQ(render_count(), 2u);
  EXPECT_EQ(renders->calls[1].edit, edits[1]);
  EXPECT_EQ(edits[0]->priorities[photo::DEVELOP], photo::k_no_priority);
  settle(0);  // the old render ends: nothing changes
  EXPECT_TRUE(view->m_rendering);
  EXPECT_EQ(ws->m_canvas->m_image_source, nullptr);
  settle(1);
  // Zoom 2 belongs to the second call, so the picture shown is the newly opened edit's.
  EXPECT_DOUBLE_EQ(ws->m_canvas->m_geometry.zoom, 2.0);
}

TEST_F(DevelopView, HoveredPresetRendersWithItsAdjustmentsEvenInTheInstallFrame) {
  ws->m_edit = edits[0];  // as the install job leaves it
  view->e_develop_edit_opened(edits[0]);
  settle(0);
  auto preset = std::make_shared<photo::Edit>(edits[0]->photo);
  preset->adjustments->base_exposure.value = 2;
  // The mask is 0x100810, while the view highlights 0x810: the 0x100000 bit is left out of the
  // highlighted groups.
  preset->adjustments->m_modified_groups = 0x10 | 0x800 | 0x100000;
  // No new frame has been announced since the install, so an ordinary adjustment would be put off
  // here. A hovered preset is rendered regardless.
  view->e_develop_preset_hovered(preset);
  ASSERT_EQ(render_count(), 2u);
  EXPECT_EQ(renders->calls[1].adjustments, preset->adjustments);
  // The open edit stays the subject of the render; only the adjustments are swapped for the
  // preset's.
  EXPECT_EQ(renders->calls[1].edit, edits[0]);
  EXPECT_FLOAT_EQ(ws->m_adjustments->m_exposure->value, 2);
  EXPECT_EQ(view->m_highlighted_groups, 0x810u);
  settle(1);
  app->last_frame_number = 11;
  // A null preset ends the hover: the edit's own adjustments are rendered again, and the exposure
  // slider goes from 2 back to 0, so the preset was never written into the edit.
  view->e_develop_preset_hovered(nullptr);
  ASSERT_EQ(render_count(), 3u);
  EXPECT_EQ(renders->calls[2].adjustments, edits[0]->adjustments);
  EXPECT_FLOAT_EQ(ws->m_adjustments->m_exposure->value, 0);
  EXPECT_EQ(view->m_highlighted_groups, 0u);
}

TEST_F(DevelopView, FailedRenderKeepsThePictureAndFiresTheOwedRender) {
  pm_test::LogCapture log(log::pm());
  view->e_develop_edit_opened(edits[0]);
  // Arrives while the first render is in flight, so it is owed and must outlive that render's
  // failure.
  view->e_edit_adjusted(edits[0], 0x10, true);
  app->last_frame_number = 9;  // the failure's frame is not this one
  settle(0, false);
  EXPECT_TRUE(log.contains("Texture was invalid: no shaders"));
  // Nothing had been installed before the failure, so the kept picture is none at all.
  EXPECT_EQ(ws->m_canvas->m_image_source, nullptr);
  // The failure set the frame: the owed render waits one frame like after an install.
  app->last_frame_number = 12;
  view->update(0.016f);
  EXPECT_EQ(render_count(), 2u);
}

TEST_F(DevelopView, RendersWaitForALaidOutCanvasAndTheDevelopWorkspace) {
  // A width of 8 counts as not laid out yet. The request is not lost: m_dirty holds it until an
  // update finds a usable size.
  ws->m_canvas->size = {8, 400};
  view->e_develop_edit_opened(edits[0]);
  EXPECT_EQ(render_count(), 0u);
  EXPECT_TRUE(view->m_dirty);
  ws->m_canvas->size = {600, 400};
  view->update(0.016f);
  EXPECT_EQ(render_count(), 1u);
  settle(0);
  app->main_window->show_grid_workspace();
  // Moving the frame on rules out the frame test, so the grid workspace is what holds this render
  // back.
  app->last_frame_number = 20;
  view->e_edit_adjusted(edits[0], 0x10, true);
  EXPECT_EQ(render_count(), 1u);
  EXPECT_TRUE(view->m_dirty);
  app->main_window->show_develop_workspace();
  // The hook is called by hand on top of the workspace switch, and still only one new render may
  // result.
  view->e_workspace_entered_develop();
  EXPECT_EQ(render_count(), 2u);
}

TEST_F(DevelopView, RenderBoxAndScale) {
  view->e_develop_edit_opened(edits[0]);
  // write_view() fills in the frame that the prepare step made. The reference is good only while
  // the view keeps this prepare handle.
  corvane::EngineFrame &frame = *view->m_prepare_handle.pipeline_prepare_handle->frame;
  const float l = app->main_window->get_ui_scale();
  struct Row {
    float multiplier, zoom;
    double box_factor, scale;
  } rows[] = {{2, 0.25f, 2, 0.5}, {1, 1, 1, 1}, {1, 0.25f, 1, 0.25}, {0.5f, 1, 0.5, 0.5}};
  // The box is 600 * UI scale * multiplier and the scale is multiplier * zoom. For the first row
  // at UI scale 1 that is a box 1200 wide and a scale of 2 * 0.25 = 0.5; zoom has no effect on the
  // box.
  for (const Row &r : rows) {
    view->m_resolution_multiplier.set(r.multiplier);
    ws->m_zoom.current = r.zoom;
    const Develop::View v = view->write_view(frame);
    EXPECT_DOUBLE_EQ(v.box_width, 600 * l * r.box_factor) << r.multiplier << " " << r.zoom;
    EXPECT_DOUBLE_EQ(v.scale, r.scale);
    EXPECT_DOUBLE_EQ(frame.geometry.zoom, r.scale);
  }
  EXPECT_EQ(frame.output_bit_depth, 16);
  EXPECT_FLOAT_EQ(frame.gpu_cost, 0.5f);
  EXPECT_TRUE(frame.fixed_size);
  // The guide transition at full strength shrinks the view by 15 %.
  view->m_resolution_multiplier.set(1);
  // The last row left multiplier 0.5 and zoom 1, so both are set again. The expected scale is 1 *
  // 0.5 * 0.85 = 0.425.
  ws->m_zoom.current = 0.5f;
  ws->m_crop_editing_level = {1, 0, 1};
  EXPECT_NEAR(view->write_view(frame).scale, 0.5 * 0.85, 1e-9);
  EXPECT_FLOAT_EQ(frame.geometry.crop_value, 0.33f);
  // Approximate animation zeroes the first strength only while animating.
  view->m_approximate_animation.set(true);
  view->m_animating = true;
  view->write_view(frame);
  EXPECT_FLOAT_EQ(frame.quad_slots[0].value, 0);
  // The setting is still on, so this shows that it needs m_animating as well, and that the next
  // write brings the strength back to 1 instead of leaving the zero behind.
  view->m_animating = false;
  view->write_view(frame);
  EXPECT_FLOAT_EQ(frame.quad_slots[0].value, 1);
}

TEST_F(DevelopView, AnAnimationEndsWithOneFinalRender) {
  pm_test::LogCapture log(log::pm());
  view->e_develop_edit_opened(edits[0]);
  settle(0);
  // A target that differs from the current zoom is what makes the view animate, render and ask for
  // continuous updates.
  ws->m_zoom.target = 2;
  app->last_frame_number = 11;
  view->update(0.016f);
  EXPECT_EQ(render_count(), 2u);
  EXPECT_TRUE(view->continuous_updates);
  ws->m_zoom.current = ws->m_zoom.target;  // settled while the render runs
  view->update(0.016f);
  EXPECT_EQ(render_count(), 2u);
  settle(1);
  view->update(0.016f);  // the frame of the install: the final render is refused, and tried again
  EXPECT_TRUE(log.contains("Final render at the end of an animation!"));
  EXPECT_EQ(render_count(), 2u);
  // The updates may not stop while the final render is still owed; they end only once it has
  // started.
  EXPECT_TRUE(view->continuous_updates);
  // Earlier updates may have logged the message too, so the test counts from here and expects
  // exactly one more attempt.
  const size_t attempts = log.count("Final render at the end of an animation!");
  app->last_frame_number = 12;
  view->update(0.016f);
  EXPECT_EQ(log.count("Final render at the end of an animation!"), attempts + 1);
  EXPECT_EQ(render_count(), 3u);
  EXPECT_FALSE(view->continuous_updates);
}

TEST_F(DevelopView, AFadeThatNoRenderCanFollowStillEndsTheContinuousUpdates) {
  // The gradient overlay fades in without a photo, and in the grid, where no render can start.
  for (bool in_develop : {true, false}) {
    SCOPED_TRACE(in_develop);
    if (!in_develop) {
      view->e_develop_edit_opened(edits[0]);
      settle(0);
      app->main_window->show_grid_workspace();
    }
    // Goes to the opposite end each time, so the second pass, which shares the view with the
    // first, has a real fade to run as well.
    ws->m_gradient_overlay_level.retarget(ws->m_gradient_overlay_level.to == 1 ? 0.0f : 1.0f);
    // Ten steps of 0.05 s make half a second, by which time the fade has to be complete.
    for (int i = 0; i < 10; ++i) view->update(0.05f);
    EXPECT_EQ(ws->m_gradient_overlay_level.progress, 1);
    // Unlike the final render above, a render that cannot start here must not keep the updates
    // running.
    EXPECT_FALSE(view->continuous_updates);
  }
  // Back in develop, a frame later, the owed render follows.
  const size_t before = render_count();
  // Without a new frame number the frame test could refuse the render, since the edit's first one
  // was installed earlier in this test.
  app->last_frame_number = 11;
  app->main_window->show_develop_workspace();
  EXPECT_EQ(render_count(), before + 1);
}

TEST_F(DevelopView, ALowPriorityIsLoggedAndStillRendered) {
  pm_test::LogCapture log(log::pm());
  edits[0]->priorities[photo::DEVELOP] = 100;
  // The edit and its photo are both lowered, so neither still carries a high priority. The low
  // value only causes a message; it does not stop the render.
  edits[0]->photo->priorities[photo::DEVELOP] = 100;
  view->e_develop_edit_opened(edits[0]);
  EXPECT_TRUE(log.contains("Photo in develop gets rendered, without having the accompanying priority."));
  EXPECT_EQ(render_count(), 1u);
}

TEST_F(DevelopView, SettingsRenderOnlyForTheMultiplier) {
  view->e_develop_edit_opened(edits[0]);
  settle(0);
  // Rules out the frame test, so the unchanged count below is due to the kind of setting.
  app->last_frame_number = 30;
  app->settings->ui_display_photo_features.set(true);
  view->e_app_setting_changed(&app->settings->ui_display_photo_features);
  EXPECT_EQ(render_count(), 1u);
  // The setting does reach the canvas, just without a new render.
  EXPECT_TRUE(ws->m_canvas->m_show_features);
  view->m_resolution_multiplier.set(1.5f);
  view->e_app_setting_changed(&view->m_resolution_multiplier);
  EXPECT_EQ(render_count(), 2u);
  EXPECT_FLOAT_EQ(ws->m_canvas->m_resolution_multiplier, 1.5f);
}

}  // namespace
}  // namespace pelmora::plugins::ui
