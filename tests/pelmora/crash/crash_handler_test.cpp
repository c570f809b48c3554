// The crash handlers in a program that faults on purpose: the report, the log and the exit status,
// the folder reports go to and what was planted there, and reports of dumps an earlier run left.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "crash_run.h"
#include "pelmora/app/case_name.h"
#include "pelmora/app/child_process.h"
#include "pelmora/crash_dump.h"

namespace {

namespace fs = std::filesystem;
using pelmora_test::CrashRun;
using pelmora_test::files_with_prefix;
using pelmora_test::read_file;

class CrashHandlerTest : public testing::TestWithParam<pelmora_test::CrashCase> {};

TEST_P(CrashHandlerTest, LeavesAReportTheLogAndTheSignal) { pelmora_test::expect_report(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Faults, CrashHandlerTest, testing::ValuesIn(pelmora_test::crash_cases()),
                         pelmora_test::CaseName());

bool private_folder(const fs::path &p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
}

bool private_file(const fs::path &p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0600;
}

// Waits for what a reporter in the background does; the wait ends long before any test time-out.
bool eventually(const std::function<bool()> &done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Links planted where the log, the dump and the report go are never followed: the victim
// stays as it was and the report is a new private file.
TEST(CrashHandler, NeverWritesThroughALinkPlantedInTheReportFolder) {
  const fs::path scratch = fs::temp_directory_path() / ("pm_planted_" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const fs::path victim = scratch / "victim";
  std::ofstream(victim) << "root's file\n";
  // The preferences folder exists before the run, with the log's name taken by a link.
  const fs::path home = scratch / "home";
  const fs::path folder = home / ".local/share/Brightfold/Pelmora";
  fs::create_directories(folder);
  fs::create_symlink(victim, folder / "pelmora.log");
  pelmora_test::ChildProcess child({PM_CRASH_TEST_PROGRAM, "segv"},
                                   {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"PM_CRASH_TEST_PLANT", victim.string()}});
  child.wait();
  EXPECT_EQ(child.end_signal().value_or(0), SIGSEGV) << child.output();
  EXPECT_EQ(read_file(victim), "root's file\n");
  EXPECT_TRUE(fs::is_symlink(folder / "pelmora.log"));
  const std::string ids = "crashinfo.P" + std::to_string(child.pid()) + ".T" + std::to_string(child.pid());
  EXPECT_TRUE(private_file(folder / (ids + ".log"))) << child.output();
  EXPECT_NE(read_file(folder / (ids + ".log")).find("CrashHandler: (SIGNAL 11)"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / (ids + ".dump")))) << "the dump was made anew and removed";
  fs::remove_all(scratch);
}

// Without a preferences folder the report goes to a private folder: the user's runtime folder
// when it is private, else one made at the crash in the temporary folder. A planted
// "/tmp/pelmora.log" or a planted runtime folder is never used.
TEST(CrashHandler, WithoutAPreferencesFolderReportsGoToAPrivateFolder) {
  const fs::path scratch = fs::temp_directory_path() / ("pm_private_" + std::to_string(getpid()));
  const fs::path victim = scratch / "victim";
  const fs::path temporary = scratch / "tmp";
  const fs::path runtime = scratch / "run";
  struct Case {
    const char *name;
    bool private_runtime;           // XDG_RUNTIME_DIR set to a private folder
    bool runtime_folder_is_a_link;  // its "pelmora" planted as a link to a folder of the victim's
    fs::path expected_parent;       // empty: a new folder in the temporary folder
  };
  const Case cases[] = {
      {"runtime folder", true, false, runtime / "pelmora"},
      {"no runtime folder", false, false, {}},
      {"runtime folder with a planted link", true, true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(scratch);
    fs::create_directories(temporary);
    fs::create_directories(scratch / "victim's folder");
    std::ofstream(victim) << "root's file\n";
    fs::create_symlink(victim, temporary / "pelmora.log");
    std::ofstream(scratch / "home") << "a file where the home folder should be\n";
    std::map<std::string, std::string> env{{"HOME", (scratch / "home").string()}, {"XDG_DATA_HOME", ""},
                                           {"TMPDIR", temporary.string()}, {"XDG_RUNTIME_DIR", ""}};
    if (c.private_runtime) {
      fs::create_directories(runtime);
      fs::permissions(runtime, fs::perms::owner_all);
      env["XDG_RUNTIME_DIR"] = runtime.string();
    }
    if (c.runtime_folder_is_a_link) fs::create_symlink(scratch / "victim's folder", runtime / "pelmora");

    pelmora_test::ChildProcess child({PM_CRASH_TEST_PROGRAM, "segv"}, env);
    child.wait();
    EXPECT_EQ(child.end_signal().value_or(0), SIGSEGV) << child.output();
    std::vector<fs::path> reports;
    for (fs::recursive_directory_iterator it(scratch), end; it != end; ++it)
      if (it->path().extension() == ".log" && it->path().filename().string().rfind("crashinfo.P", 0) == 0)
        reports.push_back(it->path());
    ASSERT_EQ(reports.size(), 1u) << child.output();
    const fs::path parent = reports[0].parent_path();
    if (!c.expected_parent.empty()) {
      EXPECT_EQ(parent, c.expected_parent);
    } else {
      EXPECT_EQ(parent.parent_path(), temporary);
      EXPECT_EQ(parent.filename().string().rfind("pelmora-crash-", 0), 0u) << parent;
    }
    EXPECT_TRUE(private_folder(parent)) << parent;
    EXPECT_TRUE(private_file(reports[0]));
    EXPECT_EQ(read_file(victim), "root's file\n");
    EXPECT_TRUE(fs::is_empty(scratch / "victim's folder"));
  }
  fs::remove_all(scratch);
}

// Without its reporter the handler leaves the dump, and the next start has it reported in the background.
TEST(CrashHandler, WithoutTheReporterTheNextStartWritesTheReport) {
  const CrashRun run("segv", "/nonexistent/pelmora-crash-reporter");
  EXPECT_EQ(run.end_signal.value_or(0), SIGSEGV) << run.output;
  EXPECT_NE(run.output.find("did not finish it. It is written at the next start from "), std::string::npos) << run.output;
  const std::vector<fs::path> dumps = files_with_prefix(run.folder, "crashinfo.", ".dump");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_TRUE(private_file(dumps[0]));
  EXPECT_TRUE(files_with_prefix(run.folder, "crashinfo.", ".log").empty());

  // A report that cannot be written is said on standard error, and the dump stays.
  const fs::path blocked = run.folder / (dumps[0].stem().string() + ".log");
  fs::create_directory(blocked);
  const pelmora_test::RunResult refused = pelmora_test::run_program({PM_CRASH_REPORTER, "--dump", dumps[0].string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.output.find("Crash report not written: "), std::string::npos) << refused.output;
  EXPECT_TRUE(fs::exists(dumps[0]));
  fs::remove_all(blocked);

  const pelmora_test::RunResult next = pelmora_test::run_program({PM_BINARY_DIR "/pelmora", "--help"},
                                                                 {{"HOME", run.home.string()}, {"XDG_DATA_HOME", ""}});
  EXPECT_EQ(next.exit_code, 0);
  EXPECT_NE(next.output.find("An earlier run crashed; its report is written from " + dumps[0].string() +
                             " in the background"),
            std::string::npos)
      << next.output;
  // The reporter takes the dump as "<dump>.tried" and removes it once the report is written.
  ASSERT_TRUE(eventually([&] {
    return files_with_prefix(run.folder, "crashinfo.", ".dump").empty() &&
           files_with_prefix(run.folder, "crashinfo.", ".tried").empty();
  }));
  const std::vector<fs::path> reports = files_with_prefix(run.folder, "crashinfo.", ".log");
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = read_file(reports[0]);
  EXPECT_EQ(report.rfind("CrashHandler: (SIGNAL 11) SIGSEGV", 0), 0u);
  EXPECT_NE(report.find("| pm_crash_test_null_write()   @ "), std::string::npos) << report;
  EXPECT_TRUE(private_file(reports[0]));
}

}  // namespace
