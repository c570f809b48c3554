// "load lensfun database": the resource is READY with the database, or READY with the load's error.
#include <gtest/gtest.h>

#include "LensFunFixture.h"
#include "pelmora/exif/LensFunDatabaseJob.h"
#include "pelmora/logging.h"
#include "support/log_capture.h"

namespace pelmora {
namespace {

// Runs the load job on a one-worker job system, first on a good folder and then on a missing one.
// Each round acquires a fresh slot, launches the job, waits for the system to go idle and only
// then reads the resource. A failed load still ends in READY, so callers tell the two apart
// through ready_lensfun_database or the stored result.
TEST(LoadLensfunDatabaseJob, ProducesTheDatabaseOrFailsTheResourceOnly) {
  const auto good = pm_test::scratch_folder("lensjob");
  pm_test::write_fixture_database(good);
  corvane::jrs::JobSystem js(1);
  pm_test::LogCapture log(log::lensfun());
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present);
    corvane::jrs::ResSlot<std::unique_ptr<LensFunDatabase>> slot;
    slot.setup("lensfun_db", "");
    auto [db, op] = slot.acquire(&js, true);
    ASSERT_EQ(op, corvane::jrs::AcquireOp::CREATED);
    const uint64_t failed_before = js.finished_count();
    // The missing folder lies inside the good one, so it needs no clean-up of its own.
    launch_load_lensfun_database(js, db, present ? good : good / "missing");
    js.wait_until_idle();
    ASSERT_EQ(db.state(), corvane::jrs::ResourceState::READY);
    EXPECT_GT(js.finished_count(), failed_before);
    if (present) {
      ASSERT_NE(ready_lensfun_database(db), nullptr);
      EXPECT_EQ(ready_lensfun_database(db)->lenses.size(), 4u);
    } else {
      EXPECT_EQ(ready_lensfun_database(db), nullptr);  // the interface sees an empty database
      ASSERT_FALSE(db.get().has_value());
      EXPECT_STREQ(db.get().error().category, "lensfun");
      const std::vector<std::string> lines = log.texts(spdlog::level::err);
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines.back().find("The lens corrections are off."), std::string::npos);
    }
  }
  // A default handle, with no resource behind it, also gives null.
  EXPECT_EQ(ready_lensfun_database({}), nullptr);
  js.shutdown();
  std::filesystem::remove_all(good);
}

}  // namespace
}  // namespace pelmora
