#include "pelmora/preferences_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Sets or removes a variable for the life of the object.
class ScopedEnv {
 public:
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
    ScopedEnv set_xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(pelmora::preferences_folder(), c.folder) << c.name;
    EXPECT_TRUE(fs::is_directory(c.folder)) << c.name;
  }
  EXPECT_EQ(fs::status(home + "/.local/share/Brightfold/Pelmora").permissions() & fs::perms::all, fs::perms::owner_all);
  fs::remove_all(root);
}

}  // namespace
