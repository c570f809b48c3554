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
  EXPECT_EQ(l.candidates[1].distance, 1);  // one word more: "IS"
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

// One name, several records: the crop factor, the lens maker and the apertures decide.
TEST_F(LensLookupTest, CropFactorMakerAndApertureChooseAmongEqualNames) {
  LensFunDatabase db;
  LensFunMount *m = db.mount_named("M");
  m->declared = true;
  const uint16_t x = db.maker_named("X").value(), y = db.maker_named("Y").value();
  for (const auto &[model, crop] : {std::pair{"Full", 1.0f}, {"Small", 1.6f}}) {
    LensFunCamera c;
    c.maker = x;
    c.model = db.intern(model);
    c.crop_factor = crop;
    c.mount = m;
    db.cameras.push_back(c);
  }
  auto add = [&](uint16_t maker, const char *model, float crop) {
    LensFunLens lens;
    lens.makers[0] = maker;
    lens.maker_count = 1;
    lens.model = db.intern(model);
    lens.mounts[0] = m;
    lens.mount_count = 1;
    lens.crop_factor = crop;
    db.lenses.push_back(lens);
  };
  add(x, "X 50mm f/1.8", 1.6f);  // first in the database: an APS-C calibration
  add(x, "X 50mm f/1.8", 1.0f);
  add(y, "Y 50mm f/1.8", 1.0f);
  add(x, "X 50mm f/1.4", 1.0f);

  struct Case {
    const char *camera, *lens_make, *lens;
    size_t want;
  };
  const Case cases[] = {
      {"Full", "", "50mm f/1.8", 1},     // a full-frame body gets the full-frame calibration
      {"Small", "", "50mm f/1.8", 0},    // the calibration made on the camera's sensor size
      {"Full", "Y", "50mm F1.8", 2},     // the record's lens maker
      {"Full", "", "Y 50mm f/1.8", 2},   // a maker's name in the lens name
      {"Full", "", "X 50mm F1.4", 3},    // the aperture, however it is written
      {"Full", "", "X50mm f/1.8", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.camera << " / " << c.lens_make << " / " << c.lens);
    taglore::ExifData d = record("X", c.camera, c.lens);
    if (*c.lens_make) d.store(std::string_view(c.lens_make), d.lens_make);
    const LensLookup l = match_lens(db, d);
    ASSERT_NE(l.camera, nullptr);
    ASSERT_GT(l.candidate_count, 0);
    EXPECT_EQ(l.candidates[0].lens, &db.lenses[c.want]);
  }
  // For the full-frame body the APS-C calibration comes even after the other maker's lens and
  // the other aperture.
  const LensLookup full = match_lens(db, record("X", "Full", "50mm f/1.8"));
  ASSERT_EQ(full.candidate_count, 4);
  const int want[] = {0, 1, 20, 25};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(full.candidates[i].distance, want[i]) << i;
  EXPECT_EQ(full.candidates[3].lens, &db.lenses[0]);
}

}  // namespace
}  // namespace pelmora
