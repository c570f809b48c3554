// Edits: quarter turns, the camera's white filled into a model, priorities and the intent caches.
#include <gtest/gtest.h>

#include "DngWriter.h"
#include "PhotoFixture.h"
#include "Scene.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::photo {
namespace {

// Checks the parts of Photo and Edit that need no sequence: turning an orientation, construction,
// claims of priority, and filling a model's source illuminant. The user's orientation and the
// colour information are kept on the photo, so an edit's methods work on state held there. Only
// the illuminant tests write files; they request the EXIF record, wait for the job system to go
// idle, and then look at what fill_source_illuminant makes of it.
TEST(EditRotation, QuarterTurnsFollowTheExifCycles) {
  // Clockwise 1 6 3 8 and the mirrored 2 7 4 5; counter-clockwise the other way.
  const int clockwise[9] = {0, 6, 7, 8, 5, 2, 3, 4, 1};
  for (int o = 1; o <= 8; ++o) {
    EXPECT_EQ(rotated_orientation(o, true), clockwise[o]) << o;
    EXPECT_EQ(rotated_orientation(clockwise[o], false), o) << o;
    int turned = o;
    // Four quarter turns close each cycle: 1, 6, 3, 8, 1 or 2, 7, 4, 5, 2.
    for (int i = 0; i < 4; ++i) turned = rotated_orientation(turned, true);
    EXPECT_EQ(turned, o);
  }
  EXPECT_EQ(rotated_orientation(0, false), 8);  // no orientation counts as upright

  auto photo = std::make_shared<Photo>("/nowhere/a.nef");
  Edit edit(photo);
  edit.rotate_left();  // from the upright start: EXIF is not read here
  EXPECT_EQ(photo->user_specified_orientation.load(), 8);
  edit.rotate_left();
  EXPECT_EQ(photo->get_orientation(), 3);
  // From 3 the three right turns go 8, 1, 6.
  edit.rotate_right();
  edit.rotate_right();
  edit.rotate_right();
  EXPECT_EQ(photo->get_orientation(), 6);
}

TEST(EditConstruction, NamesIntentCachesAndNoSelfRegistration) {
  auto photo = std::make_shared<Photo>("/nowhere/IMG_1.CR2");
  auto edit = std::make_shared<Edit>(photo);
  EXPECT_TRUE(photo->edits.empty()) << "a preview edit must not reach the sidecar";
  EXPECT_EQ(edit->name, "IMG_1.CR2");
  EXPECT_EQ(edit->path_utf8, "/nowhere/IMG_1.CR2");
  EXPECT_EQ(edit->rating, 0);
  EXPECT_FALSE(edit->rejected);
  EXPECT_EQ(edit->auto_edit_confidence, -1.0f);
  EXPECT_STREQ(edit->intent_cache(Intent::DEVELOP).name, "DEVELOP");
  EXPECT_STREQ(edit->intent_cache(Intent::FULL_RESOLUTION).name, "FULL_RESOLUTION");
  EXPECT_STREQ(edit->intent_cache(Intent::THUMBNAIL).name, "THUMBNAIL");
  EXPECT_TRUE(edit->intent_cache(Intent::THUMBNAIL).frame.expired());
}

TEST(Priorities, LargestClaimInactiveSlotsLessAndIndicatorsThatOutliveNothing) {
  struct Case {
    std::array<int32_t, 4> slots;
    uint16_t mask;
    int32_t want;
  };
  // Bit i of the mask marks slot i active. An inactive slot still competes, lowered by 90000:
  // 42001 becomes -47999 and loses to 7, while 100000 becomes 10000 and beats an active 50. The
  // largest wins, and the result does not drop under k_no_priority.
  const Case cases[] = {
      {{k_no_priority, k_no_priority, k_no_priority, k_no_priority}, 0xffff, k_no_priority},
      {{5, k_no_priority, k_no_priority, k_no_priority}, 0xffff, 5},
      {{5, 42001, k_no_priority, 7}, 0xffff, 42001},
      {{k_no_priority, 42001, k_no_priority, k_no_priority}, 0xfffd, 42001 - 90000},  // the grid slot is not active
      {{5, 42001, k_no_priority, 7}, 0xfffd, 7},
      {{100000, 50, k_no_priority, k_no_priority}, 0x0002, 10000},
      {{-9999000, k_no_priority, k_no_priority, k_no_priority}, 0x0000, k_no_priority},  // never below the floor
  };
  for (const Case &c : cases) {
    auto photo = std::make_shared<Photo>("/nowhere/p.nef");
    auto edit = std::make_shared<Edit>(photo);
    // Photo and Edit share the PrioritySlots base, so one table covers both.
    for (PrioritySlots *holder : {static_cast<PrioritySlots *>(photo.get()), static_cast<PrioritySlots *>(edit.get())}) {
      for (size_t i = 0; i < 4; ++i) holder->priorities[i] = c.slots[i];
      holder->priority_mask = c.mask;
      EXPECT_EQ(holder->get_priority(), c.want);
    }
    EXPECT_EQ(Photo::create_priority_indicator(photo, 10)(), c.want + 10);
    auto edit_indicator = Edit::create_priority_indicator(edit, -3);
    auto photo_indicator = Photo::create_priority_indicator(photo, 10);
    EXPECT_EQ(edit_indicator(), c.want - 3);
    // The indicators must not keep their objects alive. The edit owns its photo, so both
    // references have to go before the photo is freed; each indicator then gives 0, without its
    // offset.
    edit.reset();
    photo.reset();
    EXPECT_EQ(edit_indicator(), 0);
    EXPECT_EQ(photo_indicator(), 0);
  }
}

class FillSourceIlluminantTest : public testing::Test {
 protected:
  pm_test::ScratchFolder dir{"illuminant"};
  corvane::jrs::JobSystem js{2};
  void TearDown() override { js.shutdown(); }

  std::shared_ptr<Photo> dng_photo(bool with_colour) {
    dngwrite::DngParams params;
    params.width = 64;
    params.height = 48;
    if (with_colour) dngwrite::set_camera_colour(params);
    const auto path = dir.path / (with_colour ? "colour.dng" : "plain.dng");
    // An ASSERT macro would not compile here, since it returns void and this function returns a
    // photo.
    EXPECT_TRUE(dngwrite::write_scene_dng(params, path));
    return std::make_shared<Photo>(path);
  }
};

TEST_F(FillSourceIlluminantTest, FromColourInfoElseExifElseNotYet) {
  auto photo = dng_photo(true);
  Edit edit(photo);
  corvane::AdjustmentsModel model;
  ASSERT_EQ(model.source_illuminant.mode, corvane::SourceIlluminant::Mode::CAMERA_GUESS);
  EXPECT_FALSE(edit.fill_source_illuminant(&model, false)) << "neither colour info nor EXIF yet";
  EXPECT_FALSE(model.source_illuminant.xy.has_value());

  // The record is read by a job, so its state is only looked at once the job system is idle.
  ExifRef exif = Photo::get_exif_data(photo, &js, {});
  js.wait_until_idle();
  ASSERT_EQ(exif.state(), corvane::jrs::ResourceState::READY);
  EXPECT_TRUE(edit.fill_source_illuminant(&model, false));
  ASSERT_TRUE(model.source_illuminant.xy.has_value());
  const Eigen::Vector2d from_exif = *model.source_illuminant.xy;
  EXPECT_GT(from_exif.x(), 0.2);
  EXPECT_LT(from_exif.x(), 0.5);
  EXPECT_EQ(model.m_modified_groups, 0u) << "a derived value is not a change of the edit";

  // Colour information wins, but only replaces a chromaticity already set when asked to.
  corvane::ds::ColorInfo info;
  info.illuminant_xy = Eigen::Vector2d(0.3127, 0.329);
  photo->color_info = info;
  // True does not mean the model changed: the EXIF value stays because the second argument is
  // false.
  EXPECT_TRUE(edit.fill_source_illuminant(&model, false));
  EXPECT_EQ(*model.source_illuminant.xy, from_exif);
  EXPECT_TRUE(edit.fill_source_illuminant(&model, true));
  EXPECT_EQ(*model.source_illuminant.xy, Eigen::Vector2d(0.3127, 0.329));
  // Colour information without a white (zeros) does not hide the EXIF record's.
  photo->color_info->illuminant_xy = Eigen::Vector2d::Zero();
  EXPECT_EQ(edit.as_shot_white(), std::optional<Eigen::Vector2d>(from_exif));

  // A white balance the user chose is left alone.
  corvane::AdjustmentsModel manual;
  manual.source_illuminant.mode = corvane::SourceIlluminant::Mode::MANUAL;
  // True again, though xy stays empty: in manual mode there is nothing to fill.
  EXPECT_TRUE(edit.fill_source_illuminant(&manual, true));
  EXPECT_FALSE(manual.source_illuminant.xy.has_value());
}

TEST_F(FillSourceIlluminantTest, ExifWithoutColourGivesNothing) {
  auto photo = dng_photo(false);
  Edit edit(photo);
  (void)Photo::get_exif_data(photo, &js, {});
  // Waiting first makes the false below come from a record without colour, not from one still
  // being read.
  js.wait_until_idle();
  corvane::AdjustmentsModel model;
  EXPECT_FALSE(edit.fill_source_illuminant(&model, false));
  EXPECT_FALSE(model.source_illuminant.xy.has_value());
}

}  // namespace
}  // namespace pelmora::photo
