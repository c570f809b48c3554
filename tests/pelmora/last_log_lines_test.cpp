/*
 * Logs through a private spdlog logger into the ring sink and reads it back, checking that the
 * newest k_lines lines are kept, oldest first, each cut to its slot.
 */
#include "pelmora/last_log_lines.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

namespace {

// read() takes a plain function and a context pointer, so the lambda captures nothing and gets the
// vector through `to`.
std::vector<std::string> lines_of(const pelmora::LastLogLines &ring) {
  std::vector<std::string> lines;
  ring.read(
      [](void *to, const char *text, std::size_t size) {
        static_cast<std::vector<std::string> *>(to)->emplace_back(text, size);
      },
      &lines);
  return lines;
}

struct Fixture {
  // Declared before the logger, which is built from it.
  std::shared_ptr<pelmora::LastLogLines> ring = std::make_shared<pelmora::LastLogLines>();
  spdlog::logger logger{"ring test", ring};
  Fixture() {
    ring->set_pattern("%l %v");
    logger.set_level(spdlog::level::trace);
  }
};

TEST(LastLogLines, KeepsTheLastLinesOfEveryLevelOldestFirst) {
  Fixture f;
  EXPECT_TRUE(lines_of(*f.ring).empty());
  f.logger.debug("one");
  f.logger.info("two");
  f.logger.trace("three");
  EXPECT_EQ(lines_of(*f.ring), (std::vector<std::string>{"debug one", "info two", "trace three"}));

  const size_t more = pelmora::LastLogLines::k_lines + 5;
  for (size_t i = 0; i < more; ++i) f.logger.info("line {}", i);
  const std::vector<std::string> lines = lines_of(*f.ring);
  ASSERT_EQ(lines.size(), pelmora::LastLogLines::k_lines);
  EXPECT_EQ(lines.front(), "info line 5");
  EXPECT_EQ(lines.back(), "info line " + std::to_string(more - 1));
}

TEST(LastLogLines, CutsALongLineToItsSlot) {
  Fixture f;
  f.logger.warn(std::string(2 * pelmora::LastLogLines::k_line_bytes, 'x'));
  f.logger.warn("after");
  const std::vector<std::string> lines = lines_of(*f.ring);
  ASSERT_EQ(lines.size(), 2u);
  // The prefix "warning " uses 8 bytes of the slot.
  EXPECT_EQ(lines[0], "warning " + std::string(pelmora::LastLogLines::k_line_bytes - 8, 'x'));
  EXPECT_EQ(lines[1], "warning after");
}

}  // namespace
