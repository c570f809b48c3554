/*
 * Checks that an atomic write either replaces its target completely or leaves it as it was, and
 * that temporary files do not pile up in the target's folder. Temporaries have a fixed number of
 * numbered names per folder, and a writer holds one by locking it with flock. The tests therefore
 * compete for those names: with threads, with child processes that are killed or hold locks, and
 * with foreign entries placed under the same names. Each test then reads the target back and
 * counts the entries and temporaries left in its own scratch folder.
 */
#include "pelmora/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_holding.h"

namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pm_atomic_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id would upset the entry counts, so it is
    // cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Counts everything directly in the folder, temporaries included. One entry after a write to a
  // single target therefore means that nothing was left behind.
  size_t entries() const { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  size_t temporaries() const {
    size_t n = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
      n += pelmora::is_atomic_temporary_name(e.path().filename().string()) ? 1 : 0;
    return n;
  }
  static mode_t mode_of(const fs::path &p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Keeps the permission bits and drops the file type, which st_mode also carries.
    return st.st_mode & 07777;
  }

  fs::path dir;
};

TEST_F(AtomicFile, ReplacesTheFileAndKeepsItsMode) {
  const fs::path file = dir / "config.json";
  // A umask of 027 turns the usual 0666 of a new file into 0640. The umask belongs to the whole
  // process, so it is put back right after the check.
  const mode_t saved_umask = ::umask(027);
  ASSERT_TRUE(pelmora::write_file_atomically(file, "first"));
  EXPECT_EQ(mode_of(file), mode_t(0640)) << "a new file follows the umask";
  ::umask(saved_umask);

  // 0600 differs from the mode the file was created with, so the check after the second write
  // shows that the mode was carried over to the replacement.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_TRUE(pelmora::write_file_atomically(file, "second"));
  EXPECT_EQ(read(file), "second");
  EXPECT_EQ(mode_of(file), mode_t(0600));
  EXPECT_EQ(entries(), 1u);
}

// With one temporary name per target, two savers overwrote each other's temporary file.
TEST_F(AtomicFile, ConcurrentWritersEachReplaceTheWholeFile) {
  const fs::path file = dir / "config.json";
  std::vector<std::string> texts;
  // Each text is a single letter repeated, so a file mixed from two writers equals none of the
  // eight.
  for (char c = 'a'; c < 'a' + 8; ++c) texts.push_back(std::string(200000, c));
  // One counter per writer: each thread touches only its own element, so no lock is needed.
  std::vector<int> failures(texts.size(), 0);
  std::vector<std::thread> writers;
  for (size_t i = 0; i < texts.size(); ++i)
    writers.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round)
        if (!pelmora::write_file_atomically(file, texts[i])) ++failures[i];
    });
  for (std::thread &t : writers) t.join();
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(failures[i], 0) << "writer " << i;
  const std::string result = read(file);
  EXPECT_TRUE(std::set<std::string>(texts.begin(), texts.end()).count(result)) << "torn file of " << result.size();
  EXPECT_EQ(entries(), 1u) << "a temporary file was left behind";
}

TEST_F(AtomicFile, FailureLeavesTheTargetAndNoTemporaryFile) {
  const fs::path occupied = dir / "config.json";
  // A directory that is not empty cannot be replaced by a rename, so the write fails at its last
  // step, when the temporary already exists. The single entry counted afterwards is this
  // directory.
  fs::create_directories(occupied / "inside");
  const auto replaced = pelmora::write_file_atomically(occupied, "text");
  ASSERT_FALSE(replaced);
  EXPECT_NE(replaced.error().message.find("Cannot replace"), std::string::npos) << replaced.error();
  EXPECT_TRUE(fs::exists(occupied / "inside"));
  EXPECT_EQ(entries(), 1u);

  const auto no_folder = pelmora::write_file_atomically(dir / "missing" / "config.json", "text");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().system_error, std::errc::no_such_file_or_directory);
}

TEST_F(AtomicFile, TargetsOfTheLongestLegalNameAreWritten) {
  std::string utf8;
  while (utf8.size() + 3 <= 255) utf8 += "\xe5\x86\x99";
  // Each name is exactly 255 bytes: 255 letters, 85 characters of 3 bytes, and a dot with 254
  // letters. A temporary named after its target plus a suffix would be too long here.
  const std::vector<std::string> names = {std::string(255, 'n'), utf8, "." + std::string(254, 'h')};
  for (const std::string &name : names) {
    ASSERT_TRUE(pelmora::write_file_atomically(dir / name, name)) << name.size() << " bytes: " << name;
    EXPECT_EQ(read(dir / name), name);
  }
  EXPECT_EQ(entries(), names.size());

  const auto too_long = pelmora::write_file_atomically(dir / std::string(256, 'n'), "text");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().system_error, std::errc::filename_too_long) << too_long.error();
  EXPECT_EQ(temporaries(), 0u);
}

// A writer killed at random moments of its writes: the folder never holds more than the one
// temporary the killed write left, and the next write takes it over.
TEST_F(AtomicFile, TemporariesOfKilledWritersDoNotPileUp) {
  const fs::path file = dir / "photo.nef.pma";
  const std::string text(4 << 20, 'k');  // a write that takes its time
  // The fixed seed repeats the same fractions in each test run; the actual moment of a kill still
  // depends on how fast the writes are.
  std::mt19937 rng(29);
  using clock = std::chrono::steady_clock;
  int left_one = 0;
  for (int round = 0; round < 40; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const auto started = clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child loops forever, so it asks the kernel to kill it if the test process dies first.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (;;) {
        if (!pelmora::write_file_atomically(file, text)) _exit(3);
        if (::write(progress[1], "s", 1) != 1) _exit(4);
      }
    }
    // With the parent's write end closed, a child that exits early makes the read below return 0
    // and fail the test instead of blocking it.
    close(progress[1]);
    // One whole write tells how long one takes; the kill meets the next one at a random moment.
    char byte = 0;
    ASSERT_EQ(::read(progress[0], &byte, 1), 1);
    const auto one_write = clock::now() - started;
    // Sleeps between 0 and 0.999 of the time measured up to the first whole write. If that took 8
    // ms and the draw is 250, the kill comes about 2 ms into the following writes.
    std::this_thread::sleep_for(one_write * double(rng() % 1000) / 1000.0);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    close(progress[0]);
    int status = 0;
    // Once waitpid returns, the child is gone and its locks with it, so the folder no longer
    // changes while it is inspected.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

    // The first byte on the pipe proved that one write was complete, so the target must exist at
    // full size whenever the kill came.
    EXPECT_EQ(read(file).size(), text.size()) << "round " << round << ": a torn file";
    ASSERT_LE(temporaries(), 1u) << "round " << round << ": temporaries pile up";
    // Adds 0 or 1 per round. A total of zero would mean that every kill fell between writes and
    // the test had shown nothing.
    left_one += int(temporaries());
  }
  EXPECT_GT(left_one, 0) << "no kill met a write under way";

  ASSERT_TRUE(pelmora::write_file_atomically(file, "after"));
  EXPECT_EQ(read(file), "after");
  EXPECT_EQ(entries(), 1u) << "the killed writer's temporary is still there";
}

TEST_F(AtomicFile, ATemporaryHeldByALiveWriterIsLeftAloneAndGoesOnceItsWriterIsGone) {
  // Slots 0 and 2 are taken and slot 1 between them stays free, so the write has to pass over a
  // held one.
  const std::string slot_0 = pelmora::atomic_temporary_path(dir, 0).string();
  const std::string slot_2 = pelmora::atomic_temporary_path(dir, 2).string();
  {
    test_support::ChildHolding writer([&] {
      for (const std::string *name : {&slot_0, &slot_2}) {
        // The descriptor is left open on purpose: the lock belongs to it and lasts until the child
        // ends.
        const int fd = ::open(name->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, "partial", 7) != 7 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
      }
      return true;
    });
    ASSERT_TRUE(writer.holding());
    ASSERT_TRUE(pelmora::write_file_atomically(dir / "a.json", "whole"));
    EXPECT_EQ(read(dir / "a.json"), "whole");
    EXPECT_EQ(read(slot_0), "partial") << "a live writer's temporary was taken";
    EXPECT_EQ(read(slot_2), "partial");
    EXPECT_EQ(temporaries(), 2u);
  }  // the writer ends without renaming its temporaries
  // Another target of the folder: one stale temporary is taken over, the other removed.
  ASSERT_TRUE(pelmora::write_file_atomically(dir / "b.json", "other"));
  EXPECT_EQ(read(dir / "b.json"), "other");
  EXPECT_EQ(temporaries(), 0u);
  EXPECT_EQ(entries(), 2u);
}

TEST_F(AtomicFile, AWriteWaitsWhileEveryTemporaryIsHeld) {
  std::vector<std::string> names;
  for (unsigned slot = 0; slot < pelmora::k_atomic_temporary_slots; ++slot)
    names.push_back(pelmora::atomic_temporary_path(dir, slot).string());
  test_support::ChildHolding writers([&] {
    for (const std::string &name : names) {
      const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    }
    return true;
  });
  ASSERT_TRUE(writers.holding());
  auto write = std::async(std::launch::async,
                          [&] { return pelmora::write_file_atomically(dir / "a.json", "whole").has_value(); });
  // A timeout is the wanted outcome: after 200 ms the write is still waiting for a slot. It can
  // finish only after the release below.
  EXPECT_EQ(write.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "wrote through a temporary another writer holds";
  writers.release();
  EXPECT_TRUE(write.get());
  EXPECT_EQ(read(dir / "a.json"), "whole");
  EXPECT_EQ(temporaries(), 0u);
}

TEST_F(AtomicFile, EntriesUnderItsTemporaryNamesThatAreNotItsOwnAreLeftAlone) {
  const fs::path outside = dir / "outside.txt";
  std::ofstream(outside) << "keep";
  const auto slot = [&](unsigned s) { return pelmora::atomic_temporary_path(dir, s); };
  // Four kinds of foreign entry fill the first slots. Writing through the symlink or the hard link
  // would change outside.txt, and opening the pipe for writing could block with no reader.
  fs::create_directory(slot(0));
  fs::create_symlink(outside, slot(1));
  ASSERT_EQ(::mkfifo(slot(2).c_str(), 0600), 0);
  fs::create_hard_link(outside, slot(3));

  ASSERT_TRUE(pelmora::write_file_atomically(dir / "a.json", "whole"));
  EXPECT_EQ(read(dir / "a.json"), "whole");
  EXPECT_EQ(read(outside), "keep") << "written through a link";
  // symlink_status does not follow links, so the check for slot 1 sees the link itself and not the
  // file it points to.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(slot(0))));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(slot(1))));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(slot(2))));
  // Two names remain, outside.txt and slot 3, so the hard link was not removed as a stale
  // temporary either.
  EXPECT_EQ(fs::hard_link_count(outside), 2u);

  // A target with such a name could later be taken for a stale temporary and removed by another
  // write, so it is refused and nothing is created.
  const auto itself = pelmora::write_file_atomically(slot(4), "text");
  ASSERT_FALSE(itself) << "a temporary's name is no target";
  EXPECT_FALSE(fs::exists(slot(4)));
}

}  // namespace
