// Dumps an earlier run left, met at the next start: whatever they are, the start does not wait for them.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "crash_run.h"
#include "pelmora/app/child_process.h"
#include "pelmora/crash_dump.h"
#include "platform/stacktrace/stacktrace.h"

namespace {

namespace fs = std::filesystem;

__attribute__((noinline)) int pm_start_up_test_function() { return int(getpid()) + 2; }

// A FIFO, a dump too large, a link and a dump naming one file in forty spellings and a FIFO as
// objects: `pelmora --help` still answers at once, and only the last is reported, in the background.
TEST(CrashStartUp, DumpsOfAnEarlierRunNeverHoldUpTheStart) {
  const fs::path home = fs::temp_directory_path() / ("pm_start_up_" + std::to_string(getpid()));
  const fs::path folder = home / ".local/share/Brightfold/Pelmora";
  fs::create_directories(folder);
  const std::string head = std::string(pelmora::crash::k_dump_magic) + "\npid 3\ntid 3\nsignal 11\ncode 1\n";

  ASSERT_EQ(mkfifo((folder / "crashinfo.P1.T1.dump").c_str(), 0600), 0);
  std::ofstream(folder / "crashinfo.P2.T2.dump") << head;
  fs::resize_file(folder / "crashinfo.P2.T2.dump", pelmora::crash::k_max_dump_bytes + 1);
  fs::create_symlink(folder / "crashinfo.P1.T1.dump", folder / "crashinfo.P4.T4.dump");

  platform::prepare_safe_capture();
  platform::SafeObjectFrame where;
  const auto address = reinterpret_cast<uintptr_t>(&pm_start_up_test_function);
  ASSERT_TRUE(platform::safe_object_frame({address, true}, &where));
  const fs::path exe = fs::canonical(where.object_path);
  std::ofstream hostile(folder / "crashinfo.P3.T3.dump");
  hostile << head;
  for (int i = 0; i < 40; ++i)
    hostile << "frame 0x" << std::hex << address << " 1 0x" << where.object_address << std::dec << " "
            << exe.parent_path().string() << std::string(i + 1, '/') << exe.filename().string() << "\n";
  hostile << "frame 0x1 0 0x1 " << (folder / "crashinfo.P1.T1.dump").string() << "\nend\n";
  hostile.close();

  pelmora_test::ChildProcess start({PM_BINARY_DIR "/pelmora", "--help"}, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
  EXPECT_TRUE(start.read_until("Print CLI options", std::chrono::seconds(60))) << start.output();
  EXPECT_EQ(start.wait(), 0) << start.output();
  const std::string &out = start.output();
  for (const std::string &line :
       {"Not reporting the crash dump " + (folder / "crashinfo.P1.T1.dump").string() + ": not a regular file of this user",
        "Not reporting the crash dump " + (folder / "crashinfo.P2.T2.dump").string() + ": larger than 1048576 bytes",
        "Not reporting the crash dump " + (folder / "crashinfo.P4.T4.dump").string() + ": not a regular file of this user",
        "An earlier run crashed; its report is written from " + (folder / "crashinfo.P3.T3.dump").string() +
            " in the background"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  const fs::path report = folder / "crashinfo.P3.T3.log";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The reporter takes the dump as "<dump>.tried" and removes that once the report is written.
  while ((fs::exists(folder / "crashinfo.P3.T3.dump") || fs::exists(folder / "crashinfo.P3.T3.dump.tried")) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(report)) << out;
  const std::string text = pelmora_test::read_file(report);
  size_t resolved = 0;
  for (size_t at = text.find("| pm_start_up_test_function"); at != std::string::npos;
       at = text.find("| pm_start_up_test_function", at + 1))
    ++resolved;
  EXPECT_EQ(resolved, 40u) << text;
  EXPECT_NE(text.find("| <no symbol>   @   in " + (folder / "crashinfo.P1.T1.dump").string()), std::string::npos) << text;
  // What was refused stays for the user to look at.
  for (const char *name : {"crashinfo.P1.T1.dump", "crashinfo.P2.T2.dump"}) EXPECT_TRUE(fs::exists(folder / name)) << name;
  fs::remove_all(home);
}

}  // namespace
