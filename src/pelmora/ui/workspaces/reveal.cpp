/*
 * Checks that a photo file exists, works out its folder and passes that to xdg-open through a
 * launcher that can be replaced. The default launcher does not wait for the child: it keeps the
 * pid in a static list, and a later launch reaps it.
 */
#include "pelmora/ui/workspaces/reveal.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <cstring>

#include "pelmora/logging.h"

extern char **environ;

namespace pelmora::ui::workspaces {

namespace {

bool spawn(const std::vector<std::string> &argv) {
  // The pointers borrow the strings of argv, which outlive the call; argv must hold at least the
  // program name.
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns the error number itself, so strerror takes rc and not errno.
  if (rc != 0) {
    log::pm().error("Could not start {}: {}", argv[0], std::strerror(rc));
    return false;
  }
  // xdg-open hands the folder to the file manager and ends; it is reaped at the next launch.
  static std::vector<pid_t> started;
  // With WNOHANG, waitpid gives 0 while the child still runs, so only running children stay
  // listed.
  std::erase_if(started, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
  started.push_back(pid);
  return true;
}

}  // namespace

ProgramLauncher &program_launcher() {
  static ProgramLauncher launcher = spawn;
  return launcher;
}

bool reveal_in_file_manager(const std::filesystem::path &file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    std::ostringstream quoted;
    quoted << std::quoted(file.string());
    std::cout << "Path does not exist: " << quoted.str() << std::endl;
    return false;
  }
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  // A bare "a.jpg" has an empty parent path; made absolute in /photos, it gives /photos.
  const std::filesystem::path folder = (ec ? file : absolute).parent_path();
  return program_launcher()({"xdg-open", folder.string()});
}

}  // namespace pelmora::ui::workspaces
