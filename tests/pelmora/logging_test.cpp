/*
 * Runs the process-wide logging set-up in forked children and judges it by what each child leaves
 * behind: exit code, captured stdout and log file. What needs live loggers is checked inside the
 * child by the body, which reports failures as text; patterns and file contents are checked by the
 * parent. The parent reads the files after the child has shut spdlog down and exited, so buffered
 * lines have been written. Runs within one test share a home folder, which lets a second run meet
 * the first one's log.
 */
#include "pelmora/logging.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "base/log.h"
#include "pelmora/last_log_lines.h"
#include "pelmora/log_file_sink.h"
#include "taglore/debug.h"

namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged, so a stray '\r' stays visible. A file that cannot be opened reads as
// an empty string, and a check for a line in it then fails.
std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A line counts once however often it holds the needle, so the size of the result is the number of
// matching lines.
std::vector<std::string> lines_containing(const std::string &text, const std::string &needle) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) found.push_back(line);
  return found;
}

// Throws on every write, as a sink on a full disk would.
class FailingSink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  // spdlog catches this exception inside the logger and passes its text to the logger's error
  // handler.
  void sink_it_(const spdlog::details::log_msg &) override { throw std::runtime_error("sink broke"); }
  void flush_() override {}
};

// The logger registry is process-wide and set up once, so every run of the
// set-up happens in a forked child with its own home folder and its stdout
// in a file; the parent reads what the child left behind.
class LoggingSetUp : public testing::Test {
 protected:
  // The process id keeps test programs running side by side apart. The folder is removed first
  // because a run that was killed may have left one under the same id.
  void SetUp() override {
    home_ = fs::path(testing::TempDir()) / ("logging_test_" + std::to_string(getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  // Repeats the path that the set-up derives from HOME when XDG_DATA_HOME is unset; the two have
  // to change together.
  fs::path log_path() const { return home_ / ".local/share/Brightfold/Pelmora/pelmora.log"; }
  fs::path stdout_path() const { return home_ / "stdout.txt"; }

  // `body` returns what went wrong, empty when all held.
  void run_set_up(const std::function<std::string()> &body) {
    // HOME, XDG_DATA_HOME and stdout must be in place before setup_logging, which chooses the
    // log's folder and creates the console sink. Exit code 3 means stdout could not be redirected
    // and 1 that the body reported failures, whose text goes to stderr for gtest to show.
    // spdlog::shutdown drops the loggers before the exit.
    EXPECT_EXIT(
        {
          setenv("HOME", home_.c_str(), 1);
          unsetenv("XDG_DATA_HOME");
          if (!std::freopen(stdout_path().c_str(), "w", stdout)) std::_Exit(3);
          pelmora::setup_logging();
          const std::string failures = body();
          std::fputs(failures.c_str(), stderr);
          spdlog::shutdown();
          std::exit(failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }

  fs::path home_;
};

TEST_F(LoggingSetUp, CreatesTheLogInThePreferencesFolderAndTruncatesItOnTheNextStart) {
  run_set_up([] {
    spdlog::info("first start");
    return std::string();
  });
  ASSERT_TRUE(fs::exists(log_path()));
  // Compares the first console line including its line end. Without any '\n', npos + 1 wraps to 0,
  // the substring is empty and the check fails.
  EXPECT_EQ(read_file(stdout_path()).substr(0, read_file(stdout_path()).find('\n') + 1),
            "Creating logfile: " + log_path().string() + "\n");
  EXPECT_NE(read_file(log_path()).find("first start"), std::string::npos);

  // Same home folder, so this child finds the first one's log and has to empty it instead of
  // appending.
  run_set_up([] {
    spdlog::info("second start");
    return std::string();
  });
  const std::string second = read_file(log_path());
  EXPECT_EQ(second.find("first start"), std::string::npos) << second;
  EXPECT_NE(second.find("second start"), std::string::npos) << second;
}

TEST_F(LoggingSetUp, ConsoleAndFileUseTheirPatterns) {
  run_set_up([] {
    pelmora::log::pm().info("hello there");
    pelmora::log::lensfun().error("no lens");
    // The order matters for create_logger: the console sink comes first, the file sink second.
    auto sinks = pelmora::log::pm().sinks();
    auto created = pelmora::create_logger(sinks[0], sinks[1], "pm:a_long_logger_name", spdlog::level::info);
    if (created.is_error()) return fmt::format("{}", created.error());
    created.value()->warn("long name");
    return std::string();
  });
  const std::string console = read_file(stdout_path());
  const std::string file = read_file(log_path());

  // The console shows the time to the millisecond, the name in bold and padded on the left to 11
  // characters, and the level cut to four letters, such as "erro".
  const std::regex console_hello("^ *([0-9]+)  ([0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3}) \x1b\\[1m         pm\x1b\\[0m:info \\| hello there$");
  // The file has six decimals of the second, of which group 2 takes the first three to compare
  // with the console. The level is written out and padded on the right to 8 characters.
  const std::regex file_hello("^\\[([0-9]+)\\] ([0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3})[0-9]{3}          pm:info     \\| hello there$");
  const auto console_lines = lines_containing(console, "hello there");
  const auto file_lines = lines_containing(file, "hello there");
  ASSERT_EQ(console_lines.size(), 1u) << console;
  ASSERT_EQ(file_lines.size(), 1u) << file;
  // A match result points into the string it was made from, so console_lines and file_lines must
  // live as long as c and f are used.
  std::smatch c, f;
  ASSERT_TRUE(std::regex_match(console_lines[0], c, console_hello)) << console_lines[0];
  ASSERT_TRUE(std::regex_match(file_lines[0], f, file_hello)) << file_lines[0];
  EXPECT_EQ(c[1], f[1]) << "one message, one thread id";
  EXPECT_EQ(c[2], f[2]) << "one message, one time";

  // " pm:lensfun" gets one blank to reach 11 characters. A name longer than that is kept whole and
  // just shifts the rest of the line.
  const struct {
    const char *needle;
    std::string on_console;
    std::string in_file;
  } cases[] = {
      {"no lens", "\x1b[1m pm:lensfun\x1b[0m:erro | no lens", " pm:lensfun:error    | no lens"},
      {"long name", "\x1b[1mpm:a_long_logger_name\x1b[0m:warn | long name", " pm:a_long_logger_name:warning  | long name"},
  };
  for (const auto &row : cases) {
    const auto on_console = lines_containing(console, row.needle);
    const auto in_file = lines_containing(file, row.needle);
    ASSERT_EQ(on_console.size(), 1u) << console;
    ASSERT_EQ(in_file.size(), 1u) << file;
    EXPECT_NE(on_console[0].find(row.on_console), std::string::npos) << on_console[0];
    EXPECT_NE(in_file[0].find(row.in_file), std::string::npos) << in_file[0];
  }
  EXPECT_EQ(file.find('\r'), std::string::npos);
}

// "pm" lets info and above through and the pipeline logger only errors and above. The levels
// belong to the loggers, so a filtered line is missing from console and file alike.
TEST_F(LoggingSetUp, DefaultLevelsFilterBeforeEitherSink) {
  run_set_up([] {
    pelmora::log::pm().debug("hidden debug on pm");
    corvane::log::pipeline().info("hidden info on the pipeline");
    pelmora::log::pm().info("shown info on pm");
    return std::string();
  });
  const std::string console = read_file(stdout_path());
  const std::string file = read_file(log_path());
  for (const std::string &text : {console, file}) {
    EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
    EXPECT_NE(text.find("shown info on pm"), std::string::npos) << text;
  }
}

// The body collects its findings in a string, because a failed EXPECT in a forked child would not
// be counted by the parent.
TEST_F(LoggingSetUp, ThirteenLoggersOverBothSinksAtTheirDefaultLevels) {
  run_set_up([] {
    std::string failures;
    const struct {
      const char *name;
      spdlog::level::level_enum level;
      // Compared by address with the registry's entry: accessor and name must lead to the same
      // logger, otherwise a level set through one would not show through the other.
      spdlog::logger *through_accessor;
    } table[] = {
        {"cv", spdlog::level::info, &corvane::log::cv()},
        {"cv:pipeline", spdlog::level::err, &corvane::log::pipeline()},
        {"cv:denoise", spdlog::level::err, &corvane::log::denoise()},
        {"cv:halide", spdlog::level::info, &corvane::log::halide()},
        {"cv:ds", spdlog::level::err, &corvane::log::ds()},
        {"cv:jrs", spdlog::level::err, &corvane::log::jrs()},
        {"pm", spdlog::level::info, &pelmora::log::pm()},
        {"bgfx", spdlog::level::info, &pelmora::log::bgfx()},
        {"pm:ai", spdlog::level::info, &pelmora::log::ai()},
        {"pm:lensfun", spdlog::level::err, &pelmora::log::lensfun()},
        {"taglore", spdlog::level::err, &pelmora::log::taglore()},
        {"pm:thumbdb", spdlog::level::info, &pelmora::log::thumbdb()},
        {"pm:timer", spdlog::level::err, &pelmora::log::timer()},
    };
    // at() throws when a sink is missing, where [] would read past the end of the list.
    const auto console = pelmora::log::pm().sinks().at(0);
    const auto file = pelmora::log::pm().sinks().at(1);
    if (!std::dynamic_pointer_cast<spdlog::sinks::stdout_color_sink_mt>(console)) failures += "console sink first\n";
    if (!std::dynamic_pointer_cast<pelmora::LogFileSink>(file)) failures += "file sink second\n";
    const spdlog::sink_ptr ring = pelmora::last_log_lines();
    for (const auto &row : table) {
      auto registered = spdlog::get(row.name);
      if (!registered) {
        failures += fmt::format("{} not registered\n", row.name);
        // The checks below use the pointer, so a logger that is not registered has to be skipped.
        continue;
      }
      if (registered.get() != row.through_accessor) failures += fmt::format("{}: accessor differs\n", row.name);
      if (registered->level() != row.level) failures += fmt::format("{}: level {}\n", row.name, static_cast<int>(registered->level()));
      // Compares the sink pointers in order. All loggers share the same three objects, with the
      // ring of last lines at the end.
      if (registered->sinks() != std::vector<spdlog::sink_ptr>{console, file, ring}) failures += fmt::format("{}: sinks\n", row.name);
      // A crash cannot flush: warnings and worse must be on disk when they are logged.
      if (registered->flush_level() != spdlog::level::warn) failures += fmt::format("{}: flush level\n", row.name);
    }
    // Plain spdlog::info and the like go to the default logger, so those lines belong to "pm".
    if (spdlog::default_logger_raw() != &pelmora::log::pm()) failures += "default logger is not pm\n";

    // A level chosen before the engine starts survives the engine's own set-up.
    spdlog::get("cv:jrs")->set_level(spdlog::level::trace);
    // The set-up must leave loggers that already exist alone. cv:jrs starts at err, so a level
    // still at trace shows that it was not made anew, and three sinks show that none was lost or
    // added.
    corvane::setup_engine_loggers();
    if (corvane::log::jrs().level() != spdlog::level::trace || corvane::log::jrs().sinks().size() != 3)
      failures += "engine set-up replaced cv:jrs\n";
    return failures;
  });
}

TEST_F(LoggingSetUp, TagloreTextsAppearOnlyWhenItsLoggerIsLowered) {
  run_set_up([] {
    // taglore is reached through two globals, a switch and a print function, and the set-up has to
    // fill in both.
    if (!taglore::debug_enabled || taglore::debug_print != &pelmora::log_taglore_debug)
      return std::string("taglore hooks not installed\n");
    taglore::debug_print("tag text at default level");
    pelmora::log::taglore().set_level(spdlog::level::debug);
    // The braces must come out as they are: the hook has to log the text as an argument, since as
    // a format string it would ask for a value that is not there.
    taglore::debug_print("tag text {} after lowering");
    return std::string();
  });
  const std::string file = read_file(log_path());
  const std::string console = read_file(stdout_path());
  for (const std::string &text : {console, file}) EXPECT_EQ(text.find("tag text at default level"), std::string::npos);
  const auto lowered = lines_containing(file, "tag text {} after lowering");
  ASSERT_EQ(lowered.size(), 1u) << file;
  EXPECT_NE(lowered[0].find("    taglore:debug    | tag text {} after lowering"), std::string::npos) << lowered[0];
  EXPECT_EQ(lines_containing(console, "tag text {} after lowering").size(), 1u) << console;
}

TEST_F(LoggingSetUp, LoggerErrorsAreLoggedOnceWithoutRecursion) {
  run_set_up([] {
    // fmt::runtime moves the format check from compile time to run time, so the mismatch is raised
    // while logging and reaches the error handler.
    pelmora::log::pm().info(fmt::runtime("bad format {:d}"), "not a number");
    // From here every write of "pm" fails once more after reaching the file,
    // also the handler's own line.
    pelmora::log::pm().sinks().push_back(std::make_shared<FailingSink>());
    // The failing sink was added last, so the file sink has already written the line when the
    // exception comes.
    pelmora::log::pm().info("reaches the file, then breaks");
    return std::string();
  });
  const std::string file = read_file(log_path());
  const auto errors = lines_containing(file, "*** LOGGER ERROR ***: ");
  // One error comes from the bad format and one from the broken sink. The handler writes its line
  // through "pm" as well and meets the broken sink again; that second failure must be dropped, or
  // reporting would call itself without end.
  ASSERT_EQ(errors.size(), 2u) << file;
  EXPECT_NE(errors[0].find("pm:error    | *** LOGGER ERROR ***: "), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("*** LOGGER ERROR ***: sink broke"), std::string::npos) << errors[1];
  EXPECT_EQ(lines_containing(file, "reaches the file, then breaks").size(), 1u) << file;
}

TEST_F(LoggingSetUp, GoesOnOnTheConsoleWhenTheLogFileCannotBeOpened) {
  fs::create_directories(log_path());  // a folder where the file should be
  run_set_up([] {
    pelmora::log::pm().info("still logging");
    // The usual three sinks come down to two, so the file sink is left out altogether and not kept
    // in a broken state.
    return pelmora::log::pm().sinks().size() == 2 ? std::string() : std::string("file sink kept\n");
  });
  const std::string console = read_file(stdout_path());
  EXPECT_EQ(lines_containing(console, "Logging to the console only; cannot open the log file: ").size(), 1u) << console;
  EXPECT_EQ(lines_containing(console, "still logging").size(), 1u) << console;
}

// What stands where the log file goes is written only when it is a plain file of this user:
// a link, a FIFO or a second name of another file is refused and the log stays on the console.
TEST_F(LoggingSetUp, NeverWritesThroughWhatWasPlantedInTheLogFilesPlace) {
  // Both links lead to this file, so writing through either of them would change its text.
  const fs::path victim = home_ / "victim";
  const struct {
    const char *name;
    std::function<void()> plant;
  } cases[] = {
      {"symbolic link", [&] { fs::create_symlink(victim, log_path()); }},
      {"hard link", [&] { fs::create_hard_link(victim, log_path()); }},
      {"fifo", [&] { ASSERT_EQ(mkfifo(log_path().c_str(), 0600), 0); }},
  };
  // Each round writes the victim anew and plants one entry. The log's place has to be empty by
  // then, because creating a link or a FIFO fails on a name that exists.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(log_path().parent_path());
    std::ofstream(victim) << "not the log\n";
    c.plant();
    run_set_up([] {
      pelmora::log::pm().warn("a line for the log");
      return std::string();
    });
    // Checks that the file was neither emptied nor appended to. The FIFO does not touch the
    // victim; there it counts that the child finishes, as a blocking open for writing waits until
    // a reader comes.
    EXPECT_EQ(read_file(victim), "not the log\n");
    const std::string console = read_file(stdout_path());
    EXPECT_EQ(lines_containing(console, "Logging to the console only; cannot open the log file: Cannot open ").size(), 1u)
        << console;
    EXPECT_EQ(lines_containing(console, "a line for the log").size(), 1u) << console;
    // Removes the planted entry itself; for a symbolic link the target stays.
    fs::remove(log_path());
  }
}

// Has its own child because run_set_up unsets XDG_DATA_HOME, which this case needs. The variable
// names a plain file, so no folder can be created beneath it.
TEST_F(LoggingSetUp, SaysWhyThePreferencesFolderCannotBeMade) {
  std::ofstream(home_ / "a file") << "x";
  EXPECT_EXIT(
      {
        setenv("XDG_DATA_HOME", (home_ / "a file").c_str(), 1);
        if (!std::freopen(stdout_path().c_str(), "w", stdout)) std::_Exit(3);
        pelmora::setup_logging();
        spdlog::shutdown();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  const std::string console = read_file(stdout_path());
  // The message names the folder that was wanted, the variable it came from and the part of the
  // path that stands in the way.
  EXPECT_EQ(lines_containing(console, "Logging to the console only; cannot open the log file: Cannot make the "
                                      "preferences folder " + (home_ / "a file").string() +
                                          "/Brightfold/Pelmora/ (from XDG_DATA_HOME): " + (home_ / "a file").string() +
                                          " is not a folder")
                .size(),
            1u)
      << console;
}

// A taken name gives an error result and leaves the registered logger as it was. The second call
// asks for trace, so a level still at info shows that nothing of it was applied.
TEST_F(LoggingSetUp, SecondRegistrationOfANameFails) {
  run_set_up([] {
    auto sinks = pelmora::log::pm().sinks();
    auto again = pelmora::create_logger(sinks[0], sinks[1], "pm", spdlog::level::trace);
    if (!again.is_error()) return std::string("registered pm twice\n");
    if (spdlog::get("pm").get() != &pelmora::log::pm() || pelmora::log::pm().level() != spdlog::level::info)
      return std::string("the first pm was replaced\n");
    return std::string();
  });
}

}  // namespace
