/*
 * Checks the tracker that records live resources through process-wide creation and destruction
 * hooks and formats them as reports. Fake blocks stand for the resources: a hook passes in a
 * block's address and a usage function, and the tracker calls that function later, when a report
 * needs sizes. Because such a call can itself end resources, several tests destroy blocks from
 * inside a report or from another thread while one runs. Hooks reach a tracker only after
 * install_hooks.
 */
#include "corvane/common/resource_tracker.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using corvane::ResourceTracker;
using corvane::ResourceUsage;

// Stands in for a job-system control block: the tracker only sees its address
// and its usage function.
struct FakeBlock {
  uint64_t host = 0;
  uint64_t device = 0;
  uint32_t strong = 1;
  // Counts the calls of the usage function, which shows whether a report measured this block.
  int measured = 0;
  std::function<void()> on_measure;  // e.g. drops the last strong reference
};

ResourceUsage fake_usage(void *control_block) {
  auto *b = static_cast<FakeBlock *>(control_block);
  ++b->measured;
  // The figures are copied before the callback runs, so they describe the block as it was even if
  // the callback destroys it.
  const ResourceUsage u{b, b->host, b->device, b->strong, 0};
  if (b->on_measure) b->on_measure();
  return u;
}

class TrackerTest : public testing::Test {
 protected:
  void SetUp() override { tracker.install_hooks(); }
  void create(FakeBlock &b, const std::string &name, const std::string &description = "") {
    // The block's address serves as both pointers, and the type is always int, which the reports
    // print as int32_t.
    corvane::notify_resource_created(&b, &b, typeid(int), &fake_usage, name, description);
  }
  void destroy(FakeBlock &b) { corvane::notify_resource_destroyed(&b, &b, typeid(int), "", ""); }

  ResourceTracker tracker;
  FakeBlock blocks[4];
};

TEST_F(TrackerTest, DetailOneListsOnlyRecordsAboveTenThousandBytes) {
  // The two sizes sit on either side of the 10000-byte limit, one in host and one in device
  // memory, so the limit has to look at device memory as well. Both print as 9.8 kB, 9999 / 1024
  // and 10001 / 1024.
  blocks[0].host = 9999;
  blocks[1].device = 10001;
  create(blocks[0], "small");
  create(blocks[1], "big", "on the device");

  const std::string text = tracker.format_resources(true, 1, false);
  EXPECT_EQ(text.find("small"), std::string::npos) << text;
  const std::string big_line = fmt::format(
      "   {:p} [0] [{} | {} GPU] [ 1 refs] raw={:16p} | {:50} big on the device\n",
      static_cast<const void *>(&blocks[1]), "     0  B", "   9.8 kB",
      static_cast<const void *>(&blocks[1]), "int32_t");
  EXPECT_NE(text.find(big_line), std::string::npos) << text;
  EXPECT_NE(text.find("Note: 1 items were omitted because they consume less than 10000 bytes.\n"),
            std::string::npos);
  // The record left out of the list still counts here and in the totals: the count is 2, and the
  // host memory shown belongs entirely to the small block.
  EXPECT_NE(text.find(fmt::format("type counters:\n     {:<50} count = {:7d}  ; mem = "
                                  "   9.8 kB ; gpu_mem =    9.8 kB\n",
                                  "int32_t", 2)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[total     mem]:           9999 bytes =   0.01 Mbytes\n"
                      "[total gpu mem]:          10001 bytes =   0.01 Mbytes\n"),
            std::string::npos)
      << text;
}

TEST_F(TrackerTest, DetailZeroListsNothingAndDetailTwoEverything) {
  create(blocks[0], "");
  create(blocks[1], "named");
  const std::string plain = tracker.print_report();
  EXPECT_EQ(plain.find("refs]"), std::string::npos);
  EXPECT_EQ(plain.find("Note:"), std::string::npos);
  const std::string all = tracker.format_resources(true, 2, false);
  EXPECT_NE(all.find(" (no name)  \n"), std::string::npos) << all;
  EXPECT_NE(all.find(" named \n"), std::string::npos) << all;
  const std::string names = tracker.format_resources(false, 2, false);
  EXPECT_NE(names.find(fmt::format("   {:p} [0] named\n", static_cast<const void *>(&blocks[1]))),
            std::string::npos);
  EXPECT_EQ(names.find("[total"), std::string::npos);
  // Three reports have run but the block was measured twice. The names-only report prints no sizes
  // or totals, so it has no need to call the usage function.
  EXPECT_EQ(blocks[0].measured, 2);
}

TEST_F(TrackerTest, GroupsByExactNameWithAliveCounts) {
  blocks[0].host = 100;
  blocks[1].host = 200;
  // With no strong reference left the block still adds its 200 bytes to the group but not to the
  // alive count, hence 300 B and 1/2.
  blocks[1].strong = 0;
  blocks[2].host = 5;
  create(blocks[0], "lod");
  create(blocks[1], "lod");
  create(blocks[2], "");
  const std::string text = tracker.format_grouped_by_name(false);
  // The rows come out in name order, with the empty name as a group of its own ahead of "lod". The
  // total's label is 142 columns wide, 80 + 2 + 60, which lines its sizes up with the rows.
  const std::string expected =
      fmt::format("{:>80}  {:<60}  [{} RAM | {} VRAM]  [count={:6}/{:6}]\n", "int32_t", "",
                  "     5  B", "     0  B", 1, 1) +
      fmt::format("{:>80}  {:<60}  [{} RAM | {} VRAM]  [count={:6}/{:6}]\n", "int32_t", "lod",
                  "   300  B", "     0  B", 1, 2) +
      fmt::format("{:<142}  [{} RAM | {} VRAM]\n", "== Total ==", "   305  B", "     0  B");
  EXPECT_EQ(text, expected);
}

TEST_F(TrackerTest, CutsLongNamesAndOverwritesOnRenewal) {
  const std::string long_name(200, 'n');
  create(blocks[0], long_name);
  std::string text = tracker.format_resources(true, 2, false);
  // Of 200 characters, 127 are kept. Looking for 127 followed by the line's end, and for no run of
  // 128, pins the cut from both sides.
  EXPECT_NE(text.find(std::string(127, 'n') + " \n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(128, 'n')), std::string::npos);
  // A second creation at the same address replaces the record, so one resource stays alive and no
  // second one appears.
  create(blocks[0], "renewed");
  EXPECT_EQ(tracker.alive_count(), 1u);
  text = tracker.format_resources(true, 2, false);
  EXPECT_NE(text.find("renewed"), std::string::npos);
}

TEST_F(TrackerTest, DestructionCountsTheDeadByType) {
  create(blocks[0], "a");
  create(blocks[1], "b");
  destroy(blocks[0]);
  EXPECT_EQ(tracker.alive_count(), 1u);
  EXPECT_EQ(tracker.dead_count(typeid(int)), 1u);
  destroy(blocks[1]);
  EXPECT_EQ(tracker.alive_count(), 0u);
  EXPECT_EQ(tracker.dead_count(typeid(int)), 2u);
  // A type that was never seen reads as 0.
  EXPECT_EQ(tracker.dead_count(typeid(float)), 0u);
}

// A usage function holds the last reference; dropping it ends the resource on
// the reporting thread, which must neither deadlock nor measure a freed block.
TEST_F(TrackerTest, ResourceEndingInsideTheReportIsRecordedAfterIt) {
  create(blocks[0], "first");
  create(blocks[1], "second");
  create(blocks[2], "third");
  // Runs on the reporting thread in the middle of the listing, when "first" is measured. "third"
  // is destroyed before its turn comes, so its usage function must not be called, while "second"
  // is still listed as usual.
  blocks[0].on_measure = [&] {
    destroy(blocks[0]);
    destroy(blocks[2]);  // its value held the last reference of the third one
  };
  const std::string text = tracker.format_resources(true, 2, false);
  EXPECT_EQ(blocks[2].measured, 0);
  EXPECT_EQ(blocks[1].measured, 1);
  EXPECT_NE(text.find("second"), std::string::npos);
  EXPECT_EQ(tracker.alive_count(), 1u);
  EXPECT_EQ(tracker.dead_count(typeid(int)), 2u);

  // The grouped report has to stand the same thing, here with the last live block ending while it
  // is being measured.
  blocks[1].on_measure = [&] { destroy(blocks[1]); };
  tracker.format_grouped_by_name(true);
  EXPECT_EQ(tracker.alive_count(), 0u);
}

TEST_F(TrackerTest, HooksFromOtherThreadsWaitForARunningReport) {
  std::vector<FakeBlock> many(64);
  std::atomic<bool> done{false};
  // The churning thread passes addresses to the hooks and leaves the blocks' fields alone. The
  // usage function changes them on the reporting thread, so the plain counter isn't shared between
  // threads.
  std::thread churn([&] {
    for (int round = 0; round < 50; ++round)
      for (FakeBlock &b : many) {
        create(b, "churn");
        destroy(b);
      }
    done = true;
  });
  while (!done) {
    tracker.format_resources(true, 2, false);
    tracker.format_grouped_by_name(false);
  }
  // After the join all 50 rounds of 64 blocks must be accounted for, 3200 dead and none alive: a
  // hook that meets a running report may wait but must not be lost.
  churn.join();
  EXPECT_EQ(tracker.alive_count(), 0u);
  EXPECT_EQ(tracker.dead_count(typeid(int)), 50u * 64u);
}

TEST(ResourceTrackerHooks, NothingIsRecordedWithoutAnInstalledTracker) {
  FakeBlock b;
  {
    ResourceTracker gone;
    gone.install_hooks();
  }  // uninstalls itself
  corvane::notify_resource_created(&b, &b, typeid(int), &fake_usage, "x", "");
  // Building a tracker doesn't hook it up, and what was notified while none was installed isn't
  // handed on later.
  ResourceTracker fresh;
  EXPECT_EQ(fresh.alive_count(), 0u);
  fresh.install_hooks();
  corvane::notify_resource_created(&b, &b, typeid(int), &fake_usage, "x", "");
  EXPECT_EQ(fresh.alive_count(), 1u);
}

}  // namespace
