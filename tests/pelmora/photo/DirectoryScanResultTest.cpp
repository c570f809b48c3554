// Scanning a named file or folder into a new sequence, and what the result carries on failure.
#include <gtest/gtest.h>

#include "PhotoFixture.h"
#include "pelmora/photo/DirectoryScanResult.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::photo {
namespace {

// Opens a photo, a plain file and folders through prepare_open_file and reads the
// DirectoryScanResult it returns. A success carries a sequence and, for a named photo, its first
// edit; a failure carries an error and no sequence. The tests share a scratch folder and a job
// system, which TearDown stops while both still exist.
class PrepareOpenFileTest : public testing::Test {
 protected:
  pm_test::ScratchFolder dir{"open"};
  corvane::jrs::JobSystem js{2};
  void TearDown() override { js.shutdown(); }
};

TEST_F(PrepareOpenFileTest, ANamedPhotoOpensItsFolderAndBringsItsFirstEdit) {
  dir.file("a.nef");
  const auto b = dir.file("b.nef");
  dir.text("b.nef.pma", R"({"edits": [{"rating": 2}, {"rating": 5}]})");
  dir.text("notes.txt", "hello");
  int provider_calls = 0;
  auto provider = [&](const std::filesystem::path &, int32_t) {
    ++provider_calls;
    return std::shared_ptr<ThumbnailProvider>();
  };

  const DirectoryScanResult named = prepare_open_file(b, true, false, provider, &js);
  ASSERT_FALSE(named.error.has_value()) << named.error->to_string();
  ASSERT_TRUE(named.sequence);
  EXPECT_EQ(named.path, b);
  EXPECT_TRUE(named.recursive);
  EXPECT_EQ(named.sequence->folder, dir.path);
  EXPECT_EQ(named.sequence->photos.size(), 2u);
  ASSERT_TRUE(named.edit);
  // Pointers are compared, so the result must hand out the sequence's own edit and not an equal
  // copy.
  EXPECT_EQ(named.edit, named.sequence->find_photo(b)->edits[0]);
  EXPECT_EQ(named.edit->rating, 2);
  // Both photos lie in one folder, so the factory is asked once.
  EXPECT_EQ(provider_calls, 1);

  const DirectoryScanResult other = prepare_open_file(dir.path / "notes.txt", false, false, {}, &js);
  ASSERT_FALSE(other.error.has_value());
  EXPECT_EQ(other.sequence->photos.size(), 2u);
  EXPECT_FALSE(other.edit) << "a file that is not a photo opens no edit";

  // The job system is optional: a null one still gives a full scan.
  const DirectoryScanResult folder = prepare_open_file(dir.path, false, false, {}, nullptr);
  ASSERT_FALSE(folder.error.has_value());
  EXPECT_FALSE(folder.edit);
  // One default edit for a.nef plus two from b.nef.pma.
  EXPECT_EQ(folder.sequence->edits.size(), 3u);
}

TEST_F(PrepareOpenFileTest, FailuresAreCarriedInTheResult) {
  std::filesystem::create_directories(dir.path / "empty");
  // At 100 bytes the file is under the size floor, so the scan finds no photo; that is reported as
  // an error, not as an empty sequence.
  dir.file("empty/small.nef", 100);
  const DirectoryScanResult empty = prepare_open_file(dir.path / "empty", false, false, {}, &js);
  ASSERT_TRUE(empty.error.has_value());
  EXPECT_EQ(empty.error->message, "No compatible RAW image files found in " + (dir.path / "empty").string() + ".");
  EXPECT_FALSE(empty.sequence);

  const DirectoryScanResult missing = prepare_open_file(dir.path / "gone", false, false, {}, &js);
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_EQ(missing.error->message,
            "Cannot open " + (dir.path / "gone").string() + " as an image or folder. Reason: No such file or directory");
  EXPECT_FALSE(missing.sequence);
}

}  // namespace
}  // namespace pelmora::photo
