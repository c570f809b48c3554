// Loading the lens database: order, undeclared mounts, errors, refused values, repeated
// calibrations, and Debian's whole database.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>

#include "LensFunFixture.h"
#include "pelmora/exif/LensFunDatabase.h"
#include "pelmora/logging.h"
#include "support/log_capture.h"

namespace pelmora {
namespace {

// Loads whole folders through load_lensfun_database and checks the records, the returned errors
// and the log lines. Most tests write their XML into a scratch folder, start a log capture before
// the load if they check messages, and remove the folder at the end. The last test instead reads
// Debian's data, when installed, and compares the loader's counts with a second count made by
// XPath. Expected positions in the lists follow from files being read in name order and elements
// in document order.
TEST(LoadLensfunDatabase, ReadsSortedFilesAndCreatesUndeclaredMounts) {
  const auto dir = pm_test::scratch_folder("lensdb");
  pm_test::write_fixture_database(dir);
  // This text is not XML, so the load would fail if files without the .xml extension were parsed
  // too.
  pm_test::write_text(dir / "notes.txt", "not a database");
  pm_test::LogCapture log(log::pm());
  corvane::Result<LensFunDatabase> loaded = load_lensfun_database(dir);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const LensFunDatabase &db = loaded.value();

  // a.xml first: its lenses, then b.xml's mounts and cameras.
  ASSERT_EQ(db.lenses.size(), 4u);
  EXPECT_EQ(db.lenses[0].model, "Canon EF-S 18-55mm f/3.5-5.6");
  EXPECT_EQ(db.lenses[3].model, "fixed lens");
  // Several lenses and cameras name Canon, yet it is stored once.
  ASSERT_EQ(db.makers.size(), 2u);
  EXPECT_EQ(db.makers[0], "Canon");
  EXPECT_EQ(db.makers[1], "Sigma");
  ASSERT_EQ(db.cameras.size(), 2u);
  EXPECT_EQ(db.cameras[0].model, "Canon EOS 30D");
  // The second <model>, the one with a lang attribute, becomes an alternative name and does not
  // replace the main one.
  ASSERT_EQ(db.cameras[0].model_alternatives.size(), 1u);
  EXPECT_FLOAT_EQ(db.cameras[0].crop_factor, 1.6f);

  // "fixedS1" and "Nikon F" are named only by lenses and a camera, so the loader has to create
  // them. "Test EF-S" is first met in a.xml through a lens and declared later in b.xml.
  const LensFunMount *efs = db.find_mount("Test EF-S"), *fixed = db.find_mount("fixedS1"),
                     *nikon = db.find_mount("Nikon F");
  ASSERT_TRUE(efs && fixed && nikon);
  EXPECT_TRUE(efs->declared);
  EXPECT_FALSE(fixed->declared);
  EXPECT_FALSE(nikon->declared);
  ASSERT_EQ(efs->compat.size(), 1u);
  // "Test EF-S" names this mount as compatible before the file declares it, and the pointer must
  // still lead to the one record of that name.
  EXPECT_EQ(efs->compat[0], db.find_mount("Test EF"));
  EXPECT_EQ(db.cameras[0].mount, efs);
  EXPECT_EQ(db.lenses[0].mounts[0], efs);  // the lens's mount is the declared record, not a copy

  const LensFunLens &kit = db.lenses[0];
  EXPECT_EQ(kit.num_distortion(), 4u);
  EXPECT_EQ(kit.num_tca(), 2u);
  EXPECT_EQ(kit.num_vignetting(), 3u);
  // The fixture gives this lens no <focal> or <aperture> element, so the ranges can only come from
  // "18-55mm f/3.5-5.6".
  EXPECT_FLOAT_EQ(kit.min_focal, 18);  // from the name
  EXPECT_FLOAT_EQ(kit.max_focal, 55);
  EXPECT_FLOAT_EQ(kit.min_aperture, 3.5f);
  EXPECT_FLOAT_EQ(kit.tca[1].terms[2], 0.0f);  // unset terms take their defaults
  EXPECT_FLOAT_EQ(kit.tca[1].terms[0], 1.0001f);
  EXPECT_FLOAT_EQ(db.lenses[3].aspect_ratio, 4.0f / 3.0f);
  // Written as "3:2" in the fixture; the loader stores the quotient.
  EXPECT_FLOAT_EQ(db.lenses[2].aspect_ratio, 1.5f);

  const std::vector<std::string> lines = log.texts(spdlog::level::info);
  // One summary line per load, not one per file. The four mounts are the two declared ones and the
  // two created for undeclared names.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], fmt::format("Loaded Lensfun database with 2 makers, 4 mounts, 2 cameras, 4 lenses. Buffer "
                                  "usage: {} bytes.",
                                  db.buffer_usage()));
  std::filesystem::remove_all(dir);
}

TEST(LoadLensfunDatabase, ErrorsAreReturnedNeverThrown) {
  const auto dir = pm_test::scratch_folder("lensdb-bad");
  pm_test::write_fixture_database(dir);
  // Sorted last, so a.xml and b.xml have already been read when this one fails. One broken file
  // still fails the whole load, and no partial database comes back.
  pm_test::write_text(dir / "c.xml", "<lensdatabase><lens><model>cut off");
  const auto empty = pm_test::scratch_folder("lensdb-empty");
  const auto many = pm_test::scratch_folder("lensdb-makers");
  std::string makers = "<lensdatabase>";
  // 256 different names, as equal ones would be merged and never reach the limit on makers.
  for (int i = 0; i < 256; ++i) makers += fmt::format("<camera><maker>M{}</maker><model>C</model></camera>", i);
  pm_test::write_text(many / "m.xml", makers + "</lensdatabase>");

  struct Case {
    std::filesystem::path folder;
    // Only the start is compared, since the rest may hold details such as a path.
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
    // Category and message are the same for each failure; only the reason tells them apart.
    EXPECT_STREQ(r.error().category, "lensfun");
    EXPECT_EQ(r.error().message, "Failed to load and parse LensFun database");
    EXPECT_TRUE(r.error().reason.starts_with(c.reason)) << r.error().reason;
  }
  for (const auto &d : {dir, empty, many}) std::filesystem::remove_all(d);
}

// "nan" or "inf" in one calibration turned every frame black: such values are refused,
// with the file and line, and the rest of the file is read.
TEST(LoadLensfunDatabase, UnusableNumbersAreRefusedWithTheirFileAndLine) {
  const auto dir = pm_test::scratch_folder("lensdb-nan");
  pm_test::write_text(dir / "bad.xml", R"(<lensdatabase version="1">
    <camera><maker>X</maker><model>Cam</model><mount>M</mount>
        <cropfactor>nan</cropfactor></camera>
    <lens><maker>X</maker><model>X 50mm f/1.8</model><mount>M</mount>
        <cropfactor>1.5</cropfactor><aspect-ratio>inf:2</aspect-ratio><focal min="0" max="50"/>
        <calibration>
            <distortion model="poly3" focal="50" k1="nan"/>
            <distortion model="ptlens" focal="35" a="0.01" b="-inf" c="0"/>
            <distortion model="poly3" focal="70" k1="-0.01"/>
            <tca model="poly3" focal="1e999" vr="1" vb="1"/>
            <vignetting model="pa" focal="50" aperture="0" distance="10" k1="-0.3" k2="0" k3="0"/>
            <vignetting model="pa" focal="50" aperture="2" distance="10" k1="-0.3" k2="0" k3="infinity"/>
            <vignetting model="pa" focal="50" aperture="4" distance="10" k1="-0.2" k2="0" k3="0"/>
            <vignetting model="pa" focal="50" aperture="8" distance="10" k1="0x1p3" k2="0" k3="0"/>
        </calibration></lens>
</lensdatabase>)");
  pm_test::LogCapture log(log::pm());
  corvane::Result<LensFunDatabase> loaded = load_lensfun_database(dir);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const LensFunDatabase &db = loaded.value();
  ASSERT_EQ(db.cameras.size(), 1u);
  EXPECT_FLOAT_EQ(db.cameras[0].crop_factor, 1.0f);  // as if it were not there
  ASSERT_EQ(db.lenses.size(), 1u);
  const LensFunLens &lens = db.lenses[0];
  // "inf:2" was refused, which leaves the default of 3:2.
  EXPECT_FLOAT_EQ(lens.aspect_ratio, 1.5f);
  // The refused min="0" leaves the lower end open.
  EXPECT_FLOAT_EQ(lens.min_focal, 50);  // from the name
  // One bad number drops its whole calibration: the ptlens entry at 35 had good a and c terms but
  // is gone because of b. Only the entry at 70 is left.
  ASSERT_EQ(lens.num_distortion(), 1u);
  EXPECT_FLOAT_EQ(lens.distortion[0].focal, 70);
  // 1e999 is too large for a floating-point number and is refused like a written infinity.
  EXPECT_EQ(lens.num_tca(), 0u);
  ASSERT_EQ(lens.num_vignetting(), 1u);
  // The entries at f/0, f/2 and f/8 each hold a refused value. Zero is fine as a k2 or k3 term but
  // not as an aperture.
  EXPECT_FLOAT_EQ(lens.vignetting[0].aperture, 4);

  const std::string file = (dir / "bad.xml").string();
  // In file order, which is also the order of the warnings. For the aspect ratio just the bad
  // half, "inf", is quoted. The hexadecimal "0x1p3" is refused although C's own number parsing
  // would take it.
  const std::pair<int, const char *> refused[] = {
      {3, "<cropfactor> \"nan\""},     {5, "<aspect-ratio> \"inf\""},       {5, "<focal min> \"0\""},
      {7, "<distortion k1> \"nan\""},  {8, "<distortion b> \"-inf\""},      {10, "<tca focal> \"1e999\""},
      {11, "<vignetting aperture> \"0\""}, {12, "<vignetting k3> \"infinity\""}, {14, "<vignetting k1> \"0x1p3\""},
  };
  const std::vector<std::string> warnings = log.texts(spdlog::level::warn);
  // An exact count, so a warning about one of the good values would fail the test as well.
  ASSERT_EQ(warnings.size(), std::size(refused));
  for (size_t i = 0; i < warnings.size(); ++i)
    EXPECT_EQ(warnings[i], fmt::format("Lens database {}:{}: {} is not a usable number; ignored", file,
                                       refused[i].first, refused[i].second));
  std::filesystem::remove_all(dir);
}

// The database's own library reads a second calibration of one kind at the same settings
// over the first; so do we, in the first one's place.
TEST(LoadLensfunDatabase, ALaterCalibrationAtTheSameSettingsReplacesTheEarlier) {
  const auto dir = pm_test::scratch_folder("lensdb-twice");
  pm_test::write_text(dir / "twice.xml", R"(<lensdatabase version="1">
    <lens><maker>X</maker><model>X 18-55mm f/3.5-5.6</model><mount>M</mount><calibration>
        <distortion model="poly3" focal="18" k1="-0.01"/>
        <distortion model="poly3" focal="24" k1="-0.02"/>
        <distortion model="ptlens" focal="18" a="0.02" b="0" c="0"/>
        <distortion model="poly3" focal="18.5" k1="-0.03"/>
        <tca model="linear" focal="18" kr="1.001" kb="0.999"/>
        <tca model="poly3" focal="18" vr="1.003" vb="0.997"/>
        <vignetting model="pa" focal="18" aperture="4" distance="10" k1="-0.1" k2="0" k3="0"/>
        <vignetting model="pa" focal="18" aperture="4" distance="1000" k1="-0.2" k2="0" k3="0"/>
        <vignetting model="pa" focal="18" aperture="4" distance="10" k1="-0.3" k2="0" k3="0"/>
    </calibration></lens>
</lensdatabase>)");
  corvane::Result<LensFunDatabase> loaded = load_lensfun_database(dir);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const LensFunLens &lens = loaded.value().lenses.at(0);
  // Four entries give three nodes, since the third takes the place of the first at focal length
  // 18.
  ASSERT_EQ(lens.num_distortion(), 3u);
  // The model is not part of what makes two calibrations the same: a ptlens entry replaces a poly3
  // one, and it stays at index 0, ahead of 24.
  EXPECT_EQ(lens.distortion[0].model, DistortionCalibration::PTLENS);
  EXPECT_FLOAT_EQ(lens.distortion[0].terms[0], 0.02f);
  EXPECT_FLOAT_EQ(lens.distortion[1].focal, 24);
  EXPECT_FLOAT_EQ(lens.distortion[2].focal, 18.5f);  // another focal length, however near
  ASSERT_EQ(lens.num_tca(), 1u);
  EXPECT_EQ(lens.tca[0].model, TcaCalibration::POLY3);
  EXPECT_FLOAT_EQ(lens.tca[0].terms[0], 1.003f);
  // For vignetting the focal length, aperture and distance must all agree. The entry at distance
  // 1000 therefore stays, while -0.3 replaces -0.1 at distance 10.
  ASSERT_EQ(lens.num_vignetting(), 2u);
  EXPECT_FLOAT_EQ(lens.vignetting[0].terms[0], -0.3f);
  EXPECT_FLOAT_EQ(lens.vignetting[1].distance, 1000);
  std::filesystem::remove_all(dir);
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
  // Sets, because one name occurs in many places and the loader keeps it once.
  std::set<std::string> makers, mounts, declared;
  for (const auto &f : std::filesystem::directory_iterator(folder)) {
    if (f.path().extension() != ".xml") continue;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(f.path().c_str()));
    cameras += doc.select_nodes("/lensdatabase/camera").size();
    lenses += doc.select_nodes("/lensdatabase/lens").size();
    // Names with a lang attribute are translations and would inflate the count.
    for (const auto &n : doc.select_nodes("/lensdatabase/*/maker[not(@lang)]")) makers.insert(n.node().child_value());
    for (const auto &n : doc.select_nodes("/lensdatabase/mount/name[not(@lang)]")) declared.insert(n.node().child_value());
    // A mount can be named in four places, and each of them must lead to a record. The first query
    // is the one that fills the declared set, so that set is always a subset of this one and the
    // subtraction below cannot wrap.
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
  // Undeclared mounts are common in the real data, so this proves that the test exercises them.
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
  EXPECT_TRUE(log.texts(spdlog::level::warn).empty());  // every value of the real data is taken
}

}  // namespace
}  // namespace pelmora
