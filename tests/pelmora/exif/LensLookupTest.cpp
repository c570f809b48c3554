// Matching a record's camera and lens in the lens database.
#include <gtest/gtest.h>

#include "LensFunFixture.h"
#include "pelmora/exif/LensLookup.h"

namespace pelmora {
namespace {

class LensLookupTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto dir = pm_test::scratch_folder("lookup");
    pm_test::write_fixture_database(dir);
    db = new LensFunDatabase(std::move(load_lensfun_database(dir).value()));
    std::filesystem::remove_all(dir);
  }
  static void TearDownTestSuite() { delete db; }

  static taglore::ExifData record(std::string_view make, std::string_view model, std::string_view lens) {
    taglore::ExifData d;
    d.store(make, d.make);
    d.store(model, d.model);
    if (!lens.empty()) d.store(lens, d.lens_model);
    return d;
  }
  static inline LensFunDatabase *db = nullptr;
};

TEST_F(LensLookupTest, CameraByNormalisedMakerAndModel) {
  for (auto [make, model] : {std::pair{"Canon", "Canon EOS 30D"}, {"CANON", "canon eos  30d"}, {"Canon", "EOS 30D"}}) {
    const LensLookup l = match_lens(*db, record(make, model, ""));
    EXPECT_EQ(l.camera, &db->cameras[0]) << make << " / " << model;
    EXPECT_EQ(l.mount, db->find_mount("Test EF-S"));
  }
  EXPECT_EQ(match_lens(*db, record("Canon", "EOS 40D", "")).camera, nullptr);
  EXPECT_EQ(match_lens(*db, record("Nikon", "EOS 30D", "")).camera, nullptr);
}

TEST_F(LensLookupTest, LensesRankedByNameAndMount) {
  const LensLookup l = match_lens(*db, record("Canon", "Canon EOS 30D", "EF-S18-55mm f/3.5-5.6"));
  ASSERT_EQ(l.candidate_count, db->lenses.size());
  EXPECT_EQ(l.candidates[0].lens, &db->lenses[0]);
  EXPECT_EQ(l.candidates[0].distance, 0);  // case, blanks and the maker's name do not count
  EXPECT_TRUE(l.candidates[0].mount_matched);
  EXPECT_EQ(l.candidates[1].lens, &db->lenses[1]);
  EXPECT_EQ(l.candidates[1].distance, 2);
  // The Sigma fits through the compatible mount; the compact's lens does not fit.
  const LensCandidate *sigma = nullptr, *compact = nullptr;
  for (uint8_t i = 0; i < l.candidate_count; ++i) {
    if (l.candidates[i].lens == &db->lenses[2]) sigma = &l.candidates[i];
    if (l.candidates[i].lens == &db->lenses[3]) compact = &l.candidates[i];
  }
  ASSERT_TRUE(sigma && compact);
  EXPECT_TRUE(sigma->mount_matched);
  EXPECT_EQ(sigma->mount, db->find_mount("Test EF"));
  EXPECT_FALSE(compact->mount_matched);
  EXPECT_EQ(l.candidates[3].lens, &db->lenses[3]);  // last: the mount penalty outweighs names
}

TEST_F(LensLookupTest, AFixedLensCompactNeedsNoLensName) {
  const LensLookup l = match_lens(*db, record("Canon", "PowerShot S1", ""));
  ASSERT_NE(l.camera, nullptr);
  ASSERT_EQ(l.candidate_count, 1);
  EXPECT_EQ(l.candidates[0].lens, &db->lenses[3]);
  EXPECT_EQ(l.candidates[0].distance, 0);
  EXPECT_TRUE(l.candidates[0].mount_matched);
  // An interchangeable mount without a lens name suggests nothing.
  EXPECT_EQ(match_lens(*db, record("Canon", "EOS 30D", "")).candidate_count, 0);
}

TEST_F(LensLookupTest, AtMostSixteenCandidatesInDatabaseOrderOnTies) {
  LensFunDatabase many;
  LensFunMount *m = many.mount_named("M");
  const uint16_t maker = many.maker_named("X").value();
  for (int i = 0; i < 40; ++i) {
    LensFunLens lens;
    lens.makers[0] = maker;
    lens.maker_count = 1;
    lens.model = many.intern("Lens " + std::to_string(i % 2));
    lens.mounts[0] = m;
    lens.mount_count = 1;
    many.lenses.push_back(lens);
  }
  const LensLookup l = match_lens(many, record("X", "Y", "Lens 1"));
  ASSERT_EQ(l.candidate_count, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(l.candidates[size_t(i)].lens, &many.lenses[size_t(2 * i + 1)]);
}

TEST(EditDistance, Table) {
  EXPECT_EQ(edit_distance("", ""), 0);
  EXPECT_EQ(edit_distance("abc", ""), 3);
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3);
  EXPECT_EQ(edit_distance("ef-s18-55mm", "ef-s18-55mmis"), 2);
}

}  // namespace
}  // namespace pelmora
