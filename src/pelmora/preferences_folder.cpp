#include "pelmora/preferences_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace pelmora {

namespace {

// An environment path that may be used: set, not empty, absolute.
const char *absolute_env(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

std::string account_home() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return found->pw_dir != nullptr && found->pw_dir[0] == '/' ? found->pw_dir : "";
}

// Makes every missing folder of `path`, as the window library's preference path does.
bool make_folders(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string preferences_folder() {
  std::string base;
  if (const char *data_home = absolute_env("XDG_DATA_HOME")) {
    base = data_home;
  } else {
    const char *home_env = absolute_env("HOME");
    const std::string home = home_env != nullptr ? std::string(home_env) : account_home();
    if (home.empty()) return {};
    base = home + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string folder = base + "/Brightfold/Pelmora/";
  return make_folders(folder) ? folder : std::string();
}

}  // namespace pelmora
