/*
 * Checks how the preferences folder is derived from XDG_DATA_HOME and HOME, and what is reported
 * when it cannot be made. Both tests build a scratch tree under the temp folder, walk a table of
 * cases with the variables changed by ScopedEnv, and delete the tree at the end. The environment
 * belongs to the whole process, so no other thread may read it meanwhile.
 */
#include "pelmora/preferences_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Sets or removes a variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied into a string because setenv may invalidate the pointer getenv
  // returned. An empty string sets the variable to empty, while nullopt removes it; the cases
  // below need both.
  ScopedEnv(const char *name, std::optional<std::string> value) : m_name(name) {
    if (const char *old = std::getenv(name)) m_old = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  // Held as a pointer, not copied, so the name must outlive the object; the callers here pass
  // literals.
  const char *m_name;
  std::optional<std::string> m_old;
};

TEST(PreferencesFolder, EmptyOrRelativeXdgDataHomeCountsAsUnset) {
  const fs::path root = fs::temp_directory_path() / ("pm_prefs_" + std::to_string(getpid()));
  fs::remove_all(root);
  const std::string home = (root / "home").string();
  const std::string data = (root / "data").string();
  struct Case {
    const char *name;
    std::optional<std::string> xdg;
    std::string folder;
  };
  const Case cases[] = {
      {"unset", std::nullopt, home + "/.local/share/Brightfold/Pelmora/"},
      {"empty", "", home + "/.local/share/Brightfold/Pelmora/"},
      {"relative", "share", home + "/.local/share/Brightfold/Pelmora/"},
      {"absolute", data, data + "/Brightfold/Pelmora/"},
      {"absolute with a trailing slash", data + "/", data + "/Brightfold/Pelmora/"},
  };
  ScopedEnv set_home("HOME", home);
  for (const Case &c : cases) {
    // Lives for one pass of the loop, so each case starts from the variable's original state.
    ScopedEnv set_xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(pelmora::preferences_folder(), c.folder) << c.name;
    EXPECT_TRUE(fs::is_directory(c.folder)) << c.name;
  }
  // The mask keeps the set-id and sticky bits too, so the mode must be exactly 0700.
  EXPECT_EQ(fs::status(home + "/.local/share/Brightfold/Pelmora").permissions() & fs::perms::all, fs::perms::owner_all);
  fs::remove_all(root);
}

// The error names the folder that could not be made, the variable it came from and the part in the way.
TEST(PreferencesFolder, SaysWhichPartIsInTheWay) {
  const fs::path root = fs::temp_directory_path() / ("pm_prefs_blocked_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root / "file") << "x";
  struct Case {
    const char *name;
    std::optional<std::string> xdg;
    std::string home;
    std::string message;
  };
  const std::string file = (root / "file").string();
  const Case cases[] = {
      {"XDG_DATA_HOME is a file", file, root.string(),
       "Cannot make the preferences folder " + file + "/Brightfold/Pelmora/ (from XDG_DATA_HOME): " + file +
           " is not a folder"},
      {"below HOME a file stands in the way", std::nullopt, file,
       "Cannot make the preferences folder " + file + "/.local/share/Brightfold/Pelmora/ (from HOME): " + file +
           " is not a folder"},
  };
  for (const Case &c : cases) {
    ScopedEnv set_home("HOME", c.home);
    ScopedEnv set_xdg("XDG_DATA_HOME", c.xdg);
    const corvane::Result<std::string> found = pelmora::find_preferences_folder();
    ASSERT_TRUE(found.is_error()) << c.name;
    EXPECT_EQ(found.error().message, c.message) << c.name;
    // The same failure reaches callers of this function as an empty string, without the message.
    EXPECT_EQ(pelmora::preferences_folder(), "") << c.name;
  }
  fs::remove_all(root);
}

}  // namespace
