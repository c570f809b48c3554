#include "pelmora/preferences_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Makes every missing folder of `path`, as the window library's preference path does. Empty,
// or the first part that is no folder and why.
std::string make_folders(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat st {};
    if (error != EEXIST) return part + ": " + std::strerror(error);
    if (stat(part.c_str(), &st) != 0) return part + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return part + " is not a folder";
  }
  return {};
}

}  // namespace

corvane::Result<std::string> find_preferences_folder() {
  std::string base;
  const char *source = "HOME";
  if (const char *data_home = absolute_env("XDG_DATA_HOME")) {
    base = data_home;
    source = "XDG_DATA_HOME";
  } else {
    const char *home_env = absolute_env("HOME");
    const std::string home = home_env != nullptr ? std::string(home_env) : account_home();
    if (home.empty())
      return corvane::Error("preferences", "No preferences folder: neither XDG_DATA_HOME nor a home folder can be used");
    if (home_env == nullptr) source = "the account's home folder";
    base = home + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = base + "/Brightfold/Pelmora/";
  if (const std::string problem = make_folders(folder); !problem.empty())
    return corvane::Error("preferences", "Cannot make the preferences folder " + folder + " (from " + source +
                                             "): " + problem);
  return folder;
}

std::string preferences_folder() {
  corvane::Result<std::string> folder = find_preferences_folder();
  return folder ? folder.value() : std::string();
}

}  // namespace pelmora
