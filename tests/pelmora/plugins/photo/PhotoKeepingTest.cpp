// Slot masks by workspace, the develop trails and the grid's kept photo.
#include <gtest/gtest.h>

#include "corvane/engine_data_frame.h"
#include "pelmora/plugins/photo/GridSelectedPhotoGuard.h"
#include "pelmora/plugins/photo/PhotoCacher.h"
#include "pelmora/plugins/photo/WorkspacePriorityUpdater.h"
#include "photo_plugins_test.h"

namespace pelmora::plugins::photo {
namespace {

using pelmora::photo::PrioritySlot;

// Checks how switching workspaces changes what a priority slot is worth, and how plugins hold on
// to recently used photos. The plugin tests call the event hooks directly, in the order given, and
// then read the masks, trails and pointers the plugins keep. In the masks a cleared bit marks a
// slot that counts for less: 0xE clears bit 0, 0xD bit 1, 0xC both, and -1 none.
TEST(WorkspacePriorityMask, ByKind) {
  EXPECT_EQ(workspace_priority_mask(1), 0xE);
  EXPECT_EQ(workspace_priority_mask(2), 0xD);
  EXPECT_EQ(workspace_priority_mask(4), -1);
  EXPECT_EQ(workspace_priority_mask(0), 0xC);
}

TEST(TrimTrail, KeepsTheNewestAndStaysInside) {
  std::vector<int> t{1, 2, 3, 4};
  trim_trail(t, 3);
  EXPECT_EQ(t, (std::vector<int>{2, 3, 4}));
  // A length above the size leaves the list alone, and a negative one counts as zero instead of
  // reaching outside it.
  trim_trail(t, 50);
  EXPECT_EQ(t.size(), 3u);
  trim_trail(t, -4);
  EXPECT_TRUE(t.empty());
}

class PhotoKeeping : public PhotoPluginsTest {};

TEST_F(PhotoKeeping, DevelopCountsGridClaimsLessAndConfigurationKeepsTheMask) {
  open_photos(3);
  WorkspacePriorityUpdater &updater = add<WorkspacePriorityUpdater>();
  edit(0)->photo->priorities[PrioritySlot::GRID] = 100;
  updater.e_workspace_switched(1, 2);
  // A masked slot is lowered by 90000 and not dropped, so the grid's claim of 100 becomes -89900
  // and still ranks among others like it.
  EXPECT_EQ(edit(0)->photo->get_priority(), 100 - 90000);
  EXPECT_EQ(edit(2)->priority_mask.load(), 0xD);
  updater.e_workspace_switched(2, 4);
  // Kind 4 has a mask of its own, yet switching to it leaves the one set for kind 2 in place.
  EXPECT_EQ(edit(0)->photo->priority_mask.load(), 0xD);
  updater.e_workspace_switched(4, 1);
  EXPECT_EQ(edit(0)->photo->get_priority(), 100);
}

TEST_F(PhotoKeeping, EditTrailKeepsTheLastOpenedInOrder) {
  open_photos(4);
  PhotoCacher &cacher = add<PhotoCacher>();
  // Trail entries hold frames and not edits, so the trail is read back by matching each frame to
  // the edit that has it.
  auto frame_of = [&](int i) { return edit(i)->intent_cache(pelmora::photo::Intent::DEVELOP).frame.lock(); };
  auto trail = [&] {
    std::vector<int> out;
    for (const EditPrepareHandle &h : cacher.m_edit_trail)
      for (int i = 0; i < 4; ++i)
        if (h.pipeline_prepare_handle->frame == frame_of(i)) out.push_back(i);
    return out;
  };
  for (int i : {0, 1, 2, 3}) cacher.e_develop_edit_opened(edit(i));
  EXPECT_EQ(trail(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cacher.m_photo_trail.size(), 3u);
  // Opening an edit already in the trail moves it to the newest end: 1, 2, 3 becomes 2, 3, 1 with
  // no duplicate.
  cacher.e_develop_edit_opened(edit(1));
  EXPECT_EQ(trail(), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(cacher.m_photo_trail.size(), 3u);
  // The new length takes effect at the next opening, which then leaves not even the edit just
  // opened.
  cacher.m_edit_trail_length.set(0);
  cacher.e_develop_edit_opened(edit(2));
  EXPECT_TRUE(cacher.m_edit_trail.empty());
  cacher.e_app_sequence_changed();
  EXPECT_TRUE(cacher.m_photo_trail.empty());
  cacher.e_develop_edit_opened(edit(0));
  // Opening null ends the photo trail and clears the current edit.
  cacher.e_develop_edit_opened(nullptr);
  EXPECT_TRUE(cacher.m_photo_trail.empty());
  EXPECT_EQ(cacher.m_current_edit, nullptr);
}

TEST_F(PhotoKeeping, GuardTakesTheFrameOnceItExists) {
  open_photos(2);
  GridSelectedPhotoGuard &guard = add<GridSelectedPhotoGuard>();
  guard.e_grid_selection_changed(1);
  EXPECT_EQ(guard.m_photo, edit(1)->photo);
  EXPECT_EQ(guard.m_frame, nullptr);
  const std::shared_ptr<corvane::EngineDataFrame> frame = app->get_or_create_engine_data_frame(edit(1)->photo);
  // The guard found no frame at selection time and looks again when a job finishes; which job is
  // irrelevant, so null will do.
  guard.e_jobs_job_finished(nullptr);
  EXPECT_EQ(guard.m_frame, frame);
  guard.e_grid_selection_changed(7);  // outside the list
  EXPECT_EQ(guard.m_photo, nullptr);
  guard.e_grid_selection_changed(1);
  EXPECT_EQ(guard.m_frame, frame);
  guard.e_app_sequence_changed();
  EXPECT_EQ(guard.m_photo, nullptr);
  EXPECT_EQ(guard.m_frame, nullptr);
}

}  // namespace
}  // namespace pelmora::plugins::photo
