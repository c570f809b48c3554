// Preload slots around the developed photo, their withdrawal and the one refresh.
#include "pelmora/plugins/photo/PhotoPreloader.h"

#include <gtest/gtest.h>

#include "pelmora/logging.h"
#include "photo_plugins_test.h"
#include "support/log_capture.h"

namespace pelmora::plugins::photo {
namespace {

using pelmora::photo::PrioritySlot;
// Launches preloading around a developed photo and reads the priority written into its neighbours'
// PRELOAD slots. A launch withdraws the claims of the one before, raises the new neighbours and
// keeps a handle for each; leaving develop withdraws the claims but keeps the handles. An image
// update then renews the handles of the next photos once. Slots that hold the value below carry no
// claim.
constexpr int32_t none = pelmora::photo::k_no_priority;

class Preloader : public PhotoPluginsTest {
 protected:
  int32_t slot(int i) { return edit(i)->priorities[PrioritySlot::PRELOAD]; }
  int32_t photo_slot(int i) { return edit(i)->photo->priorities[PrioritySlot::PRELOAD]; }
  // Sets the current edit and launches directly, so no workspace or edit event is needed first.
  void develop(PhotoPreloader &p, int i) {
    p.m_current_edit = edit(i);
    p.launch();
  }
};

TEST_F(Preloader, NeighboursOfIndexFiveOfTwenty) {
  open_photos(20);
  PhotoPreloader &preloader = add<PhotoPreloader>();
  pm_test::LogCapture log(log::pm());
  develop(preloader, 5);
  // The nearest next photo gets 40010 and each further one ten less; the nearest previous one
  // starts at 40000, so going forward is favoured.
  EXPECT_EQ(slot(6), 40010);
  EXPECT_EQ(slot(7), 40000);
  EXPECT_EQ(slot(4), 40000);
  EXPECT_EQ(photo_slot(4), 40000);
  // The photo's slot takes the priority of its edit, so loading the file and preparing the edit
  // rank alike.
  EXPECT_EQ(photo_slot(6), edit(6)->get_priority());
  EXPECT_EQ(slot(3), none);
  EXPECT_EQ(slot(8), none);
  EXPECT_EQ(log.count("Launch preload previous: 5"), 1u);
  EXPECT_EQ(log.count("Launch preload next: 5"), 2u);
  EXPECT_EQ(preloader.m_preload_next.size(), 2u);
  EXPECT_EQ(preloader.m_preload_previous.size(), 1u);

  develop(preloader, 6);  // the old claims go first
  EXPECT_EQ(slot(4), none);
  EXPECT_EQ(slot(5), 40000);
  EXPECT_EQ(slot(8), 40000);

  preloader.e_workspace_switched(2, 1);
  // These are the neighbours of index 6: 7 and 8 ahead, 5 behind. Edit and photo slots must both
  // be withdrawn.
  for (int i : {5, 7, 8}) {
    EXPECT_EQ(slot(i), none);
    EXPECT_EQ(photo_slot(i), none);
  }
  EXPECT_EQ(preloader.m_current_edit, nullptr);
  EXPECT_EQ(preloader.m_preload_next.size(), 2u);  // kept until the next launch
}

TEST_F(Preloader, EndsOfTheList) {
  open_photos(3);
  PhotoPreloader &preloader = add<PhotoPreloader>();
  develop(preloader, 2);
  EXPECT_TRUE(preloader.m_preload_next.empty());
  EXPECT_EQ(slot(1), 40000);
  develop(preloader, 0);
  EXPECT_TRUE(preloader.m_preload_previous.empty());
  // Index 1 was a previous photo at 40000 and is now the nearest next one, so its claim is written
  // anew at 40010.
  EXPECT_EQ(slot(1), 40010);
  EXPECT_EQ(slot(2), 40000);
}

TEST_F(Preloader, RefreshOncePerLaunchAndOnlyTheNextAtIndexOne) {
  open_photos(5);
  PhotoPreloader &preloader = add<PhotoPreloader>();
  develop(preloader, 1);
  const auto next_before = preloader.m_preload_next.front().pipeline_prepare_handle;
  const auto previous_before = preloader.m_preload_previous.front().pipeline_prepare_handle;
  preloader.e_develop_image_updated();
  EXPECT_NE(preloader.m_preload_next.front().pipeline_prepare_handle, next_before);
  // The previous photo's handle stays the same object; only the next one is replaced.
  EXPECT_EQ(preloader.m_preload_previous.front().pipeline_prepare_handle, previous_before);
  EXPECT_TRUE(preloader.m_handles_refreshed);
  const auto refreshed = preloader.m_preload_next.front().pipeline_prepare_handle;
  preloader.e_develop_image_updated();
  // The second update finds the refreshed flag set and leaves the handle alone, so repeated image
  // updates do not start the preparation over.
  EXPECT_EQ(preloader.m_preload_next.front().pipeline_prepare_handle, refreshed);
}

TEST_F(Preloader, NoNextPhotosNeverIndexesAnEmptyList) {
  open_photos(6);
  PhotoPreloader &preloader = add<PhotoPreloader>();
  preloader.m_num_next.set(0);
  preloader.m_num_previous.set(3);
  develop(preloader, 4);
  EXPECT_TRUE(preloader.m_preload_next.empty());
  EXPECT_EQ(preloader.m_preload_previous.size(), 3u);
  // Three previous photos from index 4 give 40000 for 3, 39990 for 2 and 39980 for 1.
  EXPECT_EQ(slot(1), 39980);
  // The update has no first next photo to look at, but must still mark the refresh as done.
  preloader.e_develop_image_updated();
  EXPECT_TRUE(preloader.m_handles_refreshed);
}

TEST_F(Preloader, SequenceChangeDropsWithoutTouchingSlots) {
  open_photos(3);
  PhotoPreloader &preloader = add<PhotoPreloader>();
  develop(preloader, 1);
  preloader.e_app_sequence_changed();
  EXPECT_TRUE(preloader.m_raised.empty());
  EXPECT_TRUE(preloader.m_preload_next.empty());
  // The claim stays on the old edit: the plugin forgets its list of raised slots without going
  // through them.
  EXPECT_EQ(slot(2), 40010);
}

}  // namespace
}  // namespace pelmora::plugins::photo
