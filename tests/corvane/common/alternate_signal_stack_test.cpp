#include "corvane/common/alternate_signal_stack.h"

#include <signal.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

stack_t current_stack() {
  stack_t s{};
  sigaltstack(nullptr, &s);
  return s;
}

// Each case runs on a fresh thread: a thread starts without an alternate stack.
TEST(AlternateSignalStackTest, GivesTheThreadOneUntilDestroyed) {
  std::thread([] {
    ASSERT_TRUE(current_stack().ss_flags & SS_DISABLE);
    {
      const AlternateSignalStack outer;
      EXPECT_TRUE(outer.installed());
      const stack_t s = current_stack();
      EXPECT_FALSE(s.ss_flags & SS_DISABLE);
      EXPECT_EQ(s.ss_size, AlternateSignalStack::k_size);
      {
        const AlternateSignalStack inner;
        EXPECT_FALSE(inner.installed()) << "one as large is kept";
      }
      EXPECT_EQ(current_stack().ss_sp, s.ss_sp) << "the inner one left the outer stack alone";
    }
    EXPECT_TRUE(current_stack().ss_flags & SS_DISABLE);
  }).join();
}

// A sanitizer gives threads a stack too small for the crash report: it is set aside, then given back.
TEST(AlternateSignalStackTest, SetsASmallerStackAsideAndGivesItBack) {
  std::thread([] {
    std::vector<char> small(64 * 1024);
    stack_t theirs{};
    theirs.ss_sp = small.data();
    theirs.ss_size = small.size();
    ASSERT_EQ(sigaltstack(&theirs, nullptr), 0);
    {
      const AlternateSignalStack ours;
      EXPECT_TRUE(ours.installed());
      EXPECT_EQ(current_stack().ss_size, AlternateSignalStack::k_size);
    }
    const stack_t back = current_stack();
    EXPECT_EQ(back.ss_sp, small.data());
    EXPECT_EQ(back.ss_size, small.size());
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
  }).join();
}

}  // namespace
}  // namespace corvane
