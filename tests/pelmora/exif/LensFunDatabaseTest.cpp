// Loading the lens database: order, undeclared mounts, errors, and Debian's whole database.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>

#include "LensFunFixture.h"
#include "pelmora/exif/LensFunDatabase.h"
#include "pelmora/logging.h"
#include "support/log_capture.h"

namespace pelmora {
namespace {

TEST(LoadLensfunDatabase, ReadsSortedFilesAndCreatesUndeclaredMounts) {
  const auto dir = pm_test::scratch_folder("lensdb");
  pm_test::write_fixture_database(dir);
  pm_test::write_text(dir / "notes.txt", "not a database");
  pm_test::LogCapture log(log::pm());
  corvane::Result<LensFunDatabase> loaded = load_lensfun_database(dir);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const LensFunDatabase &db = loaded.value();

  // a.xml first: its lenses, then b.xml's mounts and cameras.
  ASSERT_EQ(db.lenses.size(), 4u);
  EXPECT_EQ(db.lenses[0].model, "Canon EF-S 18-55mm f/3.5-5.6");
  EXPECT_EQ(db.lenses[3].model, "fixed lens");
  ASSERT_EQ(db.makers.size(), 2u);
  EXPECT_EQ(db.makers[0], "Canon");
  EXPECT_EQ(db.makers[1], "Sigma");
  ASSERT_EQ(db.cameras.size(), 2u);
  EXPECT_EQ(db.cameras[0].model, "Canon EOS 30D");
  ASSERT_EQ(db.cameras[0].model_alternatives.size(), 1u);
  EXPECT_FLOAT_EQ(db.cameras[0].crop_factor, 1.6f);

  const LensFunMount *efs = db.find_mount("Test EF-S"), *fixed = db.find_mount("fixedS1"),
                     *nikon = db.find_mount("Nikon F");
  ASSERT_TRUE(efs && fixed && nikon);
  EXPECT_TRUE(efs->declared);
  EXPECT_FALSE(fixed->declared);
  EXPECT_FALSE(nikon->declared);
  ASSERT_EQ(efs->compat.size(), 1u);
  EXPECT_EQ(efs->compat[0], db.find_mount("Test EF"));
  EXPECT_EQ(db.cameras[0].mount, efs);
  EXPECT_EQ(db.lenses[0].mounts[0], efs);  // the lens's mount is the declared record, not a copy

  const LensFunLens &kit = db.lenses[0];
  EXPECT_EQ(kit.num_distortion(), 4u);
  EXPECT_EQ(kit.num_tca(), 2u);
  EXPECT_EQ(kit.num_vignetting(), 3u);
  EXPECT_FLOAT_EQ(kit.min_focal, 18);  // from the name
  EXPECT_FLOAT_EQ(kit.max_focal, 55);
  EXPECT_FLOAT_EQ(kit.min_aperture, 3.5f);
  EXPECT_FLOAT_EQ(kit.tca[1].terms[2], 0.0f);  // unset terms take their defaults
  EXPECT_FLOAT_EQ(kit.tca[1].terms[0], 1.0001f);
  EXPECT_FLOAT_EQ(db.lenses[3].aspect_ratio, 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(db.lenses[2].aspect_ratio, 1.5f);

  const std::vector<std::string> lines = log.texts(spdlog::level::info);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], fmt::format("Loaded Lensfun database with 2 makers, 4 mounts, 2 cameras, 4 lenses. Buffer "
                                  "usage: {} bytes.",
                                  db.buffer_usage()));
  std::filesystem::remove_all(dir);
}

TEST(LoadLensfunDatabase, ErrorsAreReturnedNeverThrown) {
  const auto dir = pm_test::scratch_folder("lensdb-bad");
  pm_test::write_fixture_database(dir);
  pm_test::write_text(dir / "c.xml", "<lensdatabase><lens><model>cut off");
  const auto empty = pm_test::scratch_folder("lensdb-empty");
  const auto many = pm_test::scratch_folder("lensdb-makers");
  std::string makers = "<lensdatabase>";
  for (int i = 0; i < 256; ++i) makers += fmt::format("<camera><maker>M{}</maker><model>C</model></camera>", i);
  pm_test::write_text(many / "m.xml", makers + "</lensdatabase>");

  struct Case {
    std::filesystem::path folder;
    std::string reason;  // its start
  };
  const Case cases[] = {
      {dir, "Start-end tags mismatch"},
      {dir / "missing", "cannot read folder"},
      {empty, "no .xml file in"},
      {many, "too many makers"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder.string());
    corvane::Result<LensFunDatabase> r = load_lensfun_database(c.folder);
    ASSERT_FALSE(r.has_value());
    EXPECT_STREQ(r.error().category, "lensfun");
    EXPECT_EQ(r.error().message, "Failed to load and parse LensFun database");
    EXPECT_TRUE(r.error().reason.starts_with(c.reason)) << r.error().reason;
  }
  for (const auto &d : {dir, empty, many}) std::filesystem::remove_all(d);
}

TEST(LoadLensfunDatabase, DebiansDatabaseLoadsWhole) {
  const std::filesystem::path folder = pm_test::debian_database();
  if (folder.empty()) GTEST_SKIP() << "Debian's lensfun data is not installed";
  pm_test::LogCapture log(log::pm());
  corvane::Result<LensFunDatabase> loaded = load_lensfun_database(folder);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const LensFunDatabase &db = loaded.value();

  // Counted again through XPath, independently of the loader.
  size_t cameras = 0, lenses = 0;
  std::set<std::string> makers, mounts, declared;
  for (const auto &f : std::filesystem::directory_iterator(folder)) {
    if (f.path().extension() != ".xml") continue;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(f.path().c_str()));
    cameras += doc.select_nodes("/lensdatabase/camera").size();
    lenses += doc.select_nodes("/lensdatabase/lens").size();
    for (const auto &n : doc.select_nodes("/lensdatabase/*/maker[not(@lang)]")) makers.insert(n.node().child_value());
    for (const auto &n : doc.select_nodes("/lensdatabase/mount/name[not(@lang)]")) declared.insert(n.node().child_value());
    for (const char *q : {"/lensdatabase/mount/name[not(@lang)]", "/lensdatabase/mount/compat", "/lensdatabase/lens/mount",
                          "/lensdatabase/camera/mount"})
      for (const auto &n : doc.select_nodes(q)) mounts.insert(n.node().child_value());
  }
  EXPECT_EQ(db.cameras.size(), cameras);
  EXPECT_EQ(db.lenses.size(), lenses);
  EXPECT_EQ(db.makers.size(), makers.size());
  EXPECT_EQ(db.mounts.size(), mounts.size());
  size_t undeclared = 0;
  for (const LensFunMount &m : db.mounts) undeclared += !m.declared;
  EXPECT_EQ(undeclared, mounts.size() - declared.size());
  EXPECT_GT(undeclared, 100u);
  for (const LensFunLens &l : db.lenses) {
    EXPECT_LE(l.maker_count, 4);
    EXPECT_GE(l.mount_count, 1) << l.model;
  }
  const std::vector<std::string> lines = log.texts(spdlog::level::info);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], fmt::format("Loaded Lensfun database with {} makers, {} mounts, {} cameras, {} lenses. Buffer "
                                  "usage: {} bytes.",
                                  makers.size(), mounts.size(), cameras, lenses, db.buffer_usage()));
}

}  // namespace
}  // namespace pelmora
