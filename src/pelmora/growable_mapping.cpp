#include "pelmora/growable_mapping.h"

#include <cerrno>
#include <system_error>

#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace pelmora {
namespace {

size_t page_size() { return size_t(sysconf(_SC_PAGESIZE)); }
size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }
corvane::Error system_error(const char *what) {
  return corvane::Error("thumbdb", what, std::error_code(errno, std::system_category()));
}

}  // namespace

corvane::Result<std::unique_ptr<GrowableMapping>> GrowableMapping::map(int fd, size_t reserve) {
  reserve = round_up(reserve, page_size());
  void *base = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return system_error("cannot reserve address space");
  std::unique_ptr<GrowableMapping> m(new GrowableMapping(fd, static_cast<uint8_t *>(base), reserve));
  struct stat st {};
  if (fstat(fd, &st) != 0) return system_error("cannot read the file size");
  corvane::Result<void> grown = m->grow(size_t(st.st_size));
  if (!grown) return std::move(grown.error());
  return m;
}

GrowableMapping::~GrowableMapping() { munmap(m_base, m_reserve); }

corvane::Result<void> GrowableMapping::grow(size_t size) {
  // Whole pages only: a page past the end of the file would fault on access.
  size = round_up(size, page_size());
  if (size <= m_size) return {};
  if (size > m_reserve) return corvane::Error("thumbdb", "the file outgrew its reserved address space");
  struct stat st {};
  if (fstat(m_fd, &st) != 0) return system_error("cannot read the file size");
  // Blocks allocated now: a write into a hole on a full disk would fault instead of failing here.
  if (size_t(st.st_size) < size) {
    const int rc = posix_fallocate(m_fd, off_t(st.st_size), off_t(size - size_t(st.st_size)));
    if (rc != 0) {
      errno = rc;
      return system_error("cannot lengthen the file");
    }
  }
  // Only the new part is mapped: the pages readers use stay where they are.
  void *tail = mmap(m_base + m_size, size - m_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, m_fd, off_t(m_size));
  if (tail == MAP_FAILED) return system_error("cannot map the file");
  m_size = size;
  return {};
}

}  // namespace pelmora
