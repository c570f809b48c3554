// The edit saver: which hooks write the sidecar, what it holds, and a folder it cannot write.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/photo/EditSaver.h"
#include "photo/PhotoFixture.h"
#include "support/owner_permissions.h"
#include "test_application.h"

namespace pelmora::plugins::photo {
namespace {

// Calls the edit saver's hooks directly on a photo in a scratch folder and reads back the sidecar
// each call leaves beside it. No event bus takes part, so what a test sees comes from the one hook
// it called. Failures are collected in test_app.errors, which the tests count to tell a refused or
// failed write from a call that was ignored.
class EditSaverTest : public testing::Test {
 protected:
  void SetUp() override {
    photo_ = std::make_shared<pelmora::photo::Photo>(folder.file("a.nef"));
    photo_->edits.push_back(std::make_shared<pelmora::photo::Edit>(photo_));
    edit = photo_->edits[0];
  }
  // The edits are made from the photo that lists them; emptying the list breaks any ownership loop
  // between the two.
  void TearDown() override { photo_->edits.clear(); }
  std::filesystem::path sidecar() const { return photo_->path.string() + ".pma"; }
  nlohmann::json stored() const { return nlohmann::json::parse(pm_test::read_file(sidecar())); }

  pm_test::ScratchFolder folder{"edit-saver"};
  pelmora_test::TestApplication test_app;
  // Declared after test_app because it is built from its Application; members are destroyed in
  // reverse order, so the saver goes first.
  EditSaver saver{test_app.app()};
  std::shared_ptr<pelmora::photo::Photo> photo_;
  std::shared_ptr<pelmora::photo::Edit> edit;
};

TEST_F(EditSaverTest, SettledChangesWriteTheSidecarAndDraggedOnesDoNot) {
  EXPECT_EQ(saver.event_mask, uint64_t(EVENT_GROUP_EDIT | EVENT_GROUP_FEATURES));
  edit->rating = 2;
  saver.e_edit_adjusted(edit, 0x10, false);
  EXPECT_FALSE(std::filesystem::exists(sidecar())) << "a value still being dragged";

  struct Case {
    const char *what;
    std::function<void()> fire;
    int rating;
    bool rejected;
  };
  // Each row differs from the one before in rating or rejection, so a hook that wrote nothing
  // would leave the old file and fail. The first row needs no predecessor, as no file exists yet.
  const Case cases[] = {
      {"committed adjustment", [&] { saver.e_edit_adjusted(edit, 0x10, true); }, 2, false},
      {"rating", [&] { saver.e_edit_rating_changed(edit); }, 3, false},
      {"rejection", [&] { saver.e_edit_rating_changed(edit); }, 3, true},
      {"leaving", [&] { saver.e_edit_leaving(edit); }, 5, true},
      {"features", [&] { saver.e_features_changed(photo_); }, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    edit->rating = int8_t(c.rating);
    edit->rejected = c.rejected;
    c.fire();
    const nlohmann::json j = stored();
    ASSERT_EQ(j["edits"].size(), 1u);
    EXPECT_EQ(j["edits"][0]["rating"], c.rating);
    EXPECT_EQ(j["edits"][0]["rejected"], c.rejected);
  }
  EXPECT_TRUE(test_app.errors.empty());
  // Two-blank indent, no trailing newline.
  const std::string text = pm_test::read_file(sidecar());
  // A line break, exactly two blanks and a quote: a deeper or missing first indent would not
  // match.
  EXPECT_NE(text.find("\n  \""), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

TEST_F(EditSaverTest, ACommitOnOneEditRewritesEveryEditOfThePhoto) {
  photo_->edits.push_back(std::make_shared<pelmora::photo::Edit>(photo_));
  photo_->edits[1]->rating = 5;
  // The hook is given the first edit, yet the second one's rating must reach the file: the sidecar
  // is written for the whole photo.
  saver.e_edit_adjusted(edit, 0x80, true);
  const nlohmann::json j = stored();
  ASSERT_EQ(j["edits"].size(), 2u);
  EXPECT_EQ(j["edits"][1]["rating"], 5);
}

TEST_F(EditSaverTest, AFolderItCannotWriteIsReportedAndTheEditKept) {
  test_support::OwnerPermissionsOnly owner;
  // A privileged user can write in spite of the folder's mode bits, so the test cannot mean
  // anything unless the restriction is active.
  ASSERT_TRUE(owner.active());
  ASSERT_EQ(chmod(folder.path.c_str(), 0555), 0);
  edit->rating = 4;
  saver.e_edit_rating_changed(edit);
  // Restored before the first assertion, since a failing ASSERT leaves the test at once and the
  // folder would stay read-only for its cleanup.
  chmod(folder.path.c_str(), 0755);
  ASSERT_EQ(test_app.errors.size(), 1u);
  const corvane::Error &e = test_app.errors[0];
  EXPECT_STREQ(e.category, "photo");
  EXPECT_EQ(e.message, "Cannot write " + sidecar().string());
  EXPECT_EQ(e.code, EACCES);
  EXPECT_FALSE(e.reason.empty());
  EXPECT_FALSE(std::filesystem::exists(sidecar()));
  EXPECT_EQ(edit->rating, 4);

  // The next hook tries again.
  saver.e_edit_leaving(edit);
  EXPECT_EQ(stored()["edits"][0]["rating"], 4);
  // The count stays at one: the successful retry adds no error, and the earlier one is not taken
  // back.
  EXPECT_EQ(test_app.errors.size(), 1u);
}

TEST_F(EditSaverTest, AReleasedPhotoIsRefusedNotWrittenEmpty) {
  photo_->edits.clear();
  // With no edits left, writing would replace the user's stored edits by an empty list; the saver
  // reports an error and creates no file.
  saver.save_photo(photo_);
  EXPECT_FALSE(std::filesystem::exists(sidecar()));
  EXPECT_EQ(test_app.errors.size(), 1u);
  // Null arguments are ignored without a report, so the error count does not move.
  saver.e_edit_leaving(nullptr);
  saver.e_features_changed(nullptr);
  EXPECT_EQ(test_app.errors.size(), 1u);
}

}  // namespace
}  // namespace pelmora::plugins::photo
