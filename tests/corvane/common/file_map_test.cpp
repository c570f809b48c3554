/*
 * Maps files read-only and checks the returned view and size against what was written to disk. The
 * fixture gives the tests a scratch folder in which they create their files. Besides ordinary
 * content, the cases cover paths that yield no view and a file larger than 4 GiB.
 */
#include "corvane/common/file_map.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Makes the folder before each test and removes it with its content afterwards, so tests need not
// delete their files.
class FileMapTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("file_map_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path write(const char *name, const std::string &content) {
    const fs::path p = dir / name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller maps it.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  fs::path dir;
};

TEST_F(FileMapTest, MapsTheWholeContent) {
  const std::string content = "raw\0data\xff"
                              "tail";
  const fs::path p = write("photo.nef", content);
  uint64_t size = 0;
  const void *view = corvane::map_file_read_only(p.c_str(), &size);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(size, content.size());
  EXPECT_EQ(std::memcmp(view, content.data(), content.size()), 0);
  corvane::unmap_file(view);
  EXPECT_NE(corvane::map_file_read_only(p.c_str()), nullptr);  // the size is optional
}

TEST_F(FileMapTest, EmptyMissingAndUnreadablePaths) {
  struct Case {
    const char *what;
    fs::path path;
    uint64_t size_after;
  } const cases[] = {
      {"empty file", write("empty.nef", ""), 0},
      {"missing file", dir / "missing.nef", 77},
      {"folder", dir, 77},
  };
  for (const Case &c : cases) {
    // Starts at 77 to tell a written zero from an untouched value: an empty file sets the size to
    // 0, while a missing file or a folder leaves it alone.
    uint64_t size = 77;
    EXPECT_EQ(corvane::map_file_read_only(c.path.c_str(), &size), nullptr) << c.what;
    EXPECT_EQ(size, c.size_after) << c.what;
  }
  corvane::unmap_file(nullptr);
  int not_a_view = 0;
  corvane::unmap_file(&not_a_view);
}

// A sparse file, so the test costs no disk: the size past 32 bits must not be cut.
TEST_F(FileMapTest, FilesOfFourGibibytesAndMoreMapWhole) {
  const fs::path p = dir / "huge.raw";
  // This is 4294975488 bytes. Cut to 32 bits it would be 8192, and the marker 100 bytes before the
  // end would lie outside the view.
  const uint64_t size = (uint64_t(4) << 30) + 8192;
  const uint64_t marker_at = size - 100;
  const int fd = open(p.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const char marker = 'Z';
  const bool made = ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                    pwrite(fd, &marker, 1, static_cast<off_t>(marker_at)) == 1;
  close(fd);
  if (!made) GTEST_SKIP() << "this file system cannot hold a sparse 4 GiB file";

  uint64_t mapped_size = 0;
  const auto *view = static_cast<const char *>(corvane::map_file_read_only(p.c_str(), &mapped_size));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(mapped_size, size);
  EXPECT_EQ(view[marker_at], 'Z');
  // Nothing was written here, and a hole in a sparse file reads as zero.
  EXPECT_EQ(view[0], '\0');
  corvane::unmap_file(view);
}

}  // namespace
