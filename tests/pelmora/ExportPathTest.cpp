// Export file names from the settings, and the "export" folder beside the photo.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pelmora/ExportPath.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "photo/PhotoFixture.h"

namespace {

using pelmora::ExportSettings;

// Only the path is handed over; the naming tests pass photos that they never create.
std::shared_ptr<pelmora::photo::Edit> edit_of(const std::filesystem::path &file) {
  return std::make_shared<pelmora::photo::Edit>(std::make_shared<pelmora::photo::Photo>(file));
}

TEST(BuildExportPath, NamesFromCounterOrOriginalName) {
  // The number is start + n * step: with start 7 and step 5, n = 2 gives 17, padded to 017 for
  // three digits.
  struct Case {
    const char *directory, *prefix, *suffix;
    uint8_t digits;
    uint16_t start, step;
    bool original;
    int n;
    const char *expected;
  } cases[] = {
      {"/out", "trip_", "_web", 3, 7, 5, false, 0, "/out/trip_007_web.jpg"},
      {"/out", "trip_", "_web", 3, 7, 5, false, 1, "/out/trip_012_web.jpg"},
      {"/out", "trip_", "_web", 3, 7, 5, false, 2, "/out/trip_017_web.jpg"},
      {"/out/", "", "", 4, 0, 1, false, 3, "/out/0003.jpg"},        // a trailing separator is not doubled
      {"/out", "a", "", 1, 0, 1, false, 42, "/out/a42.jpg"},        // digits are a minimum width
      {"/out", "a", "", 6, 0, 1, false, 42, "/out/a000042.jpg"},
      {"/out", "a", "", 0, 0, 1, false, 5, "/out/a5.jpg"},
      // 65535 + 100000 * 65535 does not fit 32 bits.
      {"/out", "", "", 4, 65535, 65535, false, 100000, "/out/6553565535.jpg"},
      {"/out", "x", "y", 3, 7, 5, true, 9, "/out/DSC_0042.jpg"},    // the stem, no counter
      {"", "p", "", 2, 1, 1, false, 0, "p01.jpg"},                  // never the root folder
  };
  // The stem DSC_0042 should show in a single case, the one with original set; there prefix,
  // suffix and number are all left out.
  const auto edit = edit_of("/photos/DSC_0042.NEF");
  for (const Case &c : cases) {
    ExportSettings s;
    s.directory = c.directory;
    s.prefix = c.prefix;
    s.suffix = c.suffix;
    s.digits = c.digits;
    s.start = c.start;
    s.step = c.step;
    s.use_original_name = c.original;
    EXPECT_EQ(pelmora::build_export_path(edit, c.n, s), c.expected) << c.directory << " " << c.n;
  }
}

TEST(BuildExportPath, DefaultSettingsCountFromZeroInFourDigits) {
  ExportSettings s;
  EXPECT_EQ(s.format, 0);
  // Pinned because the name expected below rests on them: 0 + 12 * 1 is 12, padded to 0012.
  EXPECT_EQ(s.digits, 4);
  EXPECT_EQ(s.start, 0);
  EXPECT_EQ(s.step, 1);
  s.directory = "d";
  EXPECT_EQ(pelmora::build_export_path(edit_of("/p/x.nef"), 12, s), "d/0012.jpg");
}

TEST(DefaultExportPath, CreatesTheExportFolderBesideThePhoto) {
  pm_test::ScratchFolder folder("export-path");
  // The photo file itself is not written, so the folder has to come from the path's parent alone.
  const auto edit = edit_of(folder.path / "IMG_1.cr2");
  corvane::Result<std::filesystem::path> path = pelmora::default_export_path(edit);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(path.value(), folder.path / "export" / "IMG_1.jpg");
  // Asking for the path also creates the folder, before any export is written.
  EXPECT_TRUE(std::filesystem::is_directory(folder.path / "export"));
  // A second call finds the folder there.
  corvane::Result<std::filesystem::path> again = pelmora::default_export_path(edit);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again.value(), path.value());
}

TEST(DefaultExportPath, AnExportFolderThatCannotBeMadeIsAnErrorNotAnException) {
  pm_test::ScratchFolder folder("export-path");
  {
    // "export" taken by a file.
    std::ofstream(folder.path / "export") << "x";
    // A file already holds the name, so making the folder fails whatever the user's rights, root
    // included.
    corvane::Result<std::filesystem::path> path = pelmora::default_export_path(edit_of(folder.path / "a.nef"));
    ASSERT_TRUE(path.is_error());
    EXPECT_STREQ(path.error().category, "export");
    EXPECT_NE(path.error().message.find("Cannot create folder"), std::string::npos);
    // The error must carry the operating system's code besides the text.
    EXPECT_NE(path.error().system_error.value(), 0);
  }
}

TEST(DefaultExportPath, AReadOnlyFolderIsAnError) {
  pm_test::ScratchFolder folder("export-path");
  {
    // A read-only folder; root writes there anyway, so the case then proves nothing.
    const std::filesystem::path ro = folder.path / "ro";
    std::filesystem::create_directories(ro);
    chmod(ro.c_str(), 0555);
    if (access(ro.c_str(), W_OK) == 0) {
      // The rights are put back before the skip, because GTEST_SKIP returns from the test.
      chmod(ro.c_str(), 0755);
      GTEST_SKIP() << "the folder stays writable for this user";
    }
    corvane::Result<std::filesystem::path> path = pelmora::default_export_path(edit_of(ro / "a.nef"));
    // Restored before the assertions, since a failed ASSERT returns at once and would leave the
    // folder read-only.
    chmod(ro.c_str(), 0755);
    ASSERT_TRUE(path.is_error());
    // The comparison goes by meaning: the system's EACCES matches std::errc::permission_denied.
    EXPECT_EQ(path.error().system_error, std::errc::permission_denied);
  }
}

}  // namespace
