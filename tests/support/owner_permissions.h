// test_support::OwnerPermissionsOnly: while it lives, the calling thread meets file permissions
// as their owner does, root included, so that a read-only file or folder is read-only to it.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test_support {

class OwnerPermissionsOnly {
 public:
  // Capabilities belong to each thread: only this one sets aside those that pass over
  // permissions, and takes them up again at the end.
  OwnerPermissionsOnly() {
    m_active = syscall(SYS_capget, &m_header, m_saved) == 0;
    if (!m_active) return;
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      reduced[cap / 32].effective &= ~(1u << (cap % 32));
    m_active = syscall(SYS_capset, &m_header, reduced) == 0;
  }
  ~OwnerPermissionsOnly() {
    if (m_active) syscall(SYS_capset, &m_header, m_saved);
  }
  OwnerPermissionsOnly(const OwnerPermissionsOnly &) = delete;
  OwnerPermissionsOnly &operator=(const OwnerPermissionsOnly &) = delete;

  bool active() const { return m_active; }

 private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2]{};
  bool m_active = false;
};

}  // namespace test_support
