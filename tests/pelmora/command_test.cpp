/*
 * Checks how a typed line becomes a command and a result: matching against names, offering
 * completions, running the callback, and turning an error into the text shown. The command tests
 * build their own TestApplication, whose workspace field is what a match depends on. The remaining
 * tests call free functions on plain strings and need no application: argument lookup, splitting,
 * trimming, file names and running a shell command. The last one also captures the log, since a
 * failed process is reported there and not in the return value.
 */
#include "pelmora/command.h"

#include <array>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "pelmora/command_text.h"
#include "support/log_capture.h"
#include "test_application.h"

namespace {

using namespace pelmora;

TEST(FunctionCommand, MatchesByNamesAndAliasesWithinItsContext) {
  pelmora_test::TestApplication app;
  // The first argument is the workspace in which the command applies; -1, used further down, makes
  // it match in each workspace tried.
  FunctionCommand develop(2, {"develop", "edit", "e", "d"});
  struct Case {
    int workspace;
    const char *input;
    MatchResult result;
  };
  // Only the first word is compared, with case: "ed" begins "edit" and is PARTIAL, "develop now"
  // is FULL because the name ends at a blank, and "editor" is NONE because it runs past the name.
  // In another workspace even the exact name gives NONE.
  const Case cases[] = {
      {2, "ed", PARTIAL},        {1, "ed", NONE},           {2, "e", FULL},  // the alias, though "edit" comes first
      {2, "develop", FULL},      {2, "edit", FULL},         {2, "d", FULL},
      {2, "develop now", FULL},  {2, "editor", NONE},       {2, "x", NONE},
      {2, "eat", NONE},          {2, "d x", FULL},          {2, "develop_x", NONE},
      {2, "", NONE},             {4, "develop", NONE},      {2, "Develop", NONE},
  };
  for (const Case &c : cases) {
    app.workspace = c.workspace;
    EXPECT_EQ(develop.match(c.input, app.app()), c.result) << c.input << " in " << c.workspace;
  }
  FunctionCommand everywhere(-1, "quit");
  for (int w : {1, 2, 4}) {
    app.workspace = w;
    EXPECT_EQ(everywhere.match("quit", app.app()), FULL);
  }
}

// A typed prefix yields one completion for each name it begins, in the order the names were given,
// and each points back to its command.
TEST(FunctionCommand, CompletionsListLongerNamesAndHandOnFullOnes) {
  pelmora_test::TestApplication app;
  FunctionCommand cmd(-1, {"export", "exp"});
  auto completions = cmd.completions("ex", app.app());
  ASSERT_EQ(completions.size(), 2u);
  EXPECT_EQ(completions[0].text, "export");
  EXPECT_EQ(completions[1].text, "exp");
  EXPECT_EQ(completions[0].command, &cmd);

  completions = cmd.completions("exp", app.app());
  ASSERT_EQ(completions.size(), 2u);
  EXPECT_EQ(completions[0].text, "export");
  EXPECT_EQ(completions[1].text, "exp");  // the argument completion of the typed line
  EXPECT_TRUE(cmd.completions("zz", app.app()).empty());
  EXPECT_TRUE(cmd.completions("exporter", app.app()).empty());
  // With an argument typed, the name "exp" is matched in full and the line itself comes back as
  // the completion.
  completions = cmd.completions("exp 95", app.app());
  ASSERT_EQ(completions.size(), 1u);  // "export" does not cover "exp 95"
  EXPECT_EQ(completions[0].text, "exp 95");
}

// A command without a callback still passes validate(), which here depends on having a name.
// Running it is what reports the problem, with status 1 and a result that closes the bar.
TEST(FunctionCommand, ExecuteRunsTheCallbackOrSaysItHasNone) {
  pelmora_test::TestApplication app;
  FunctionCommand cmd(-1, "toggle");
  EXPECT_TRUE(cmd.validate());
  const CommandResult none = cmd.execute("toggle", app.app());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.message, "No callback for command: toggle");
  EXPECT_TRUE(none.close);

  std::string seen;
  cmd.set_callback([&](const std::string &line, Application *a) -> CommandResult {
    seen = line;
    EXPECT_EQ(a, app.app());
    return {0, "ok", true};
  });
  EXPECT_EQ(cmd.execute("toggle thumbdb_enable", app.app()).message, "ok");
  // The callback receives the whole line, command name included, so it has to pick out its own
  // arguments.
  EXPECT_EQ(seen, "toggle thumbdb_enable");

  FunctionCommand nameless(-1);
  EXPECT_FALSE(nameless.validate());
  nameless.add_name("n");
  EXPECT_TRUE(nameless.validate());
}

TEST(CommandResult, AnErrorBecomesItsMessageSystemErrorAndReason) {
  struct Case {
    corvane::Error error;
    std::string message;
  };
  // The optional parts show up only when set: an empty message leaves just "Error", a
  // std::error_code adds its number and text, and a fourth argument adds the reason. The plain
  // code 7 does not appear in the message.
  const Case cases[] = {
      {corvane::Error("preset", "No edit selected", 0), "Error: No edit selected"},
      {corvane::Error("presets", "", 0), "Error"},
      {corvane::Error("presets", "Cannot write preset: a", std::make_error_code(std::errc::permission_denied)),
       "Error: Cannot write preset: a\nSystem error: 13: " + std::make_error_code(std::errc::permission_denied).message()},
      {corvane::Error("presets", "Failed to parse preset JSON in x", 7, "not a JSON object"),
       "Error: Failed to parse preset JSON in x\nReason: not a JSON object"},
  };
  for (const Case &c : cases) {
    const CommandResult r = command_result(c.error);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.close) << "the bar stays open on the error";
  }
}

// Index 0 is the first word after the command name. The count is the number of words less one, so
// "help me" gives 1, "help" gives 0 and a blank line gives -1; callers must allow for that
// negative value.
TEST(CommandArguments, SkipRunsOfBlanks) {
  const std::string line = "set  key   value";
  EXPECT_EQ(get_command_argument(line, 0), "key");
  EXPECT_EQ(get_command_argument(line, 1), "value");
  EXPECT_EQ(count_command_arguments(line), 2);
  EXPECT_EQ(count_command_arguments("help"), 0);
  EXPECT_EQ(count_command_arguments("help me"), 1);
  EXPECT_EQ(count_command_arguments(""), -1);
  EXPECT_EQ(count_command_arguments("   "), -1);
}

// The line has two arguments, at 0 and 1, so 2 is the first index past the end. Negative indexes
// must throw too, and -1 must not hand back the command name.
TEST(CommandArguments, OutOfRangeIndexesThrow) {
  for (int index : {2, 100, -1, -31, -32, -33}) {
    try {
      get_command_argument("set  key   value", index);
      FAIL() << index;
    } catch (const std::out_of_range &e) {
      EXPECT_STREQ(e.what(), "requesting argument out of range") << index;
    }
  }
}

// The last parameter keeps empty pieces. "a,,b," then has four pieces, but the array holds three,
// so 3 is returned and the fourth is dropped. Only the entries below the returned count belong to
// that call.
TEST(SplitString, FillsTheArrayAndDropsTheRest) {
  std::array<std::string_view, 3> out;
  EXPECT_EQ(split_string("a,,b", ',', out, false), 2u);
  EXPECT_EQ(out[0], "a");
  EXPECT_EQ(out[1], "b");
  EXPECT_EQ(split_string("a,,b,", ',', out, true), 3u);
  EXPECT_EQ(out[1], "");
  EXPECT_EQ(split_string("a,b,c,d,e", ',', out, false), 3u);
  EXPECT_EQ(out[2], "c");
  EXPECT_EQ(split_string("", ',', out, false), 0u);
  // An empty string is one empty piece when these are kept, and no piece otherwise.
  EXPECT_EQ(split_string("", ',', out, true), 1u);
  EXPECT_EQ(split_string_to_list("x y  z", ' ', false), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(split_string_to_views("x,", ',', true).size(), 2u);
  EXPECT_EQ(trim_blanks(" \t a b\t "), "a b");
  EXPECT_EQ(trim_blanks(" \t "), "");
}

TEST(SanitizeFileName, MakesNamesEveryFileSystemTakes) {
  // A run of forbidden characters becomes a single '_', so "a:?b" gives "a_b". Leading blanks and
  // trailing dots and blanks go, and "file" stands in when nothing is left. Windows device names
  // get a '_' in front in either case and with any extension, but "COM10" and "console" are not
  // such names.
  const std::pair<std::string, std::string> cases[] = {
      {"my preset", "my preset"},
      {"a:?b", "a_b"},
      {"a/b\\c", "a_b_c"},
      {std::string("x\x01\x1f" "y"), "x_y"},
      {"  lead", "lead"},
      {"trail. . ", "trail"},
      {"...", "file"},
      {"", "file"},
      {"con.json", "_con.json"},
      {"Com1", "_Com1"},
      {"lpt9.x.y", "_lpt9.x.y"},
      {"COM10", "COM10"},
      {"console", "console"},
      {std::string(300, 'a'), std::string(250, 'a')},
  };
  for (const auto &[name, expected] : cases) EXPECT_EQ(sanitize_file_name(name, '_', 250), expected) << name;
}

TEST(RunProcess, CapturesTheOutputOfAFixedCommand) {
  // The doubled backslash leaves \n for the shell's printf to turn into a line feed.
  EXPECT_EQ(run_process_capture_output("printf 'one\\ntwo'"), "one\ntwo");
  // Longer than the 127-byte read buffer.
  EXPECT_EQ(run_process_capture_output("head -c 1000 /dev/zero | tr '\\0' x").size(), 1000u);
  pm_test::LogCapture log;
  // A failing command still returns what it printed; its exit status goes to the log.
  EXPECT_EQ(run_process_capture_output("echo partial; exit 3"), "partial\n");
  EXPECT_EQ(log.count("ended with status 3"), 1u);
}

}  // namespace
