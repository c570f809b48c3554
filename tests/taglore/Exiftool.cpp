/*
 * Starts exiftool as a child process, collects its standard output through a pipe and turns that
 * into JSON or a list of warnings. A program that cannot be started, is killed or exits with an
 * error gives nullopt, which callers must keep apart from an empty list of warnings. Standard
 * error goes to /dev/null.
 */
#include "Exiftool.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char **environ;

namespace taglore_test {
namespace {

// Runs argv (searched in PATH, no shell) and returns its standard output.
std::optional<std::string> run(std::vector<std::string> args) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before reading: while it is open, read() would
  // never report the end of the output.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  }
  close(fds[0]);
  if (rc != 0) return std::nullopt;
  int status = 0;
  // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
  // exit.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace

bool have_exiftool() { return run({"exiftool", "-ver"}).has_value(); }

std::optional<nlohmann::json> exiftool_json(const std::string &path) {
  std::optional<std::string> out = run({"exiftool", "-j", "-n", "-a", "-G1", path});
  if (!out) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which the is_array test turns away.
  nlohmann::json j = nlohmann::json::parse(*out, nullptr, false);
  if (!j.is_array() || j.empty()) return std::nullopt;
  return j[0];
}

std::optional<std::vector<std::string>> exiftool_validate(const std::string &path) {
  std::optional<std::string> out = run({"exiftool", "-S", "-a", "-validate", "-warning", path});
  if (!out) return std::nullopt;
  // "Validate: OK" or "Validate: 7 Warnings", then one "Warning: ..." line each.
  std::vector<std::string> warnings;
  bool validated = false;
  for (size_t at = 0; at < out->size();) {
    // A last line without a line break ends at the text's size, as find then returns npos.
    const size_t end = std::min(out->find('\n', at), out->size());
    const std::string line = out->substr(at, end - at);
    at = end + 1;
    if (line.starts_with("Validate:")) validated = true;
    if (line.starts_with("Warning: ")) warnings.push_back(line.substr(9));
  }
  if (!validated) return std::nullopt;
  return warnings;
}

}  // namespace taglore_test
