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

// Each case runs on a fresh thread.
TEST(AlternateSignalStackTest, GivesTheThreadOneUntilDestroyed) {
  std::thread([] {
    // A sanitizer gives every thread a stack of its own: it is set aside for this case.
    const stack_t sanitizers = current_stack();
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    ASSERT_EQ(sigaltstack(&none, nullptr), 0);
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
    if (!(sanitizers.ss_flags & SS_DISABLE)) sigaltstack(&sanitizers, nullptr);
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
