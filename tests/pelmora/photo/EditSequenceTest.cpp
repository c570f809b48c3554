// Directory scans, rescans with carry-over, path order and look-up, the filter and its index mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PhotoFixture.h"
#include "pelmora/logging.h"
#include "pelmora/photo/DirectoryScan.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Sidecar.h"
#include "support/log_capture.h"

namespace pelmora::photo {
namespace {

// Builds small folders on disk and checks what an EditSequence makes of them. A call of
// rescan_directory fills photos in path order, edits in photo order and the filtered list from
// edits, and hands back the photos it dropped. The filter tests skip the disk: they use hand-made
// edits, and update_filtered rebuilds the visible list and moves tracked indices along with it.
// Photos and edits own each other, so several tests also break that cycle or watch it end.
std::vector<std::string> names_of(const EditSequence &seq) {
  std::vector<std::string> out;
  for (const auto &p : seq.photos) out.push_back(std::filesystem::relative(p->path, seq.folder).string());
  return out;
}

class EditSequenceScanTest : public testing::Test {
 protected:
  pm_test::ScratchFolder dir{"scan"};
  corvane::jrs::JobSystem js{3};
  void TearDown() override { js.shutdown(); }
};

TEST_F(EditSequenceScanTest, PhotoFilesByExtensionSizeAndTheJpegSwitch) {
  struct Case {
    const char *name;
    size_t size;
    bool without_jpeg, with_jpeg;
  };
  // The size floor is inclusive: k_min_photo_file_size passes and one byte less does not.
  // Extensions match in any case, and only the last one counts, so exact.nef.pma is no photo. To
  // std::filesystem ".nef" is a name without an extension. With these rows the scan must give five
  // names without JPEG and seven with it.
  const Case cases[] = {
      {"small.nef", k_min_photo_file_size - 1, false, false},
      {"exact.nef", k_min_photo_file_size, true, true},
      {"upper.NEF", k_min_photo_file_size, true, true},
      {"mixed.Cr3", k_min_photo_file_size, true, true},
      {"photo.jpg", k_min_photo_file_size, false, true},
      {"photo2.JPEG", k_min_photo_file_size, false, true},
      {"scan.tif", k_min_photo_file_size, false, false},
      {"scan.tiff", k_min_photo_file_size, true, true},
      {"film.3fr", k_min_photo_file_size, true, true},
      {"notes.txt", k_min_photo_file_size, false, false},
      {"exact.nef.pma", k_min_photo_file_size, false, false},
      {".nef", k_min_photo_file_size, false, false},
      {"nef", k_min_photo_file_size, false, false},
  };
  for (const Case &c : cases) dir.file(c.name, c.size);
  std::filesystem::create_directories(dir.path / "folder.nef");  // a folder with a raw name

  for (const bool jpeg : {false, true}) {
    EditSequence seq(dir.path, false, jpeg, {});
    ASSERT_TRUE(seq.rescan_directory(&js).has_value());
    std::vector<std::string> want;
    for (const Case &c : cases)
      if (jpeg ? c.with_jpeg : c.without_jpeg) want.push_back(c.name);
    std::sort(want.begin(), want.end(), [](const auto &a, const auto &b) { return std::filesystem::path(a) < b; });
    EXPECT_EQ(names_of(seq), want) << "include_jpeg " << jpeg;
    // Every photo has one default edit, and the lists hold them in photo order.
    ASSERT_EQ(seq.edits.size(), want.size());
    for (size_t i = 0; i < seq.photos.size(); ++i) {
      ASSERT_EQ(seq.photos[i]->edits.size(), 1u);
      EXPECT_EQ(seq.edits[i], seq.photos[i]->edits[0]);
      EXPECT_EQ(seq.edits[i]->photo, seq.photos[i]);
    }
    EXPECT_EQ(seq.filtered, seq.edits);
  }
}

TEST_F(EditSequenceScanTest, RecursiveScansWalkSubfoldersInPathOrderAndFindPhotoSearchesIt) {
  for (const char *name : {"b.nef", "a.nef", "a-b.nef", "a b.nef", "A.nef", "a/x.nef", "a/b/y.nef", "z/deep/er/q.arw"})
    dir.file(name);
  EditSequence flat(dir.path, false, false, {});
  ASSERT_TRUE(flat.rescan_directory(&js).has_value());
  // Byte order decides: 'A' is below 'a', and after the shared "a" come space (0x20), '-' (0x2d)
  // and '.' (0x2e).
  EXPECT_EQ(names_of(flat), (std::vector<std::string>{"A.nef", "a b.nef", "a-b.nef", "a.nef", "b.nef"}));

  EditSequence deep(dir.path, true, false, {});
  ASSERT_TRUE(deep.rescan_directory(&js).has_value());
  std::vector<std::filesystem::path> paths;
  for (const auto &p : deep.photos) paths.push_back(p->path);
  EXPECT_EQ(paths.size(), 8u);
  // Paths compare element by element, so a/x.nef comes before "a b.nef": the element "a" is a
  // prefix of "a b.nef". Plain string order would reverse them, as '/' (0x2f) is above the space.
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end())) << "the order of std::filesystem::path";

  for (const auto &p : deep.photos) EXPECT_EQ(deep.find_photo(p->path), p) << p->path;
  // The look-up normalises its argument. Two nulls would also be equal, but the loop above has
  // already found a/x.nef.
  EXPECT_EQ(deep.find_photo(dir.path / "a" / "." / "x.nef"), deep.find_photo(dir.path / "a/x.nef"));
  EXPECT_EQ(deep.find_photo(dir.path / "a/x.ne"), nullptr);
  // c.nef would sort between b.nef and z/deep/er/q.arw, so the look-up must check for equality and
  // not return the nearest entry.
  EXPECT_EQ(deep.find_photo(dir.path / "c.nef"), nullptr);
  EXPECT_EQ(flat.find_photo(dir.path / "a/x.nef"), nullptr);
}

TEST(PhotoPathOrder, AgreesWithThePathComparisonOfNormalisedPaths) {
  // In "/a/b" against "/a-b" the element "a" is less than "a-b", so "/a/b" comes first, though '-'
  // is below '/' as a byte. The pair with 0xc3 needs bytes compared as unsigned: as a signed char
  // 0xc3 is negative and would sort before 'z'.
  const std::pair<const char *, const char *> pairs[] = {
      {"/a/b", "/a-b"}, {"/a/b", "/a b"}, {"/a", "/a/b"}, {"/a/b", "/a/c"}, {"/ab", "/a/b"},
      {"/a.b/c", "/a/b"}, {"/a\xc3\xa9", "/az"}, {"/a/b", "/a/b"}, {"/x/y/z", "/x/y-/z"}};
  for (const auto &[a, b] : pairs) {
    EXPECT_EQ(photo_path_less(a, b), std::filesystem::path(a) < std::filesystem::path(b)) << a << " < " << b;
    EXPECT_EQ(photo_path_less(b, a), std::filesystem::path(b) < std::filesystem::path(a)) << b << " < " << a;
  }
  // Random normalised paths over the bytes that sort around the separator.
  std::mt19937 rng(7);
  // Space, '-' and '.' lie below '/', the other bytes above it, so string order and path order can
  // disagree.
  const std::string alphabet = " -.0/Aa\xc3";
  // Gives 2 to 9 bytes with no doubled and no trailing separator: a '/' after a '/' becomes 'a', a
  // final one becomes 'b'. Drawing '/' twice gives "/a/" and then "/ab".
  auto random_path = [&] {
    std::string s = "/";
    const int n = 1 + int(rng() % 8);
    for (int i = 0; i < n; ++i) {
      char c = alphabet[rng() % alphabet.size()];
      if (c == '/' && s.back() == '/') c = 'a';
      s += c;
    }
    if (s.size() > 1 && s.back() == '/') s.back() = 'b';
    return s;
  };
  for (int i = 0; i < 5000; ++i) {
    const std::string a = random_path(), b = random_path();
    ASSERT_EQ(photo_path_less(a, b), std::filesystem::path(a) < std::filesystem::path(b)) << a << " < " << b;
  }
}

TEST_F(EditSequenceScanTest, AFolderThatCannotBeWalkedIsAnError) {
  for (const bool recursive : {false, true}) {
    EditSequence seq(dir.path / "missing", recursive, false, {});
    corvane::Result<std::vector<std::shared_ptr<Photo>>> r = seq.rescan_directory(&js);
    ASSERT_TRUE(r.is_error());
    EXPECT_STREQ(r.error().category, "directory_scan");
    EXPECT_EQ(r.error().message, recursive ? "cannot create recurisve iterator" : "cannot create iterator");
    EXPECT_EQ(r.error().system_error, std::error_code(ENOENT, std::system_category()));
  }
  EditSequence on_a_file(dir.file("x.nef"), false, false, {});
  EXPECT_TRUE(on_a_file.rescan_directory(nullptr).is_error());
}

TEST_F(EditSequenceScanTest, SidecarsAreReadAtTheScan) {
  const auto photo = dir.file("with.nef");
  dir.file("without.nef");
  dir.text("with.nef.pma",
           R"({"edits": [{"adjustments": {"base_exposure": 1.5}, "rating": 4, "rejected": false},
                         {"adjustments": {}, "rating": 1, "rejected": true}],
               "user_specified_orientation": 6})");
  dir.text("orphan.nef.pma", R"({"edits": []})");  // no photo: nothing
  EditSequence seq(dir.path, false, false, {});
  ASSERT_TRUE(seq.rescan_directory(nullptr).has_value());
  ASSERT_EQ(seq.photos.size(), 2u);
  const auto with = seq.find_photo(photo);
  ASSERT_EQ(with->edits.size(), 2u);
  EXPECT_EQ(with->edits[0]->rating, 4);
  EXPECT_FLOAT_EQ(with->edits[0]->adjustments->base_exposure.value, 1.5f);
  EXPECT_TRUE(with->edits[1]->rejected);
  EXPECT_EQ(with->user_specified_orientation.load(), 6);
  EXPECT_EQ(seq.find_photo(dir.path / "without.nef")->edits.size(), 1u);
  EXPECT_EQ(seq.edits.size(), 3u);
}

TEST_F(EditSequenceScanTest, EachPhotoFindsItsOwnSidecarAmongNeighbouringNames) {
  // Names that sort between a photo's name and its sidecar's, in subfolders too.
  for (const char *name : {"a.nef", "a.nef-x.nef", "a-b.nef", "sub/a.nef", "sub/a.nef-x.nef", "sub-b/a.nef"})
    dir.file(name);
  // Two edits show that a sidecar was read; a photo without one has a single default edit. Since
  // '-' is below '.', the order is a.nef, a.nef-x.nef, a.nef.pma: a sidecar need not follow its
  // photo directly.
  const char *two_edits = R"({"edits": [{"rating": 5}, {"rating": 1}]})";
  for (const char *name : {"a.nef.pma", "a-b.nef.pma", "sub/a.nef-x.nef.pma", "sub-b/a.nef.pma"}) dir.text(name, two_edits);
  EditSequence seq(dir.path, true, false, {});
  ASSERT_TRUE(seq.rescan_directory(&js).has_value());
  for (const char *name : {"a.nef", "a-b.nef", "sub/a.nef-x.nef", "sub-b/a.nef"})
    EXPECT_EQ(seq.find_photo(dir.path / name)->edits.size(), 2u) << name;
  // Each of these has a namesake in another folder with a sidecar, so matching by file name alone
  // would give them two edits.
  for (const char *name : {"a.nef-x.nef", "sub/a.nef"}) EXPECT_EQ(seq.find_photo(dir.path / name)->edits.size(), 1u) << name;
}

TEST_F(EditSequenceScanTest, RescanCarriesOverPhotosStillThereAndGivesBackTheOthers) {
  const auto a = dir.file("a.nef"), b = dir.file("b.nef"), c = dir.file("c.nef");
  EditSequence seq(dir.path, false, false, {});
  ASSERT_TRUE(seq.rescan_directory(&js).has_value());
  std::vector<std::shared_ptr<Photo>> before = seq.photos;
  std::weak_ptr<Photo> gone = before[2];
  std::weak_ptr<Edit> gone_edit = before[2]->edits[0];
  // In memory the edit is newer than any sidecar: a rescan must not reread it.
  before[0]->edits[0]->rating = 3;
  // Disk and memory now disagree: the file has two edits and a first rating of 1, memory has one
  // edit rated 3. The checks below can tell which was kept.
  dir.text("a.nef.pma", R"({"edits": [{"rating": 1}, {"rating": 2}]})");

  std::filesystem::remove(c);
  dir.file("d.nef");
  dir.file("b2.nef", 100);  // too small: not a photo
  pm_test::LogCapture log(log::pm());
  corvane::Result<std::vector<std::shared_ptr<Photo>>> r = seq.rescan_directory(&js);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(log.contains("Reloaded directory: number of matches with original photos: 2"));
  EXPECT_EQ(names_of(seq), (std::vector<std::string>{"a.nef", "b.nef", "d.nef"}));
  EXPECT_EQ(seq.photos[0], before[0]);
  EXPECT_EQ(seq.photos[1], before[1]);
  EXPECT_EQ(seq.photos[0]->edits.size(), 1u);
  EXPECT_EQ(seq.photos[0]->edits[0]->rating, 3);
  // The returned list runs parallel to the old one: a null marks a photo carried over, a pointer
  // one that was dropped. Here that is null, null, c.nef.
  ASSERT_EQ(r.value().size(), 3u);
  EXPECT_EQ(r.value()[0], nullptr);
  EXPECT_EQ(r.value()[1], nullptr);
  EXPECT_EQ(r.value()[2], before[2]);
  EXPECT_EQ(seq.edits.size(), 3u);
  EXPECT_EQ(seq.filtered.size(), 3u);

  // Once announced, the dropped photo lets go of its edits, and both are freed.
  std::vector<std::shared_ptr<Photo>> dropped = std::move(r).value();
  // The test's own references must go too, or nothing could expire.
  before.clear();
  // The photo and its edit own each other, so clearing the list alone would leave both alive;
  // release_photos breaks the cycle.
  release_photos(dropped);
  dropped.clear();
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(gone_edit.expired());
}

TEST_F(EditSequenceScanTest, EndingTheSequenceFreesPhotosEditsAndProviders) {
  dir.file("a.nef");
  dir.file("b.nef");
  dir.file("sub/c.nef");
  auto provider_owner = std::make_shared<int>(0);
  std::vector<std::pair<std::filesystem::path, int32_t>> calls;
  // Each provider made here shares ownership with provider_owner through the aliasing constructor,
  // so the use count is one plus the provider references still held. The lambda captures by
  // reference and adds none.
  auto factory = [&](const std::filesystem::path &folder, int32_t count) {
    calls.emplace_back(folder, count);
    // Never dereferenced: only its lifetime is watched.
    return std::shared_ptr<ThumbnailProvider>(provider_owner, reinterpret_cast<ThumbnailProvider *>(provider_owner.get()));
  };
  std::weak_ptr<Photo> photo;
  std::weak_ptr<Edit> edit;
  {
    auto seq = std::make_shared<EditSequence>(dir.path, true, false, factory);
    ASSERT_TRUE(seq->rescan_directory(&js).has_value());
    ASSERT_EQ(calls.size(), 2u);  // one per folder, for the photos in it
    EXPECT_EQ(calls[0], std::make_pair(dir.path, int32_t(2)));
    EXPECT_EQ(calls[1], std::make_pair(dir.path / "sub", int32_t(1)));
    for (const auto &p : seq->photos) EXPECT_NE(p->thumbnail_provider, nullptr);
    photo = seq->photos[0];
    edit = seq->photos[0]->edits[0];
  }
  // release_photos is not called here: the end of the sequence alone must undo the cycles.
  EXPECT_TRUE(photo.expired());
  EXPECT_TRUE(edit.expired());
  EXPECT_EQ(provider_owner.use_count(), 1);
}

// Edits without files, for the filter.
std::shared_ptr<Edit> edit_of(int8_t rating, bool rejected) {
  auto photo = std::make_shared<Photo>("/nowhere/x.nef");
  auto edit = std::make_shared<Edit>(photo);
  edit->rating = rating;
  edit->rejected = rejected;
  // An Edit does not add itself to its photo, so it is done here. That closes an ownership cycle:
  // both stay alive until the photo's edits are cleared.
  photo->edits.push_back(edit);
  return edit;
}

TEST(EditSequenceFilter, RejectedFlagsAndRatingMask) {
  struct Case {
    uint8_t flags;
    uint32_t mask;
    int8_t rating;
    bool rejected, passes;
  };
  // Flag 1 lets rejected edits through and flag 2 the others; 0 lets none through. Bit r of the
  // mask admits rating r: 0x38 has bits 3, 4 and 5, so rating 2 fails and 3 passes. A rating of -1
  // counts as 0, hence it passes mask 0x01 and fails 0x3e. An edit is visible only if flags and
  // mask both admit it.
  const Case cases[] = {
      {3, 63, 0, false, true},  {3, 63, 5, true, true},    {1, 63, 3, false, false}, {1, 63, 3, true, true},
      {2, 63, 3, true, false},  {2, 63, 3, false, true},   {0, 63, 3, false, false}, {3, 0x38, 2, false, false},
      {3, 0x38, 3, false, true}, {3, 0x38, 5, false, true}, {3, 0x01, -1, false, true}, {3, 0x3e, -1, false, false},
      {3, 0x20, 5, true, true},  {3, 0xffffffff, 7, false, true},
  };
  EditSequence seq("/nowhere", false, false, {});
  for (const Case &c : cases) {
    seq.filter_flags = c.flags;
    seq.filter_rating_mask = c.mask;
    const auto e = edit_of(c.rating, c.rejected);
    EXPECT_EQ(seq.passes_filter(*e), c.passes)
        << "flags " << int(c.flags) << " mask " << c.mask << " rating " << int(c.rating) << " rejected " << c.rejected;
    // Breaks the cycle edit_of made, so the pair is freed when e goes.
    e->photo->edits.clear();
  }
}

TEST(EditSequenceFilter, UpdateFilteredMapsTrackedIndicesToTheNearestVisibleEdit) {
  EditSequence seq("/nowhere", false, false, {});
  for (int8_t r : {1, 2, 3, 4, 5, 2}) {
    const auto e = edit_of(r, false);
    seq.photos.push_back(e->photo);
    seq.edits.push_back(e);
  }
  seq.update_filtered();
  ASSERT_EQ(seq.filtered, seq.edits);
  EXPECT_EQ(seq.index_of(seq.edits[4]), 4);

  // Ratings 3 and up: e2, e3, e4 stay.
  seq.filter_rating_mask = 0x38;
  std::vector<int> tracked = {3, 0, 5, -1, 4, 17};
  // Tracked values index the filtered list as it stood before the call, so they have to be
  // resolved against the old list. Old index 3 is e3, which now sits at 1.
  seq.update_filtered(tracked);
  EXPECT_EQ(seq.filtered, (std::vector<std::shared_ptr<Edit>>{seq.edits[2], seq.edits[3], seq.edits[4]}));
  // e3 still passes; e0 gives the next passing e2; e5 has none after it: the last index;
  // negative stays; e4 passes; an index past the old list has no edit: the last index.
  EXPECT_EQ(tracked, (std::vector<int>{1, 0, 2, -1, 2, 2}));
  EXPECT_EQ(seq.index_of(seq.edits[0]), -1);
  EXPECT_EQ(seq.index_of(nullptr), -1);

  // Nothing passes: -1.
  std::vector<int> none = {0, 2};
  // Flag 1 admits only rejected edits, and there are none here.
  seq.filter_flags = 1;
  seq.update_filtered(none);
  EXPECT_TRUE(seq.filtered.empty());
  EXPECT_EQ(none, (std::vector<int>{-1, -1}));
}

}  // namespace
}  // namespace pelmora::photo
