// The build information names the revision that was built, not the one the build was configured at.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "pelmora/application_build_info.h"

namespace {

std::string git_head() {
  std::string out;
  if (FILE *p = ::popen("git -C '" PM_SOURCE_DIR "' rev-parse HEAD 2>/dev/null", "r")) {
    char buf[128];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    if (::pclose(p) != 0) out.clear();
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(BuildInfo, CommitIsTheSourceTreesHead) {
  const std::string head = git_head();
  if (head.size() != 40) GTEST_SKIP() << "the source tree is not a git checkout";
  EXPECT_EQ(pelmora::build_info().commit, head);
}

}  // namespace
