// The command line, checked on the built program, which must end before it needs a display.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "child_process.h"
#include "pelmora/application_command_line.h"

namespace {

struct Case {
  const char *name;
  std::vector<std::string> args;
  int exit_code;
  std::vector<std::string> expected;   // in this order
  std::vector<std::string> forbidden;
};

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
    {"single unknown level prints the help", {"-v", "loud"}, 1, {"Usage:", "RAW file or folder to open."}, {}},
    {"list part without a level",
     {"-v", "cv=info,junk"},
     1,
     {"Set logger cv to verbosity info", "Verbosity format violated: <loggername>=<verbosity>[,...]"},
     {}},
    {"missing path", {"/no/such"}, 1, {"Path does not exist: /no/such"}, {"alive resources:"}},
    {"missing path as option", {"-i", "/no/such/dir"}, 1, {"Path does not exist: /no/such/dir"}, {}},
    {"off silences even the missing path", {"-v", "off", "/no/such/dir"}, 1, {"Creating logfile:"}, {"Path does not exist"}},
};

// Keeps the test names short in listings.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ExitCodeAndMessages) {
  const Case &c = GetParam();
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("pelmora-cli-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  std::vector<std::string> argv{PM_BINARY_DIR "/pelmora"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const pelmora_test::RunResult r = pelmora_test::run_program(argv, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
  std::filesystem::remove_all(home);

  EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
  size_t at = 0;
  for (const std::string &text : c.expected) {
    const size_t found = r.output.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << r.output;
    at = found + text.size();
  }
  for (const std::string &text : c.forbidden) EXPECT_EQ(r.output.find(text), std::string::npos) << text << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, testing::ValuesIn(k_cases), pelmora_test::CaseName());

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
    std::vector<std::string> words{"pelmora"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<const char *> argv;
    for (const std::string &w : words) argv.push_back(w.c_str());
    cxxopts::Options options = pelmora::make_command_line_options();
    const cxxopts::ParseResult parsed = options.parse(int(argv.size()), argv.data());
    EXPECT_EQ(pelmora::requested_renderer(parsed), c.renderer) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
