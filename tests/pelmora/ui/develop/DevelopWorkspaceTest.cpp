// The develop workspace on a real Application: installing an edit, a stale install job, the
// panel's change callback, the rating handler, rotation, the AI panel and the commands without
// an edit.
#include "pelmora/ui/develop/DevelopWorkspace.h"

#include <gtest/gtest.h>

#include "app_test.h"
#include "corvane/engine.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugin.h"
#include "pelmora/ui/main_window.h"
#include "support/log_capture.h"
#include "vunt/Gui.h"
#include "vunt/PopoverSplitPane.h"

namespace pelmora::ui::workspaces {
namespace {

// What the workspace announces.
struct Hooks : Plugin {
  explicit Hooks(Application *app) : Plugin(app, "hooks") {
    event_mask = EVENT_GROUP_EDIT | EVENT_GROUP_DEVELOP;
  }
  void e_develop_edit_opened(EditRef edit) override { opened.push_back(edit); }
  void e_edit_adjusted(EditRef edit, uint64_t groups, bool final) override {
    adjusted.emplace_back(groups, final);
    if (on_adjusted) on_adjusted();
  }
  void e_edit_rating_changed(EditRef edit) override { ++ratings; }
  std::vector<std::shared_ptr<photo::Edit>> opened;
  std::vector<std::pair<uint64_t, bool>> adjusted;
  std::function<void()> on_adjusted;
  int ratings = 0;
};

class DevelopWorkspaceTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ws = dynamic_cast<DevelopWorkspace *>(app->main_window->develop_workspace.get());
    ASSERT_NE(ws, nullptr);
    // Only the recorder listens: the develop view's renders are not what is tested here.
    auto hooks_plugin = std::make_unique<Hooks>(app.get());
    hooks = hooks_plugin.get();
    app->plugins.push_back(std::move(hooks_plugin));
    for (auto &list : app->event_bus->subscribers) list.clear();
    app->event_bus->subscribe(hooks, EVENT_GROUP_EDIT);
    app->event_bus->subscribe(hooks, EVENT_GROUP_DEVELOP);
  }
  std::shared_ptr<photo::Edit> edit_of(const std::string &name, uint32_t w = 96, uint32_t h = 64) {
    auto photo = std::make_shared<photo::Photo>(write_dng(w, h, name));
    auto edit = std::make_shared<photo::Edit>(photo);
    photo->edits.push_back(edit);
    keep.push_back(photo);
    return edit;
  }
  bool installed(size_t n) {
    return run_passes_until([&] { return hooks->opened.size() >= n; });
  }
  DevelopWorkspace *ws = nullptr;
  Hooks *hooks = nullptr;
  std::vector<std::shared_ptr<photo::Photo>> keep;
};

TEST_F(DevelopWorkspaceTest, AnEditIsInstalledOnceItsPhotoIsReady) {
  const auto edit = edit_of("a.dng", 96, 64);
  ws->set_edit(edit);
  EXPECT_EQ(edit->priorities[photo::DEVELOP], 50000);
  EXPECT_EQ(edit->photo->priorities[photo::DEVELOP], 50000);
  ASSERT_TRUE(installed(1));
  ASSERT_EQ(hooks->opened.size(), 1u);  // once per installed edit
  EXPECT_EQ(hooks->opened[0], edit);
  EXPECT_FALSE(ws->m_canvas->m_loading);
  EXPECT_EQ(ws->m_image_size, Eigen::Vector2f(96, 64));
  EXPECT_TRUE(edit->photo->color_info.has_value());
  EXPECT_EQ(ws->m_canvas->m_gradients.linear_gradients, &edit->adjustments->linear_gradients);
  EXPECT_NE(ws->m_shot_info->m_filename->text().find("a.dng"), std::string::npos);
  EXPECT_GT(ws->m_zoom.current, 0);
}

TEST_F(DevelopWorkspaceTest, AStaleInstallJobDoesNothing) {
  const auto a = edit_of("a.dng"), b = edit_of("b.dng");
  ws->set_edit(a);
  ws->set_edit(b);
  ASSERT_TRUE(installed(1));
  int left = 20;  // the first job's turn comes and goes
  run_passes_until([&] { return left-- <= 0; });
  ASSERT_EQ(hooks->opened.size(), 1u);
  EXPECT_EQ(hooks->opened[0], b);
}

// The AI panel shows what the photo holds, keeps what it shows alive, and clears without an edit.
TEST_F(DevelopWorkspaceTest, TheAiPanelShowsThePhotosFeaturesAndPredictions) {
  const auto a = edit_of("a.dng");
  ws->set_edit(a);
  ASSERT_TRUE(installed(1));
  EXPECT_EQ(ws->m_ai_panel->m_features, nullptr) << "the photo has not been analysed";
  EXPECT_EQ(ws->m_ai_panel->m_image_quality->text, "-");
  EXPECT_EQ(ws->m_ai_panel->m_edit_quality->text, "-");

  // The analysis arrives: what the develop view does on its hook.
  photo::Photo &photo = *a->photo;
  auto [features, op] = photo.features_slot.acquire(&app->engine->job_system, true);
  ASSERT_EQ(op, corvane::jrs::AcquireOp::CREATED);
  features.set_value(ai::PhotoFeatures{});
  photo.features = features;
  photo.set_prediction_set(ai::PredictionSet{});
  ws->show_analysis_of(&photo);
  const ai::PredictionSet *shown = ws->m_ai_panel->m_predictions;
  ASSERT_NE(ws->m_ai_panel->m_features, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, photo.prediction_set().get());
  EXPECT_NE(ws->m_ai_panel->m_image_quality->text, "-");

  // The photo replaces its predictions (an automatic edit does, from a job): the panel's stay valid.
  photo.set_prediction_set(ai::PredictionSet{});
  EXPECT_EQ(ws->m_shown_predictions.get(), shown);

  ws->set_edit(nullptr);
  EXPECT_EQ(ws->m_ai_panel->m_features, nullptr);
  EXPECT_EQ(ws->m_ai_panel->m_predictions, nullptr);
  EXPECT_EQ(ws->m_shown_predictions, nullptr);
}

TEST_F(DevelopWorkspaceTest, AnotherPhotosInstallDropsTheMaskSelectionAndKeepsTheOverlay) {
  const auto a = edit_of("a.dng"), b = edit_of("b.dng");
  ws->set_edit(a);
  ASSERT_TRUE(installed(1));
  ws->m_gradient_overlay_level = {1, 1, 1};  // shown
  components::GradientOverlay &g = ws->m_canvas->m_gradients;
  g.selected = 0, g.hovered = 1, g.grabbed_handle = 2, g.moved = true;
  ws->set_edit(b);
  ASSERT_TRUE(installed(2));
  EXPECT_EQ(g.linear_gradients, &b->adjustments->linear_gradients);
  EXPECT_EQ(g.elliptical_gradients, &b->adjustments->elliptical_gradients);
  EXPECT_EQ(g.selected, -1);
  EXPECT_EQ(g.hovered, -1);
  EXPECT_EQ(g.grabbed_handle, -1);
  EXPECT_FALSE(g.moved);
  EXPECT_EQ(g.phase, 1);
}

TEST_F(DevelopWorkspaceTest, NoEditClearsTheWorkspace) {
  const auto a = edit_of("a.dng");
  ws->set_edit(a);
  ASSERT_TRUE(installed(1));
  hooks->adjusted.clear();  // the install's lens choice
  ws->set_edit(nullptr);
  ASSERT_EQ(hooks->opened.size(), 2u);
  EXPECT_EQ(hooks->opened[1], nullptr);
  EXPECT_FALSE(ws->m_canvas->m_loading);
  EXPECT_EQ(ws->m_canvas->m_gradients.linear_gradients, nullptr);
  EXPECT_EQ(ws->m_shot_info->m_filename->text(), "");
  EXPECT_EQ(ws->m_shot_info->m_strip->m_iso->text(), "");
  // Commands without an edit do nothing.
  ws->rotate_left();
  ws->reset_all();
  ws->copy_adjustments_from_previous();
  ws->export_current_edit();
  EXPECT_TRUE(hooks->adjusted.empty());
}

// The histogram's texture (512 wide) once shown must not widen the 300-unit right pane: the
// pane keeps its size at every later layout, and the canvas its width.
TEST_F(DevelopWorkspaceTest, TheHistogramsTextureNeverWidensTheRightPane) {
  app->main_window->show_develop_workspace();
  vunt::Gui &gui = *app->main_window->gui();
  vunt::DrawContext ctx{nullptr};
  auto layout = [&] {
    gui.set_root_size({1200, 800});
    gui.relayout_pending = true;
    gui.layout(ctx);
  };
  layout();
  const float canvas_width = ws->m_canvas->size.x;
  ASSERT_GT(canvas_width, 0);
  ws->m_histogram->set_image_handle(1, 512, 256, false);
  for (int i = 0; i < 2; ++i) layout();
  EXPECT_EQ(ws->m_inner_pane->side_size, 300);
  EXPECT_EQ(ws->m_canvas->size.x, canvas_width);
  EXPECT_LE(ws->m_histogram->size.x, 300);
}

TEST_F(DevelopWorkspaceTest, ZoomWithoutAnImageSizeIsCancelled) {
  pm_test::LogCapture log(log::pm());
  ws->m_edit = edit_of("a.dng");
  ws->set_view(3, 4, 2, true);
  ws->zoom_to_mouse(10, 10, 1, true);
  EXPECT_TRUE(log.contains("Zoom to mouse cancelled: no image size available."));
  EXPECT_EQ(ws->m_zoom.current, 2);
  EXPECT_EQ(ws->m_pan_x.current, 3);
}

TEST_F(DevelopWorkspaceTest, APanelChangeWritesTheModelAndIsNotEchoed) {
  const auto edit = edit_of("a.dng");
  ws->set_edit(edit);
  ASSERT_TRUE(installed(1));
  // A plugin that syncs the panel while the change is announced finds the workspace adjusting.
  corvane::AdjustmentsModel other;
  other.base_exposure.value = -3;
  hooks->adjusted.clear();  // the install's lens choice
  hooks->on_adjusted = [&] { ws->sync_adjustments_panel(other); };
  vunt::Slider *exposure = ws->m_adjustments->m_exposure;
  for (float v : {0.5f, 1.0f}) {
    exposure->value = v;
    exposure->on_change(false, v);
  }
  exposure->on_change(true, 1.0f);
  EXPECT_EQ(hooks->adjusted, (std::vector<std::pair<uint64_t, bool>>{{0x10, false}, {0x10, false}, {0x10, true}}));
  EXPECT_FLOAT_EQ(edit->adjustments->base_exposure.value, 1.0f);
  EXPECT_FLOAT_EQ(exposure->value, 1.0f);
  EXPECT_TRUE(edit->adjustments->m_modified_groups & 0x10);
  hooks->on_adjusted = nullptr;
  ws->sync_adjustments_panel(other);
  EXPECT_FLOAT_EQ(exposure->value, -3);
}

TEST_F(DevelopWorkspaceTest, ALensCheckboxAnnouncesTheLensChangeFirst) {
  const auto edit = edit_of("a.dng");
  ws->set_edit(edit);
  ASSERT_TRUE(installed(1));
  hooks->adjusted.clear();
  ws->m_adjustments->m_distortion->on_change(true);
  EXPECT_EQ(hooks->adjusted,
            (std::vector<std::pair<uint64_t, bool>>{{0x800000, true}, {0x800000, true}}));
}

TEST_F(DevelopWorkspaceTest, RatingClicksSetOrClearTheShownCount) {
  const auto edit = edit_of("a.dng");
  ws->set_edit(edit);
  ASSERT_TRUE(installed(1));
  edit->rejected = true;
  ws->m_canvas->m_rating->on_rate(3);
  EXPECT_EQ(edit->rating, 3);
  ws->m_canvas->m_rating->on_rate(3);
  EXPECT_EQ(edit->rating, 0);
  EXPECT_TRUE(edit->rejected);
  EXPECT_EQ(hooks->ratings, 2);
}

TEST_F(DevelopWorkspaceTest, RotationAnnouncesTheOrientationGroupAndResetEveryGroup) {
  const auto edit = edit_of("a.dng");
  ws->set_edit(edit);
  ASSERT_TRUE(installed(1));
  hooks->adjusted.clear();
  ws->rotate_right();
  EXPECT_EQ(edit->photo->user_specified_orientation.load(), 6);
  edit->adjustments->base_exposure.value = 2;
  ws->reset_all();
  EXPECT_EQ(hooks->adjusted, (std::vector<std::pair<uint64_t, bool>>{{0x80, true}, {0xffffff, true}}));
  EXPECT_FLOAT_EQ(edit->adjustments->base_exposure.value, 0);
  // The photo's own orientation comes back, not the model's default.
  EXPECT_EQ(edit->photo->user_specified_orientation.load(), -1);
}

TEST_F(DevelopWorkspaceTest, DenoiseBeforeTheFilterBanksLoadNeverWaitsOnTheMainThread) {
  const auto edit = edit_of("a.dng");
  ws->set_edit(edit);
  ASSERT_TRUE(installed(1));
  // Banks still loading: a resource nobody has produced yet.
  corvane::jrs::ResSlot<corvane::FilterBankArrays> slot;
  slot.setup("loading banks", "");
  corvane::jrs::ResRef<corvane::FilterBankArrays> loading = slot.acquire(&app->engine->job_system, true).first;
  std::swap(app->engine->denoising_filter_banks, loading);
  hooks->adjusted.clear();
  vunt::Slider *denoise = ws->m_adjustments->m_noise_amplitude;
  denoise->value = 0.5f;
  denoise->on_change(true, 0.5f);  // returns: nothing waits for the banks here
  EXPECT_FLOAT_EQ(edit->adjustments->raw_noise_amplitude.value, 0.5f);
  app->prepare_edit(edit, photo::Intent::DEVELOP, 0x2A, {});
  ASSERT_NE(ws->m_denoise_job, nullptr);
  EXPECT_EQ(hooks->adjusted, (std::vector<std::pair<uint64_t, bool>>{{0x1, true}}));
  // Once they are there, the strength is applied and announced.
  std::swap(app->engine->denoising_filter_banks, loading);
  loading.set_value({});
  ASSERT_TRUE(run_passes_until([&] { return hooks->adjusted.size() == 2; }));
  EXPECT_EQ(hooks->adjusted[1], std::make_pair(uint64_t(0x1), true));
}

}  // namespace
}  // namespace pelmora::ui::workspaces
