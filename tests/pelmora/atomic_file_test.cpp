#include "pelmora/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pm_atomic_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
  size_t entries() const { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  static mode_t mode_of(const fs::path &p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  fs::path dir;
};

TEST_F(AtomicFile, ReplacesTheFileAndKeepsItsMode) {
  const fs::path file = dir / "config.json";
  const mode_t saved_umask = ::umask(027);
  ASSERT_TRUE(pelmora::write_file_atomically(file, "first"));
  EXPECT_EQ(mode_of(file), mode_t(0640)) << "a new file follows the umask";
  ::umask(saved_umask);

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
  for (char c = 'a'; c < 'a' + 8; ++c) texts.push_back(std::string(200000, c));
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

}  // namespace
