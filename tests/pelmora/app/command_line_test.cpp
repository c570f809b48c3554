// The command line, checked on the built program, which must end before it needs a display.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "child_process.h"
#include "pelmora/application_command_line.h"

namespace {

// One run of the program: the arguments after its name, the exit code it must give, and texts its
// output must and must not hold. `name` also becomes the test's name, where CaseName turns
// "unknown option" into "unknown_option", so two rows must still differ once their punctuation is
// replaced.
struct Case {
  const char *name;
  std::vector<std::string> args;
  int exit_code;
  std::vector<std::string> expected;   // in this order
  std::vector<std::string> forbidden;
  std::map<std::string, std::string> env = {};
};

// Only the help row expects exit code 0. In the rows with a list of loggers, the parts are handled
// from left to right: a good part is applied and logged before a later bad one ends the run, which
// is why "Set logger cv to verbosity debug" is expected ahead of "Logger not found: nosuch".
const Case k_cases[] = {
    {"help",
     {"--help"},
     0,
     {"pelmora [OPTION...] <file or folder>", "RAW file or folder to open.", "backend options",
      "Force a certain compute API", "develop options"},
     {}},
    {"unknown option", {"--bogus"}, 1, {"Option \u2018bogus\u2019 does not exist"}, {"alive resources:"}},
    {"missing option argument", {"--compute"}, 1, {"Option \u2018compute\u2019 is missing an argument"}, {}},
    {"list with an unknown logger",
     {"-v", "cv=debug,nosuch=info"},
     1,
     {"Set logger cv to verbosity debug", "Logger not found: nosuch"},
     {}},
    {"empty list parts are skipped",
     {"-v", "cv:jrs=trace,,nosuch=info"},
     1,
     {"Set logger cv:jrs to verbosity trace", "Logger not found: nosuch"},
     {"Verbosity format violated"}},
    {"list with an unknown level", {"-v", "cv=loud"}, 1, {"Invalid verbosity: loud"}, {"Set logger"}},
    {"single unknown level prints the help and why",
     {"-v", "loud"},
     1,
     {"Usage:", "RAW file or folder to open.", "Invalid verbosity: loud"},
     {}},
    {"list part without a level",
     {"-v", "cv=info,junk"},
     1,
     {"Set logger cv to verbosity info", "Verbosity format violated: <loggername>=<verbosity>[,...]"},
     {}},
    {"missing path", {"/no/such"}, 1, {"Path does not exist: /no/such"}, {"alive resources:"}},
    {"missing path as option", {"-i", "/no/such/dir"}, 1, {"Path does not exist: /no/such/dir"}, {}},
    {"off silences even the missing path", {"-v", "off", "/no/such/dir"}, 1, {"Creating logfile:"}, {"Path does not exist"}},
    // Tests see no display: the program ends instead of running with a window nobody sees.
    {"no display", {}, 1, {"No display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY names one"}, {"bgfx"}},
    {"a window system asked for that cannot start",
     {},
     1,
     {"No display to show the window on: "},
     {"neither DISPLAY", "bgfx", "CrashHandler"},
     {{"SDL_VIDEODRIVER", "x11"}}},
    {"a second path is said to be left out",
     {"/", "/no/such/second", "-i", "/no/such/third"},
     1,
     {"Only one file or folder is opened, /; not opening /no/such/third",
      "Only one file or folder is opened, /; not opening /no/such/second", "No display to show the window on"},
     {"Path does not exist"}},
};

// Keeps the test names short in listings.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class CommandLineTest : public testing::TestWithParam<Case> {};

// Runs the built program once for a row, with a home folder of its own, then checks the exit code
// and the combined output. The folder is removed before the checks, so a failing ASSERT below
// leaves nothing behind.
TEST_P(CommandLineTest, ExitCodeAndMessages) {
  const Case &c = GetParam();
  // The process id keeps test processes that run at the same time out of each other's home folder.
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("pelmora-cli-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  std::vector<std::string> argv{PM_BINARY_DIR "/pelmora"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::map<std::string, std::string> env = c.env;
  // insert leaves keys that are already there alone, so a row's own `env` wins over these two. The
  // empty XDG_DATA_HOME makes ChildProcess remove the variable, so no value from the caller's
  // environment reaches the program.
  env.insert({{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
  const pelmora_test::RunResult r = pelmora_test::run_program(argv, env);
  std::filesystem::remove_all(home);

  EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
  size_t at = 0;
  for (const std::string &text : c.expected) {
    // Each search starts where the last match ended, which enforces the order. If the 32
    // characters of "Set logger cv to verbosity debug" are found at 100, the next text is looked
    // for from 132 on.
    const size_t found = r.output.find(text, at);
    // ASSERT leaves the test here, so `at` is not computed from npos.
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << r.output;
    at = found + text.size();
  }
  // Forbidden texts are searched for in the whole output, wherever the expected ones were found.
  for (const std::string &text : c.forbidden) EXPECT_EQ(r.output.find(text), std::string::npos) << text << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, testing::ValuesIn(k_cases), pelmora_test::CaseName());

// A path the program may not look at is said to be unreadable, not missing. As root the
// program runs without the capabilities that pass over file permissions.
TEST(CommandLine, APathThatCannotBeReadIsNotCalledMissing) {
  // Three paths fail in different ways: `inside` cannot be reached through its locked parent,
  // `closed` can be reached but not listed, and `missing` lies in a readable folder and so is
  // truly absent.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("pelmora-cli-locked-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "home");
  std::filesystem::create_directories(root / "locked" / "inside");
  std::filesystem::create_directories(root / "open" / "closed");
  std::filesystem::permissions(root / "locked", std::filesystem::perms::none);
  // Execute permission alone lets the folder be entered but not listed, so the error comes from
  // reading the folder itself, not from the way to it.
  std::filesystem::permissions(root / "open" / "closed", std::filesystem::perms::owner_exec);
  std::vector<std::string> prefix;
  // Root gets past file permissions through these two capabilities. Taking them out of the
  // bounding set means the program does not regain them when setpriv executes it.
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    prefix = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"};
  }
  const struct {
    std::filesystem::path path;
    std::string message;
  } cases[] = {
      {root / "locked" / "inside", "Path cannot be read: " + (root / "locked" / "inside").string() + ": Permission denied"},
      {root / "open" / "closed", "Path cannot be read: " + (root / "open" / "closed").string() + ": Permission denied"},
      {root / "open" / "missing", "Path does not exist: " + (root / "open" / "missing").string()},
  };
  for (const auto &c : cases) {
    std::vector<std::string> argv = prefix;
    argv.push_back(PM_BINARY_DIR "/pelmora");
    argv.push_back(c.path.string());
    const pelmora_test::RunResult r =
        pelmora_test::run_program(argv, {{"HOME", (root / "home").string()}, {"XDG_DATA_HOME", ""}});
    // EXPECT rather than ASSERT, so a failing case still reaches the lines that restore the
    // permissions.
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.message << "\n" << r.output;
  }
  // remove_all has to list a folder to empty it, so the permissions come back first.
  std::filesystem::permissions(root / "locked", std::filesystem::perms::owner_all);
  std::filesystem::permissions(root / "open" / "closed", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(root);
}

// The first of gl, vk, d3d11, d3d12 that was given wins, whatever the order on the line.
TEST(RequestedRenderer, FollowsTheOrderOfTheOptionsNotOfTheCommandLine) {
  using R = bgfx::RendererType;
  const struct {
    std::vector<std::string> args;
    R::Enum renderer;
  } cases[] = {
      {{}, R::Vulkan},
      {{"--gl"}, R::OpenGL},
      {{"--vk"}, R::Vulkan},
      {{"--gl", "--vk"}, R::OpenGL},
      {{"--vk", "--gl"}, R::OpenGL},
      {{"--d3d12", "--d3d11"}, R::Direct3D11},
      {{"--d3d12", "--vk"}, R::Vulkan},
      {{"--d3d12"}, R::Direct3D12},
  };
  for (const auto &c : cases) {
    // The parser takes the first word as the program's name, so the options start at the second.
    std::vector<std::string> words{"pelmora"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<const char *> argv;
    // These pointers lead into the strings of `words`, which must be complete by now: growing the
    // vector later could move the strings and leave the pointers dangling.
    for (const std::string &w : words) argv.push_back(w.c_str());
    cxxopts::Options options = pelmora::make_command_line_options();
    const cxxopts::ParseResult parsed = options.parse(int(argv.size()), argv.data());
    EXPECT_EQ(pelmora::requested_renderer(parsed), c.renderer) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
