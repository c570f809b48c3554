// The lens browser's filters, the candidate rows and the stored lens.
#include "pelmora/ui/develop/LensChoosers.h"

#include <gtest/gtest.h>

namespace pelmora::ui::components {
namespace {

// Runs the lens choosers against a small hand-built database of two mounts, three makers, three
// lenses and one camera. The mount list is filled first; populate_lens_choosers then rebuilds the
// maker and model lists to suit the chosen mount and maker. Mount and lens entries carry the
// address of their record as user id, which is how a selection is matched to the database. After a
// lookup the candidates are shown as long as the stored lens is among them, otherwise the full
// browser opens.
struct LensDb : ::testing::Test {
  LensFunDatabase db;
  LensFunMount *ef, *fx;
  uint16_t canon, sigma, fuji;
  LensDb() {
    ef = db.mount_named("EF");
    fx = db.mount_named("X");
    canon = db.maker_named("Canon").value();
    sigma = db.maker_named("Sigma").value();
    fuji = db.maker_named("Fujifilm").value();
    add_lens(canon, "EF 50mm f/1.8", {ef});
    add_lens(sigma, "30mm F1.4 DC", {ef, fx});
    add_lens(fuji, "XF 35mm F2", {fx});
    LensFunCamera cam;
    cam.maker = canon;
    cam.model = db.intern("Canon EOS 30D");
    cam.crop_factor = 1.6f;
    cam.mount = ef;
    db.cameras.push_back(cam);
  }
  void add_lens(uint16_t maker, const char *model, std::initializer_list<const LensFunMount *> mounts) {
    LensFunLens l;
    l.makers[0] = maker;
    l.maker_count = 1;
    l.model = db.intern(model);
    for (const LensFunMount *m : mounts) l.mounts[l.mount_count++] = m;
    db.lenses.push_back(l);
  }
  std::vector<std::string> texts(const vunt::Combobox &box) {
    std::vector<std::string> out;
    for (const auto &e : box.entries) {
      auto *label = dynamic_cast<vunt::Label *>(e->item->children.empty() ? nullptr : e->item->children[0].get());
      out.push_back(label ? label->text() : "?");
    }
    return out;
  }
  AdjustmentsPanel panel;
};

TEST_F(LensDb, MountAndMakerFilterTheLists) {
  fill_mount_chooser(panel, &db);
  // One entry more than there are mounts; it remains even without a database.
  EXPECT_EQ(panel.m_lens_mount->entries.size(), 3u);
  populate_lens_choosers(panel, &db, false);
  EXPECT_EQ(panel.m_lens_maker->entries.size(), 4u);  // all, Canon, Sigma, Fujifilm
  EXPECT_EQ(panel.m_lens_model->entries.size(), 3u);

  ASSERT_TRUE(select_user_id(*panel.m_lens_maker, fuji));
  populate_lens_choosers(panel, &db, true);
  ASSERT_EQ(panel.m_lens_model->entries.size(), 1u);
  EXPECT_EQ(panel.m_lens_model->entries[0]->item->user_id, uint64_t(uintptr_t(&db.lenses[2])));

  // A mount without Fujifilm lenses drops the maker back to all makers.
  ASSERT_TRUE(select_user_id(*panel.m_lens_mount, uint64_t(uintptr_t(ef))));
  const bool gone = populate_lens_choosers(panel, &db, false);
  EXPECT_TRUE(gone);  // the chosen Fujifilm lens is not listed any more
  // uint64_t(-1) is the id of the all-makers entry. With no maker to filter by, the EF mount lists
  // the Canon and the Sigma lens, and the first of them becomes the selection.
  EXPECT_EQ(panel.m_lens_maker->selected_user_id(), uint64_t(-1));
  EXPECT_EQ(panel.m_lens_model->entries.size(), 2u);
  EXPECT_EQ(panel.m_lens_model->selected_user_id(), uint64_t(uintptr_t(&db.lenses[0])));
}

TEST_F(LensDb, WithoutADatabaseTheChoosersAreEmpty) {
  fill_mount_chooser(panel, nullptr);
  EXPECT_EQ(panel.m_lens_mount->entries.size(), 1u);
  // False, since no chosen lens was dropped from the list.
  EXPECT_FALSE(populate_lens_choosers(panel, nullptr, false));
  EXPECT_TRUE(panel.m_lens_model->empty());
  EXPECT_EQ(chosen_lens(panel), nullptr);
}

TEST_F(LensDb, GaugeAndCameraLabel) {
  EXPECT_FLOAT_EQ(lens_gauge({nullptr, nullptr, true, 0}), 1.0f);
  // With the last number at 0 the flag alone decides: true gives 1, false raises the divisor to
  // 51. With the flag true, a 10 raises the divisor to 1.5.
  EXPECT_FLOAT_EQ(lens_gauge({nullptr, nullptr, false, 0}), 1.0f / 51.0f);
  EXPECT_FLOAT_EQ(lens_gauge({nullptr, nullptr, true, 10}), 1.0f / 1.5f);
  EXPECT_EQ(camera_label_text(db, &db.cameras[0]), "\U000F0100 Canon EOS 30D  (\U000F019E Crop-Factor: 1.6)");
  // A crop factor of 1 drops the whole bracket from the label.
  db.cameras[0].crop_factor = 1;
  EXPECT_EQ(camera_label_text(db, &db.cameras[0]), "\U000F0100 Canon EOS 30D");
  EXPECT_EQ(camera_label_text(db, nullptr), "\U000F0100 Unknown camera");
}

TEST_F(LensDb, StoredLensAmongTheCandidatesKeepsTheSuggestions) {
  fill_mount_chooser(panel, &db);
  LensLookup lookup;
  lookup.camera = &db.cameras[0];
  lookup.mount = ef;
  lookup.candidates[0] = {&db.lenses[0], ef, true, 0};
  lookup.candidates[1] = {&db.lenses[1], ef, true, 12};
  lookup.candidate_count = 2;
  show_lens_lookup(panel, db, lookup, &db.lenses[1]);
  EXPECT_FALSE(panel.m_show_all_lenses->checked);
  EXPECT_EQ(chosen_lens(panel), &db.lenses[1]);
  EXPECT_FALSE(panel.m_lens_icon->muted);

  // Not among them: the browser shows it.
  lookup.candidate_count = 1;
  // candidates[1] still holds this lens, but a count of 1 puts it out of reach, so the panel
  // switches to the full browser.
  show_lens_lookup(panel, db, lookup, &db.lenses[1]);
  EXPECT_TRUE(panel.m_show_all_lenses->checked);
  EXPECT_EQ(chosen_lens(panel), &db.lenses[1]);
}

TEST_F(LensDb, StoredLensOutsideTheChosenMountStaysUnchosen) {
  fill_mount_chooser(panel, &db);
  LensLookup lookup;
  lookup.candidates[0] = {&db.lenses[0], ef, true, 0};
  lookup.candidate_count = 1;
  EXPECT_NO_THROW(show_lens_lookup(panel, db, lookup, &db.lenses[2]));  // an X-mount lens
  // lenses[2] fits the X mount alone while the candidate sits on EF; the browser opens, but no
  // other lens is chosen in its place.
  EXPECT_TRUE(panel.m_show_all_lenses->checked);
  EXPECT_EQ(chosen_lens(panel), nullptr);
  EXPECT_TRUE(panel.m_lens_icon->muted);
}

TEST_F(LensDb, StoredLensByExactNames) {
  EXPECT_EQ(find_stored_lens(db, "Sigma", "30mm F1.4 DC"), &db.lenses[1]);
  EXPECT_EQ(find_stored_lens(db, "Nobody", "30mm F1.4 DC"), &db.lenses[1]);  // unknown maker: any
  // A known but different maker is no match; the fallback to any maker applies to unknown names.
  EXPECT_EQ(find_stored_lens(db, "Canon", "30mm F1.4 DC"), nullptr);
  EXPECT_EQ(find_stored_lens(db, "Sigma", "30mm f1.4 dc"), nullptr);
  EXPECT_EQ(find_stored_lens(db, "Sigma", ""), nullptr);
}

}  // namespace
}  // namespace pelmora::ui::components
