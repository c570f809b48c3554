/*
 * Runs the crash test program as a child process in a home folder of its own and checks the
 * report, the log and the way the process ended. A table holds what differs from case to case; the
 * checks common to the cases are in expect_report. Constructing a CrashRun does the whole run, and
 * its destructor deletes the home folder, so files have to be read while the object lives. The
 * child's process id links a run to its report, whose file name contains it.
 */
#include "crash_run.h"

#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "pelmora/app/child_process.h"
#include "pelmora/application_build_info.h"

namespace pelmora_test {

namespace fs = std::filesystem;

namespace {

// Takes the first "model name" line and skips the colon and the blank after it. The result is
// empty when there is no such line.
std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return {};
}

// The text after `label` up to the end of its line, or nothing when the label is missing.
std::optional<std::string> line_after(const std::string &text, const std::string &label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  const size_t begin = at + label.size();
  // If the last line has no line break, find returns npos and the length is larger than what is
  // left, so substr stops at the end of the text.
  return text.substr(begin, text.find('\n', begin) - begin);
}

// A null signal line marks the cases that end through std::terminate: the process still dies of
// SIGABRT, but the report must have no "CrashHandler:" line. Entries that stop before the last
// field run on the main thread.
const CrashCase k_cases[] = {
    {"segv", SIGSEGV, "pm_crash_test_null_write()", "CrashHandler: (SIGNAL 11) SIGSEGV, code 1 (SEGV_MAPERR)",
     {"\nMEM: 0x0\n", "\n         Rip: 0x"}, {}},
    {"fpe", SIGFPE, "pm_crash_test_divide_by_zero()", "CrashHandler: (SIGNAL 8) SIGFPE, code 1 (FPE_INTDIV)",
     {}, {}},
    {"assert", SIGABRT, "pm_crash_test_failed_assertion()", "CrashHandler: (SIGNAL 6) SIGABRT, code -6 (SI_TKILL)",
     {},
     // The assertion handler's own lines, with its trace.
     {"Assertion failed: (g_zero == 1)\nDescription: The crash test's assertion.", "pm_crash_test_failed_assertion"}},
    {"terminate", SIGABRT, "pm_crash_test_throw_std()", nullptr,
     {"Uncaught std::exception:\nescaped from the crash test\n\n## Version Info\n", "\nIP: 0x0\nMEM: 0x0\n\n\nThread ID: "},
     {}},
    {"terminate-unknown", SIGABRT, "pm_crash_test_throw_other()", nullptr,
     {"Uncaught std::exception:\n<unknown exception>\n\n"}, {}},
    {"worker", SIGSEGV, "pm_crash_test_null_write()", "CrashHandler: (SIGNAL 11) SIGSEGV, code 1 (SEGV_MAPERR)", {}, {},
     true},
    // The overflow leaves no stack to run on but the thread's alternate one.
    {"worker-overflow", SIGSEGV, "pm_crash_test_recurse(int)", "CrashHandler: (SIGNAL 11) SIGSEGV, code 2 (SEGV_ACCERR)",
     {}, {}, true},
    // The place of the fault address holds the sender's process id: it must not be shown.
    {"sent", SIGSEGV, "pm_crash_test_sent_signal()", "CrashHandler: (SIGNAL 11) SIGSEGV, code 0 (SI_USER)",
     {"\nMEM: 0x0\n"}, {}},
    {"taken", SIGSEGV, "pm_crash_test_null_write()", "CrashHandler: (SIGNAL 11) SIGSEGV, code 1 (SEGV_MAPERR)", {},
     {"The crash handler had been replaced for SIGSEGV (by " PM_CRASH_TEST_PROGRAM "); ours are back."}},
};

}  // namespace

std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The error_code overloads turn a missing or unreadable folder into an empty or shorter list
// instead of an exception. `ext` includes the dot and is compared with the last extension only, so
// "x.dump.tried" is not found as ".dump". The order of the result is not defined.
std::vector<fs::path> files_with_prefix(const fs::path &folder, const std::string &prefix, const std::string &ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0 && it->path().extension() == ext) out.push_back(it->path());
  return out;
}

CrashRun::CrashRun(const std::string &how, const std::string &reporter, std::map<std::string, std::string> env) {
  static int runs = 0;
  // The process id keeps test programs running at the same time apart, the counter the runs within
  // one of them. A folder left by an earlier process with the same id is removed first.
  home = fs::temp_directory_path() / ("pm_crash_" + std::to_string(getpid()) + "_" + std::to_string(++runs) + "_" + how);
  fs::remove_all(home);
  fs::create_directories(home);
  folder = home / ".local/share/Brightfold/Pelmora";
  std::vector<std::string> argv{PM_CRASH_TEST_PROGRAM, how};
  if (!reporter.empty()) argv.push_back(reporter);
  // try_emplace keeps a value the caller has given. A caller that sets HOME itself should note
  // that `home` and `folder` still point to the new folder.
  env.try_emplace("HOME", home.string());
  env.try_emplace("XDG_DATA_HOME", "");
  ChildProcess child(argv, env);
  // Waiting comes first, so that the signal and the output are those of a process that has ended.
  exit_code = child.wait();
  end_signal = child.end_signal();
  output = child.output();
  pid = child.pid();
}

CrashRun::~CrashRun() { fs::remove_all(home); }

// An unknown name ends the test program at once. The reference points into the static table and
// stays valid.
const CrashCase &crash_case(const std::string &name) {
  for (const CrashCase &c : k_cases)
    if (name == c.name) return c;
  std::abort();
}

std::vector<CrashCase> crash_cases() { return {std::begin(k_cases), std::end(k_cases)}; }

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, and
// the caller goes on.
void expect_report(const CrashCase &c, std::map<std::string, std::string> env) {
  const CrashRun run(c.name, {}, std::move(env));
  // The compute API chosen as the environment asks, and the handlers its driver put over ours undone.
  if (const char *api = std::getenv("PM_COMPUTE_API"); api != nullptr && std::string(api) == "OpenCL") {
    EXPECT_NE(run.output.find("Selected compute API: OpenCL"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The compute-API choice changed the handling of "), std::string::npos) << run.output;
  }
  // A crash must end the process by its signal. An exit code here means that the program went on
  // to exit normally or that the handler swallowed the signal.
  EXPECT_FALSE(run.exit_code.has_value()) << "exited with " << run.exit_code.value_or(0) << "\n" << run.output;
  EXPECT_EQ(run.end_signal.value_or(0), c.signal) << run.output;

  // The ".T" closes the number, so process 12 does not pick up a report of process 123.
  const std::vector<fs::path> reports = files_with_prefix(run.folder, "crashinfo.P" + std::to_string(run.pid) + ".T", ".log");
  ASSERT_EQ(reports.size(), 1u) << run.output;
  EXPECT_TRUE(files_with_prefix(run.folder, "crashinfo.", ".dump").empty()) << "the reporter removes the dump";
  const std::string report = read_file(reports[0]);

  if (c.signal_line != nullptr) {
    EXPECT_EQ(report.rfind(std::string(c.signal_line) + "\n", 0), 0u) << report.substr(0, 300);
  } else {
    EXPECT_EQ(report.find("CrashHandler:"), std::string::npos);
  }
  for (const std::string &part : c.in_report) EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;

  EXPECT_NE(report.find(std::string("## Version Info\n - Pelmora: ") + pelmora::build_info().version + "\n"),
            std::string::npos);
  // A missing line becomes an empty string, which the length check refuses; the check for hex
  // digits alone would let it pass.
  const std::string commit = line_after(report, "\n - Corvane: ").value_or("");
  EXPECT_EQ(commit.size(), 40u) << commit;
  EXPECT_EQ(commit.find_first_not_of("0123456789abcdef"), std::string::npos) << commit;

  // The thread: the report's name, its "Thread ID" line, the main thread or another.
  const std::string tid = line_after(report, "\nThread ID: ").value_or("");
  ASSERT_FALSE(tid.empty());
  EXPECT_EQ(reports[0].filename().string(), "crashinfo.P" + std::to_string(run.pid) + ".T" + tid + ".log");
  // On Linux the main thread's id equals the process id, so a different id means another thread
  // crashed.
  EXPECT_EQ(tid != std::to_string(run.pid), c.on_worker);

  // The faulting function, named in the resolved stack.
  const size_t stack = report.find("\nStacktrace:\n");
  const size_t cpu = report.find("\n# CPU info #\n");
  ASSERT_NE(stack, std::string::npos);
  ASSERT_NE(cpu, std::string::npos);
  // Only the part between the two headings is searched, since the function may also be named
  // elsewhere in the report. The bar before and the @ after make the whole symbol match, not just
  // a part of it.
  EXPECT_NE(report.substr(stack, cpu - stack).find(std::string("| ") + c.function + "   @ "), std::string::npos)
      << report.substr(stack, cpu - stack);
  EXPECT_NE(report.find("\nRaw backtrace:\n [  0] "), std::string::npos);

  // The system information of this machine.
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_NE(report.find("\nModel: " + cpu_model() + "\n"), std::string::npos);
  EXPECT_NE(report.find(std::string("\nKernel: ") + u.release + "\n"), std::string::npos);
  EXPECT_NE(report.find("\n64 bit\n"), std::string::npos);
  // atoll skips the padding and stops at the unit. A missing line counts as 0 and fails.
  EXPECT_GT(std::atoll(line_after(report, "\nMemory Physical Total: ").value_or("0").c_str()), 0);
  EXPECT_NE(report.find("\nGPUs: 1\n  * TestVendor Test Renderer\n    Driver: 9.9 Test Driver\n"), std::string::npos);

  // Every report line also went to standard output, then the handler's last word.
  EXPECT_NE(run.output.find("## Version Info\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Aborting now.\n"), std::string::npos) << run.output;

  // The last lines of every level logged before the fault, in the report.
  const size_t last_lines = report.find("\nLast log lines:\n");
  ASSERT_NE(last_lines, std::string::npos) << report;
  // The section ends at the first blank line, so later text cannot satisfy the checks below.
  const std::string tail = report.substr(last_lines, report.find("\n\n", last_lines) - last_lines);
  size_t at = 0;
  for (const char *line :
       {"pm:debug    | a debug line before the fault", "pm:info     | an info line before the fault",
        "pm:warning  | a warning line before the fault", "cv:error    | an engine error line before the fault"}) {
    // Each search starts where the last line was found, which checks the order too. A missing line
    // leaves the position alone, so the ones after it are still checked.
    const size_t found = tail.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << tail;
    if (found != std::string::npos) at = found;
  }

  // Private to its user.
  EXPECT_EQ(fs::status(reports[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The log holds what was logged at warning level and above before the fault.
  const std::string log = read_file(run.folder / "pelmora.log");
  EXPECT_NE(log.find("pm:warning  | a warning line before the fault\n"), std::string::npos) << log;
  EXPECT_NE(log.find("cv:error    | an engine error line before the fault\n"), std::string::npos) << log;
  // The terminate cases have no signal line, so there is none to look for in the log either.
  if (c.signal_line != nullptr) {
    EXPECT_NE(log.find(std::string("pm:critical | ") + c.signal_line + "\n"), std::string::npos) << log;
  }
  for (const std::string &part : c.in_log) EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
}

}  // namespace pelmora_test
