// test_support::ChildHolding: a child process that takes something (a file lock, an open
// database) and holds it until released, so a test can meet another process's hold.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

class ChildHolding {
 public:
  // `take` runs in the child right after fork and says whether it got hold; in a process
  // with threads it must make only system calls.
  template <typename Take>
  explicit ChildHolding(Take take) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    m_child = fork();
    if (m_child == 0) {
      const char ok = take() ? 1 : 0;
      (void)!write(ready[1], &ok, 1);
      char c;
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    m_release = release[1];
    char ok = 0;
    m_holding = m_child > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
    close(ready[1]);
    close(release[0]);
  }
  ChildHolding(const ChildHolding &) = delete;
  ChildHolding &operator=(const ChildHolding &) = delete;
  ~ChildHolding() { release(); }

  // True once the child reported that it holds.
  bool holding() const { return m_holding; }
  // Lets the child go and waits until it has ended.
  void release() {
    if (m_child <= 0) return;
    (void)!write(m_release, "x", 1);
    close(m_release);
    int status = 0;
    waitpid(m_child, &status, 0);
    m_child = -1;
    m_holding = false;
  }

 private:
  pid_t m_child = -1;
  int m_release = -1;
  bool m_holding = false;
};

}  // namespace test_support
